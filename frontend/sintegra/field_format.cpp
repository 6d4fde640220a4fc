/*
 * Turns one value into the bytes of one fixed-width field, and tells beforehand whether it fits.
 * appendField and confereField switch on the same format and draw the value through the same
 * helpers (textOf, integerOf, numberOf, dateOf), so a change to how one format is written must be
 * made in both switches. Text is converted to the code page before it is measured, cut or filled,
 * which makes a byte count a character count. No state is kept between calls; the only thing
 * shared within a call is the local buffer that converted text lives in.
 */
#include "frontend/sintegra/field_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/codepage.h"
#include "platform/text.h"

namespace sintegra {

namespace {

// Text of the file: Windows-1252, no control characters. Plain ASCII (nearly every value) is used
// as it stands.
std::string_view fileText(std::string_view utf8, std::string& buffer) {
  bool clean = true;
  for (unsigned char c : utf8)
    if (c >= 0x80 || c < 0x20 || c == 0x7F) {
      clean = false;
      break;
    }
  if (clean) return utf8;
  // From here the result points into `buffer`, so the caller's string must outlive the view.
  // Converting before measuring matters: "ã" is two bytes in UTF-8 and one in the file.
  buffer = platform::utf8ToCp1252(utf8);
  for (char& c : buffer)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return buffer;
}

bool isPunctuation(char c) {
  switch (c) {
    case ' ': case '(': case ')': case ',': case '-': case '.': case '/': return true;
    default: return false;
  }
}

// The unsigned comparison keeps accented letters: as a signed char, a byte from 0x80 up would be
// negative and count as a blank.
std::string_view trimBlanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Never cuts: a text longer than `width` lengthens the line, so formats with a fixed size cut
// before or after calling this.
void zeroFilled(std::string& line, std::string_view s, size_t width) {
  if (s.size() < width) line.append(width - s.size(), '0');
  line.append(s);
}

void spaceFilled(std::string& line, std::string_view s, size_t width) {
  if (s.size() >= width) {
    line.append(s.substr(0, width));
    return;
  }
  line.append(s);
  line.append(width - s.size(), ' ');
}

// A value that holds no text gives an empty one, which the filling formats then write as all zeros
// or all blanks.
std::string_view textOf(const FieldValue& v, std::string& buffer) {
  if (const auto* s = std::get_if<std::string_view>(&v)) return fileText(*s, buffer);
  return {};
}

// A double loses its fraction toward zero (2.9 gives 2); a value of another kind counts as 0.
int64_t integerOf(const FieldValue& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
  return 0;
}

// An absent value counts as 0. NaN and infinity are refused here, before any digit is made.
double numberOf(const FieldValue& v) {
  double n = 0;
  if (const auto* d = std::get_if<double>(&v)) n = *d;
  if (const auto* i = std::get_if<int64_t>(&v)) n = static_cast<double>(*i);
  if (std::isnan(n)) throw ValorInvalido("valor não numérico");
  if (std::isinf(n)) throw ValorInvalido("valor infinito");
  return n;
}

// The date of the value; the zero date stays as it is, every other date must exist.
platform::Date dateOf(const FieldValue& v) {
  platform::Date d;
  if (const auto* dt = std::get_if<platform::DateTime>(&v)) d = dt->date;
  if (!d.isNull() && !d.isValid()) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "data inexistente (%02d/%02d/%d)", d.day, d.month, d.year);
    throw ValorInvalido(buf);
  }
  return d;
}

// The zero date stands for the first day of the date-time scale, as the file has always shown it.
void appendDate(std::string& line, platform::Date d) {
  if (d.isNull()) d = platform::Date(1899, 12, 30);
  char buf[48];  // room for any int fields, so the length returned is the length written
  // %04d fills a short year but does not cut a long one: year 12024 gives nine characters, which
  // confereField reports as Excede.
  int n = std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
  line.append(buf, static_cast<size_t>(n));
}

bool onlyDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The digits an amount is written with (`places` implied decimals) fit in `width`.
bool amountFits(double value, int places, int width) {
  static constexpr double kPotencias[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                          1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
  const int digits = width - places;
  if (digits < 0) return impliedDecimalDigits(value, places).size() <= static_cast<size_t>(width);
  const double a = std::fabs(value);
  const double limit = digits < 19 ? kPotencias[digits] : std::pow(10.0, digits);
  if (a < limit * 0.999) return true;
  if (a >= limit) return false;
  // Just under the limit only the rounded digits can tell. With width 13 and 2 places the limit is
  // 1e11: 99999999999.99 takes 13 digits and fits, while 99999999999.996 rounds up to
  // 100000000000.00, 14 digits, and does not.
  return impliedDecimalDigits(value, places).size() <= static_cast<size_t>(width);  // rounding decides
}

// Expects a value of zero or more; a negative one would skip the loop and count as one digit, so
// Fmt::J rejects it first.
size_t digitCount(int64_t v) {
  size_t n = 1;
  for (; v >= 10; v /= 10) ++n;
  return n;
}

Encaixe exactWidth(size_t size, size_t width) {
  return size == width ? Encaixe::Cabe : size > width ? Encaixe::Excede : Encaixe::Curto;
}

}  // namespace

Encaixe confereField(Fmt format, int width, const FieldValue& value) {
  const size_t w = static_cast<size_t>(width);
  std::string buffer;
  switch (format) {
    case Fmt::C:
    case Fmt::G:
    case Fmt::V:
      return exactWidth(textOf(value, buffer).size(), w);
    case Fmt::N: {
      const std::string digits = semPontuacao(textOf(value, buffer));
      if (!onlyDigits(digits)) return Encaixe::NaoNumerico;
      return digits.size() <= w ? Encaixe::Cabe : Encaixe::Excede;
    }
    // Length cannot fail because the text is cut when written, but all its digits are checked,
    // including those that will be cut.
    case Fmt::NCut:
      return onlyDigits(semPontuacao(textOf(value, buffer))) ? Encaixe::Cabe : Encaixe::NaoNumerico;
    case Fmt::Z:
      return textOf(value, buffer).size() <= w ? Encaixe::Cabe : Encaixe::Excede;
    // Only the characters that will be written are checked: "12AB" passes in a width of 2 and
    // fails in a width of 3.
    case Fmt::L: {
      const std::string_view s = textOf(value, buffer);
      return onlyDigits(s.substr(0, std::min(s.size(), w))) ? Encaixe::Cabe : Encaixe::NaoNumerico;
    }
    case Fmt::R:
    case Fmt::X:
    case Fmt::P:
    case Fmt::T:
    case Fmt::S:
    case Fmt::H:
      return Encaixe::Cabe;
    // These are cut to the width, so only the sign can spoil them: -5 in a width of 4 would be
    // filled to "00-5".
    case Fmt::I:
    case Fmt::K:
      return integerOf(value) < 0 ? Encaixe::NaoNumerico : Encaixe::Cabe;
    case Fmt::J: {
      const int64_t v = integerOf(value);
      if (v < 0) return Encaixe::NaoNumerico;
      return digitCount(v) <= w ? Encaixe::Cabe : Encaixe::Excede;
    }
    case Fmt::A:
      return amountFits(numberOf(value), 2, width) ? Encaixe::Cabe : Encaixe::Excede;
    case Fmt::Q:
      return amountFits(numberOf(value), 3, width) ? Encaixe::Cabe : Encaixe::Excede;
    case Fmt::D:
    case Fmt::Y: {
      const platform::Date d = dateOf(value);
      if (d.isNull()) return Encaixe::Cabe;
      // Tested before the year, since such a date is written as eight zeros whatever its year.
      if (format == Fmt::Y && d.serial() <= 0) return Encaixe::Cabe;
      return d.year < 0 ? Encaixe::NaoNumerico : d.year <= 9999 ? Encaixe::Cabe : Encaixe::Excede;
    }
    case Fmt::E: {
      const int64_t v = integerOf(value) + 1;
      return v < 0 ? Encaixe::NaoNumerico : v <= 9 ? Encaixe::Cabe : Encaixe::Excede;
    }
  }
  return Encaixe::Cabe;
}

std::string semPontuacao(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (!isPunctuation(c)) out.push_back(c);
  return out;
}

// Leading zeros are dropped so that the size is the count of significant digits: (0.05, 2) gives
// "5". Zero gives an empty text, which the caller's filling turns into zeros.
std::string impliedDecimalDigits(double value, int places) {
  platform::DecimalDigits d = platform::DecimalDigits::of(value);
  d.roundTo(places);
  std::string s = d.integerDigits();
  s += d.fractionDigits(places);
  size_t first = s.find_first_not_of('0');
  return first == std::string::npos ? std::string() : s.substr(first);
}

// Each case finishes its conversion before touching `line`, which is what leaves the line intact
// when a value raises ValorInvalido.
void appendField(std::string& line, Fmt format, int width, const FieldValue& value) {
  const size_t w = static_cast<size_t>(width);
  std::string buffer;
  switch (format) {
    case Fmt::C:
    case Fmt::G:
    case Fmt::V:
      line.append(textOf(value, buffer));
      return;
    case Fmt::N:
      zeroFilled(line, semPontuacao(textOf(value, buffer)), w);
      return;
    case Fmt::NCut: {
      // Filled apart from the line so the cut counts from the start of the field: "11 98765-4321"
      // in a width of 10 becomes "1198765432".
      std::string digits;
      zeroFilled(digits, semPontuacao(textOf(value, buffer)), w);
      line.append(digits, 0, w);
      return;
    }
    case Fmt::Z:
      zeroFilled(line, textOf(value, buffer), w);
      return;
    case Fmt::R: {
      std::string_view s = textOf(value, buffer);
      // Keeps the end of a long number: "1234567" in a width of 6 gives "234567", and "42" gives
      // "000042".
      zeroFilled(line, s.size() > w ? s.substr(s.size() - w) : s, w);
      return;
    }
    case Fmt::X:
      spaceFilled(line, textOf(value, buffer), w);
      return;
    case Fmt::P:
      spaceFilled(line, semPontuacao(textOf(value, buffer)), w);
      return;
    case Fmt::T:
      spaceFilled(line, trimBlanks(textOf(value, buffer)), w);
      return;
    case Fmt::L: {
      std::string_view s = textOf(value, buffer);
      zeroFilled(line, s.substr(0, std::min(s.size(), w)), w);
      return;
    }
    case Fmt::I: {
      std::string s = std::to_string(integerOf(value));
      zeroFilled(line, std::string_view(s).substr(0, std::min(s.size(), w)), w);
      return;
    }
    case Fmt::J:
      zeroFilled(line, std::to_string(integerOf(value)), w);
      return;
    case Fmt::K: {
      std::string s;
      zeroFilled(s, std::to_string(integerOf(value)), w);
      line.append(s, s.size() - w, w);
      return;
    }
    case Fmt::A:
      zeroFilled(line, impliedDecimalDigits(numberOf(value), 2), w);
      return;
    case Fmt::Q:
      zeroFilled(line, impliedDecimalDigits(numberOf(value), 3), w);
      return;
    case Fmt::D:
      appendDate(line, dateOf(value));
      return;
    case Fmt::Y: {
      platform::Date d = dateOf(value);
      if (d.isNull() || d.serial() <= 0)
        line.append(8, '0');
      else
        appendDate(line, d);
      return;
    }
    case Fmt::S:
      line.append(w, ' ');
      return;
    case Fmt::E:
      // The width is not applied here; confereField is what limits the result to one digit, so
      // position 8 gives "9" and position 9 is reported as Excede.
      line.append(std::to_string(integerOf(value) + 1));
      return;
    case Fmt::H:
      line.append(std::to_string(integerOf(value)));
      return;
  }
}

}  // namespace sintegra
