/*
 * Turns doubles into decimal text and back, writes and reads Brazilian dates and times, and
 * changes UTF-8 text. Number output goes through DecimalDigits: of() splits a double into sign,
 * digits and exponent, roundTo() shortens them, and the formatters join the integer and fraction
 * pieces. Rounding has to come before reading those pieces, as it may carry into the exponent or
 * clear the sign. formatFloat cuts its pattern into sections, parses one into placeholder tokens
 * and lays the digits over them. The optional-returning parsers accept a text only as a whole.
 */
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/conversion_error.h"

namespace platform {

// ---------------------------------------------------------------------------------------------
// Decimal digits and rounding

DecimalDigits DecimalDigits::of(double value) {
  // The default state, without digits, stands for zero. NaN and the infinities leave here in the
  // same state, and so does -0.0, which loses its sign.
  DecimalDigits d;
  if (!std::isfinite(value) || value == 0.0) return d;
  char buf[64];
  // Without a precision argument to_chars gives the shortest text that reads back as the same
  // double: 1234.5 becomes "1.2345e+03", from which the digits 12345 are collected.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
  size_t pos = 0;
  if (s[0] == '-') {
    d.negative = true;
    pos = 1;
  }
  size_t e = s.find('e');
  for (size_t i = pos; i < e; ++i)
    if (s[i] != '.') d.digits.push_back(s[i]);
  int exp10 = 0;
  // from_chars accepts a leading '-' but no '+', so the plus of "e+03" is stepped over.
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exp10);
  // Scientific notation has one digit before the point and this form has none: 1.2345e+03 is
  // 0.12345 × 10^4.
  d.exponent = exp10 + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

void DecimalDigits::roundTo(int places) {
  if (digits.empty()) return;
  // Number of leading digits that survive. 1.005 is 1005 with exponent 1, so two places keep 3
  // digits, and the dropped 5 rounds 100 up to 101, or 1.01. Negative places round to the left of
  // the point.
  long keep = static_cast<long>(exponent) + places;
  if (keep >= static_cast<long>(digits.size())) return;
  // The value is under a tenth of the last kept unit here and cannot round up. 0.0001 at two
  // places has keep -1.
  if (keep < 0) {
    digits.clear();
    exponent = 0;
    negative = false;
    return;
  }
  bool up = digits[static_cast<size_t>(keep)] >= '5';
  digits.resize(static_cast<size_t>(keep));
  if (up) {
    int i = static_cast<int>(digits.size()) - 1;
    for (; i >= 0; --i) {
      if (digits[static_cast<size_t>(i)] == '9') {
        digits[static_cast<size_t>(i)] = '0';
      } else {
        ++digits[static_cast<size_t>(i)];
        break;
      }
    }
    // The carry ran off the front, through nines or because no digit was kept. 9.99 at one place
    // goes from 99 to 100 with exponent 2, which is 10; 0.005 at two places goes from no digits to
    // 1 with exponent -1, which is 0.01.
    if (i < 0) {
      digits.insert(digits.begin(), '1');
      ++exponent;
    }
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  // A value that rounded to nothing drops its sign, so that no formatter writes a minus before a
  // zero.
  if (digits.empty()) {
    exponent = 0;
    negative = false;
  }
}

std::string DecimalDigits::integerDigits() const {
  if (digits.empty() || exponent <= 0) return "0";
  std::string s = digits.substr(0, std::min<size_t>(digits.size(), static_cast<size_t>(exponent)));
  // Trailing zeros are not stored, so those before the point are put back: 1200 is held as 12 with
  // exponent 4.
  s.append(static_cast<size_t>(exponent) - s.size(), '0');
  return s;
}

std::string DecimalDigits::fractionDigits(int places) const {
  std::string s;
  s.reserve(static_cast<size_t>(std::max(places, 0)));
  for (int k = 0; k < places; ++k) {
    // Index of the k-th decimal, negative for zeros right after the point. 0.05 is 5 with exponent
    // -1, so k = 0 gives -1 and '0', and k = 1 gives 0 and '5'.
    long idx = static_cast<long>(exponent) + k;
    s.push_back(idx >= 0 && idx < static_cast<long>(digits.size()) ? digits[static_cast<size_t>(idx)]
                                                                    : '0');
  }
  return s;
}

double roundHalfAway(double value, int places) {
  DecimalDigits d = DecimalDigits::of(value);
  d.roundTo(places);
  if (d.isZero()) return 0.0;
  // Parsing a text such as "0.101e1" gives the double nearest to the rounded decimal, without the
  // error that scaling by powers of ten could add.
  std::string text = d.negative ? "-0." : "0.";
  text += d.digits;
  text += 'e';
  text += std::to_string(d.exponent);
  double out = 0;
  std::from_chars(text.data(), text.data() + text.size(), out);
  return out;
}

std::string formatFixed(double value, int places, char decimalSeparator) {
  DecimalDigits d = DecimalDigits::of(value);
  d.roundTo(places);
  std::string out;
  if (d.negative) out.push_back('-');
  out += d.integerDigits();
  if (places > 0) {
    out.push_back(decimalSeparator);
    out += d.fractionDigits(places);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// FormatFloat

namespace {

struct Token {
  enum Kind { Digit0, DigitHash, Literal } kind;
  std::string text;  // literal text
};

// Placeholders and literals stay in pattern order, since the layout depends on where a literal
// stands among the digits.
struct Section {
  std::vector<Token> intPart;   // tokens before the decimal point
  std::vector<Token> fracPart;  // tokens after it
  bool hasPoint = false;
  bool thousands = false;
  bool scientific = false;
  bool expPlus = false;  // "E+" shows the sign of positive exponents
  int expDigits = 0;
  std::vector<Token> afterExp;  // literals after the exponent
};

// Cuts the pattern at each ';' outside quotes. The quotes are kept, because parseSection needs
// them to tell literal text from placeholders. Even an empty pattern gives one element, so
// sections[0] exists.
std::vector<std::string> splitSections(std::string_view pattern) {
  std::vector<std::string> out(1);
  char quote = 0;
  for (char c : pattern) {
    if (quote) {
      if (c == quote) quote = 0;
      out.back().push_back(c);
    } else if (c == '"' || c == '\'') {
      quote = c;
      out.back().push_back(c);
    } else if (c == ';') {
      out.emplace_back();
    } else {
      out.back().push_back(c);
    }
  }
  return out;
}

Section parseSection(std::string_view s) {
  Section sec;
  // The list that receives the next token: intPart, then fracPart after the point, then afterExp
  // behind the exponent.
  auto* part = &sec.intPart;
  auto addLiteral = [&](std::string_view text) {
    if (!part->empty() && part->back().kind == Token::Literal)
      part->back().text.append(text);
    else
      part->push_back(Token{Token::Literal, std::string(text)});
  };
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"' || c == '\'') {
      size_t end = s.find(c, i + 1);
      // A quote left open takes the rest of the section as literal text.
      if (end == std::string_view::npos) end = s.size();
      addLiteral(s.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '0') {
      part->push_back(Token{Token::Digit0, {}});
    } else if (c == '#') {
      part->push_back(Token{Token::DigitHash, {}});
    } else if (c == '.' && !sec.scientific) {
      if (!sec.hasPoint) {
        sec.hasPoint = true;
        part = &sec.fracPart;
      }
    } else if (c == ',' && !sec.scientific) {
      sec.thousands = true;
    } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-') &&
               !sec.scientific) {
      // An E starts an exponent only with a sign directly behind it; otherwise it is copied as a
      // literal.
      sec.scientific = true;
      sec.expPlus = s[i + 1] == '+';
      i += 2;
      while (i < s.size() && s[i] == '0') {
        ++sec.expDigits;
        ++i;
      }
      // The zero scan stops on the character after the exponent, which the loop's own ++i would
      // otherwise skip.
      --i;
      part = &sec.afterExp;
    } else {
      addLiteral(std::string_view(&s[i], 1));
    }
  }
  return sec;
}

int countDigits(const std::vector<Token>& t) {
  int n = 0;
  for (auto& k : t)
    if (k.kind != Token::Literal) ++n;
  return n;
}

std::string group(const std::string& digits, char sep) {
  std::string out;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    // A separator goes in where the digits still to come are a multiple of three: 1234567 gets one
    // before the 2 and one before the 5.
    if (i > 0 && (n - i) % 3 == 0) out.push_back(sep);
    out.push_back(digits[static_cast<size_t>(i)]);
  }
  return out;
}

// Places integer digits into the placeholders of the integer part, right-aligned; extra digits go
// to the first placeholder, literals stay where they stand.
std::string layoutInteger(const Section& sec, std::string digits, char thousandSep) {
  const auto& toks = sec.intPart;
  int slots = countDigits(toks);
  // Minimum digits: every placeholder from the first '0' on.
  int minDigits = 0;
  {
    bool seen0 = false;
    for (auto& t : toks) {
      if (t.kind == Token::Digit0) seen0 = true;
      if (seen0 && t.kind != Token::Literal) ++minDigits;
    }
  }
  // A lone zero shows only where the mask has a '0'. "#.00" writes 0.5 as ",50", while "0.00" gets
  // its zero back from the minDigits fill below.
  if (digits == "0") digits.clear();
  if (static_cast<int>(digits.size()) < minDigits)
    digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');

  // Literals strictly between placeholders decide whether digits are spread over the mask.
  bool innerLiterals = false;
  {
    int seen = 0;
    for (auto& t : toks) {
      if (t.kind != Token::Literal)
        ++seen;
      else if (seen > 0 && seen < slots)
        innerLiterals = true;
    }
  }
  std::string out;
  // Without literals among the digits, the whole number goes in at the first placeholder and the
  // later ones add nothing, so ",0" and "#,##0" give the same result.
  if (!innerLiterals) {
    std::string body = sec.thousands ? group(digits, thousandSep) : digits;
    bool placed = false;
    for (auto& t : toks) {
      if (t.kind == Token::Literal) {
        out += t.text;
      } else if (!placed) {
        out += body;
        placed = true;
      }
    }
    // A pattern such as ".00" has no integer placeholder, yet the integer digits must not be lost.
    if (!placed) out += body;
    return out;
  }
  // "0-0" with 1234 has two slots and extra 2, so the first slot takes three digits and the result
  // is "123-4".
  int extra = static_cast<int>(digits.size()) - slots;  // digits beyond the placeholders
  size_t next = 0;
  int slot = 0;
  for (auto& t : toks) {
    if (t.kind == Token::Literal) {
      // A literal shows once digits have started (or when the mask forces them).
      if (next > 0) out += t.text;
      continue;
    }
    int take = (slot == 0 && extra > 0) ? extra + 1 : 1;
    // With fewer digits than slots the leading slots stay empty. "##-##" with 123 skips one slot
    // and gives "1-23"; with 12 the digits start after the hyphen, which is then left out.
    int posFromRight = slots - slot;  // this slot's place counted from the right
    if (static_cast<int>(digits.size()) >= posFromRight) {
      for (int k = 0; k < take && next < digits.size(); ++k) out.push_back(digits[next++]);
    }
    ++slot;
  }
  return out;
}

// Writes a magnitude by one section. The sign comes from `negative` alone; value.negative is not
// read, so the caller decides whether a minus appears.
std::string formatSection(const Section& sec, const DecimalDigits& value, bool negative,
                          char decimalSep, char thousandSep) {
  std::string out;
  if (negative) out.push_back('-');
  if (sec.scientific) {
    int intSlots = std::max(1, countDigits(sec.intPart));
    int fracSlots = countDigits(sec.fracPart);
    DecimalDigits d = value;
    // Shifts the point so that the integer part fills its slots. With "0.00E+00", 1234.5 has
    // exponent 4 and one slot, so exp is 3 and the digits read as 1.2345.
    int exp = d.isZero() ? 0 : d.exponent - intSlots;
    d.exponent -= exp;
    d.roundTo(fracSlots);
    // Rounding can add an integer digit, which moves into the exponent: 9.999 becomes 10.00 and is
    // written as 1,00E+01.
    if (!d.isZero() && d.exponent > intSlots) {
      ++exp;
      d.exponent -= 1;
    }
    out += d.integerDigits();
    std::string frac = d.fractionDigits(fracSlots);
    if (!frac.empty()) {
      out.push_back(decimalSep);
      out += frac;
    }
    out.push_back('E');
    if (exp < 0)
      out.push_back('-');
    else if (sec.expPlus)
      out.push_back('+');
    std::string e = std::to_string(std::abs(exp));
    if (static_cast<int>(e.size()) < sec.expDigits) e.insert(0, sec.expDigits - e.size(), '0');
    out += e;
    for (auto& t : sec.afterExp)
      if (t.kind == Token::Literal) out += t.text;
    return out;
  }
  int fracSlots = countDigits(sec.fracPart);
  // Position of the last '0' among the decimals; up to there zeros are written, even under a '#'.
  // "0.0##" gives 1, so the decimals 500 of 1.5 are trimmed to 5.
  int minFrac = 0;
  {
    int k = 0;
    for (auto& t : sec.fracPart) {
      if (t.kind == Token::Literal) continue;
      ++k;
      if (t.kind == Token::Digit0) minFrac = k;
    }
  }
  DecimalDigits d = value;
  d.roundTo(fracSlots);
  out += layoutInteger(sec, d.integerDigits(), thousandSep);
  std::string frac = d.fractionDigits(fracSlots);
  while (static_cast<int>(frac.size()) > minFrac && frac.back() == '0') frac.pop_back();
  // When no decimals are left the separator goes too: "0.##" writes 3 as "3".
  if (!frac.empty()) out.push_back(decimalSep);
  size_t next = 0;
  for (auto& t : sec.fracPart) {
    if (t.kind == Token::Literal)
      out += t.text;
    else if (next < frac.size())
      out.push_back(frac[next++]);
  }
  return out;
}

}  // namespace

std::string formatFloat(std::string_view pattern, double value, char decimalSeparator,
                        char thousandSeparator) {
  auto sections = splitSections(pattern);
  Section first = parseSection(sections[0]);
  DecimalDigits d = DecimalDigits::of(value);
  DecimalDigits rounded = d;
  // The first section's decimals decide whether the value counts as zero, whichever section then
  // writes it: with "0.00;;-", 0.004 prints "-". A scientific pattern skips this, because its
  // exponent can show small values.
  if (!first.scientific) rounded.roundTo(countDigits(first.fracPart));
  if (rounded.isZero()) {
    if (sections.size() >= 3 && !sections[2].empty())
      return formatSection(parseSection(sections[2]), DecimalDigits{}, false, decimalSeparator,
                           thousandSeparator);
    return formatSection(first, DecimalDigits{}, false, decimalSeparator, thousandSeparator);
  }
  if (d.negative) {
    // The sign is taken off the digits here: a negative section must bring its own minus, while
    // the first section gets one put before it. d is still unrounded, so the section used rounds
    // it once, to its own decimals.
    d.negative = false;
    if (sections.size() >= 2 && !sections[1].empty())
      return formatSection(parseSection(sections[1]), d, false, decimalSeparator, thousandSeparator);
    return formatSection(first, d, true, decimalSeparator, thousandSeparator);
  }
  return formatSection(first, d, false, decimalSeparator, thousandSeparator);
}

std::string formatFloat(std::string_view pattern, double value) {
  return formatFloat(pattern, value, ',', '.');
}

// Writes plain notation at every size, never an exponent. In roundTo the exponent cancels out,
// which leaves 15 leading digits: 0.1 + 0.2, with 17 digits in its shortest form, comes out as
// "0,3".
std::string floatToStr(double value) {
  DecimalDigits d = DecimalDigits::of(value);
  // FloatToStr shows 15 significant digits at most; enough for money and quantities
  d.roundTo(15 - d.exponent);
  if (d.isZero()) return "0";
  std::string out;
  if (d.negative) out.push_back('-');
  out += d.integerDigits();
  // Digits left behind the point. 12.5 is 125 with exponent 2, giving 1; 1200 is 12 with exponent
  // 4, giving -2 and no separator.
  int fracLen = static_cast<int>(d.digits.size()) - d.exponent;
  if (fracLen > 0) {
    out.push_back(',');
    out += d.fractionDigits(fracLen);
  }
  return out;
}

// Rewrites the text into the form from_chars reads and checks the grouping on the way: "1.234,56"
// becomes "1234.56".
std::optional<double> parseFloatBr(std::string_view text) {
  std::string t = trim(text);
  if (t.empty()) return std::nullopt;
  std::string clean;
  size_t i = 0;
  if (t[0] == '-' || t[0] == '+') {
    if (t[0] == '-') clean.push_back('-');
    i = 1;
  }
  bool seenComma = false, anyDigit = false;
  int groupLen = -1;  // digits since the last thousands point, -1 when none seen
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c >= '0' && c <= '9') {
      clean.push_back(c);
      anyDigit = true;
      if (groupLen >= 0 && !seenComma) ++groupLen;
    } else if (c == '.' && !seenComma) {
      // A point must follow a digit, and a group between two points needs exactly three. The
      // digits before the first point are not counted, so "1234.567" reads as 1234567.
      if (!anyDigit || (groupLen >= 0 && groupLen != 3)) return std::nullopt;
      groupLen = 0;
    } else if (c == ',' && !seenComma) {
      if (groupLen >= 0 && groupLen != 3) return std::nullopt;
      seenComma = true;
      clean.push_back('.');
    } else {
      return std::nullopt;
    }
  }
  // Without a comma nothing has checked the last group yet; "1.5" fails here with a length of 1.
  if (!anyDigit || (groupLen >= 0 && !seenComma && groupLen != 3)) return std::nullopt;
  double v = 0;
  auto res = std::from_chars(clean.data(), clean.data() + clean.size(), v);
  // ec reports a number outside the range of double, and the pointer test refuses text that was
  // read only in part.
  if (res.ec != std::errc() || res.ptr != clean.data() + clean.size()) return std::nullopt;
  return v;
}

std::optional<int64_t> parseInt(std::string_view text) {
  std::string_view t = trimmed(text);
  // One sign at most: a '+' is dropped for from_chars, which must then not find a '-' behind it.
  if (!t.empty() && t[0] == '+') {
    t.remove_prefix(1);
    if (!t.empty() && t[0] == '-') return std::nullopt;
  }
  if (t.empty()) return std::nullopt;
  int64_t v = 0;
  auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

int32_t parseIntStrict(std::string_view text) {
  const std::optional<int64_t> v = parseInt(text);
  // parseInt reads 64 bits, so 2147483648 gets this far and is refused here instead of being
  // changed by the cast.
  if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())
    throw ConversionError("'" + std::string(text) + "' não é um valor inteiro válido");
  return static_cast<int32_t>(*v);
}

// ---------------------------------------------------------------------------------------------
// Dates

namespace {
const std::array<const char*, 12> kMonthShort = {"jan", "fev", "mar", "abr", "mai", "jun",
                                                 "jul", "ago", "set", "out", "nov", "dez"};
const std::array<const char*, 12> kMonthLong = {"janeiro", "fevereiro", "março",    "abril",
                                                "maio",    "junho",     "julho",    "agosto",
                                                "setembro", "outubro",  "novembro", "dezembro"};
const std::array<const char*, 7> kDayShort = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
const std::array<const char*, 7> kDayLong = {"domingo",     "segunda-feira", "terça-feira",
                                             "quarta-feira", "quinta-feira", "sexta-feira",
                                             "sábado"};

// Fills with zeros on the left; a number wider than `width` is written whole.
std::string pad(int v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
  return s;
}
}  // namespace

std::string formatDateTime(std::string_view p, const DateTime& dt) {
  std::string out;
  // Length of the run of one letter from position i, capitals and small letters mixed. Callers
  // pass the small letter, and c - 32 is its capital.
  auto run = [&](size_t i, char c) {
    size_t n = 0;
    while (i + n < p.size() && (p[i + n] == c || p[i + n] == c - 32 || p[i + n] == c + 32)) ++n;
    return n;
  };
  // Stays true after an hour while only ':', blanks or quoted text follow. It makes the mm of
  // "hh:mm" minutes and the mm of "dd/mm" the month.
  bool lastWasHour = false;
  for (size_t i = 0; i < p.size();) {
    char c = p[i];
    char lc = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (c == '"' || c == '\'') {
      size_t end = p.find(c, i + 1);
      if (end == std::string_view::npos) end = p.size();
      out.append(p.substr(i + 1, end - i - 1));
      // After an unclosed quote this is p.size() + 1, which still ends the loop.
      i = end + 1;
      continue;
    }
    if (lc == 'd') {
      size_t n = run(i, 'd');
      // The name tables start with Sunday at 0, so dayOfWeek() has to return 1 for Sunday up to 7
      // for Saturday.
      int wd = dt.date.dayOfWeek() - 1;
      if (n == 1) out += std::to_string(dt.date.day);
      else if (n == 2) out += pad(dt.date.day, 2);
      else if (n == 3) out += kDayShort[static_cast<size_t>(wd)];
      else out += kDayLong[static_cast<size_t>(wd)];
      i += n;
      lastWasHour = false;
    } else if (lc == 'm') {
      // The month names take the index modulo 12, which keeps it inside the tables for a month
      // outside 1 to 12 as well.
      size_t n = run(i, 'm');
      if (lastWasHour && n <= 2) {  // "hh:mm" means minutes
        out += n == 1 ? std::to_string(dt.time.minute) : pad(dt.time.minute, 2);
      } else if (n == 1) out += std::to_string(dt.date.month);
      else if (n == 2) out += pad(dt.date.month, 2);
      else if (n == 3) out += kMonthShort[static_cast<size_t>(dt.date.month - 1) % 12];
      else out += kMonthLong[static_cast<size_t>(dt.date.month - 1) % 12];
      i += n;
      lastWasHour = false;
    } else if (lc == 'y') {
      size_t n = run(i, 'y');
      out += n <= 2 ? pad(dt.date.year % 100, 2) : pad(dt.date.year, 4);
      i += n;
      lastWasHour = false;
    } else if (lc == 'h') {
      size_t n = run(i, 'h');
      out += n == 1 ? std::to_string(dt.time.hour) : pad(dt.time.hour, 2);
      i += n;
      lastWasHour = true;
    } else if (lc == 'n') {
      size_t n = run(i, 'n');
      out += n == 1 ? std::to_string(dt.time.minute) : pad(dt.time.minute, 2);
      i += n;
      lastWasHour = false;
    } else if (lc == 's') {
      size_t n = run(i, 's');
      out += n == 1 ? std::to_string(dt.time.second) : pad(dt.time.second, 2);
      i += n;
      lastWasHour = false;
    } else if (lc == 'z') {
      size_t n = run(i, 'z');
      out += n == 1 ? std::to_string(dt.time.msec) : pad(dt.time.msec, 3);
      i += n;
      lastWasHour = false;
    } else {
      out.push_back(c);
      if (c != ':' && c != ' ') lastWasHour = false;
      ++i;
    }
  }
  return out;
}

std::optional<Date> parseDateBr(std::string_view text) {
  std::string t = trim(text);
  int d = 0, m = 0, y = 0, used = 0;
  // %n stores the number of characters read and does not count in the result. Comparing it with
  // the length refuses trailing text, as in "01/02/2024x".
  if (std::sscanf(t.c_str(), "%d/%d/%d%n", &d, &m, &y, &used) != 3 ||
      used != static_cast<int>(t.size()))
    return std::nullopt;
  size_t lastSlash = t.rfind('/');
  // The number of characters after the last slash marks a short year, not its value: "1/2/49"
  // gives 2049 and "1/2/50" gives 1950, but "1/2/0049" leaves y at 49.
  if (t.size() - lastSlash - 1 <= 2) y += y < 50 ? 2000 : 1900;
  Date date(y, m, d);
  if (!date.isValid()) return std::nullopt;
  return date;
}

std::optional<Time> parseTimeBr(std::string_view text) {
  std::string t = trim(text);
  int h = 0, mi = 0, s = 0, used = 0;
  // The first %n marks the end of the minutes and the second overwrites it after the seconds.
  // "10:30" gives n = 2 and used = 5; "10:30:" also stops at 5 and fails against its length of 6.
  int n = std::sscanf(t.c_str(), "%d:%d%n:%d%n", &h, &mi, &used, &s, &used);
  if (n < 2 || used != static_cast<int>(t.size())) return std::nullopt;
  if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return std::nullopt;
  return Time{h, mi, s, 0};
}

std::optional<DateTime> parseDateTimeBr(std::string_view text) {
  std::string t = trim(text);
  size_t sp = t.find(' ');
  auto date = parseDateBr(t.substr(0, sp));
  if (!date) return std::nullopt;
  if (sp == std::string::npos) return DateTime(*date);
  // Further blanks before the time do no harm, since parseTimeBr trims its text.
  auto time = parseTimeBr(t.substr(sp + 1));
  if (!time) return std::nullopt;
  return DateTime(*date, *time);
}

// ---------------------------------------------------------------------------------------------
// Text helpers

std::string_view trimmed(std::string_view s) {
  // The casts below matter for UTF-8: where char is signed, bytes from 0x80 up are negative, would
  // compare below ' ' and be cut off.
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

std::string trim(std::string_view s) { return std::string(trimmed(s)); }

// Chooses the shortest form for the size of cp, with six bits in each trailing byte. U+00E9
// becomes C3 A9, as 0xE9 >> 6 is 3 and its low six bits are 0x29.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

namespace {
// Latin-1 letters in UTF-8 are C3 xx: lower case C3 A0..C3 BE (except F7 -> B7), upper C3 80..C3 9E.
std::string mapCase(std::string_view s, bool toUpper) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c < 0x80) {
      if (toUpper && c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 32);
      if (!toUpper && c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < out.size()) {
      unsigned char n = static_cast<unsigned char>(out[i + 1]);
      // Case differs by 0x20 in the second byte: ç (C3 A7) becomes Ç (C3 87). The signs ÷ (B7) and
      // × (97) lie among the letters and are left alone, as is ÿ (BF), whose capital is outside
      // Latin-1.
      if (toUpper && n >= 0xA0 && n <= 0xBE && n != 0xB7) out[i + 1] = static_cast<char>(n - 0x20);
      if (!toUpper && n >= 0x80 && n <= 0x9E && n != 0x97) out[i + 1] = static_cast<char>(n + 0x20);
      ++i;
    }
  }
  return out;
}
}  // namespace

std::string upper(std::string_view s) { return mapCase(s, true); }
std::string lower(std::string_view s) { return mapCase(s, false); }

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  // ASCII case does not change the length, so unequal sizes settle it. Bytes of accented letters
  // must match exactly: "É" and "é" differ.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

std::string onlyDigits(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c >= '0' && c <= '9') out.push_back(c);
  return out;
}

// Counts every byte except continuation bytes (10xxxxxx), which gives one per character: "São" has
// 4 bytes and counts 3.
size_t utf8Length(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string utf8Left(std::string_view s, size_t n) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      // This is the first byte of character n + 1, so the cut never splits a character. Shorter
      // text leaves the loop and is returned whole.
      if (count == n) return std::string(s.substr(0, i));
      ++count;
    }
  }
  return std::string(s);
}

char plainLetter(uint32_t codePoint) {
  using namespace std::string_view_literals;
  // U+00C0..U+00FF; '\0' where the letter has no plain form (Æ, Ð, ×, Ø, Þ, ß, æ, ð, ÷, ø, þ).
  static constexpr std::string_view kPlain =
      "AAAAAA\0CEEEEIIII\0NOOOOO\0\0UUUUY\0\0"
      "aaaaaa\0ceeeeiiii\0nooooo\0\0uuuuy\0y"sv;
  // The sv suffix keeps the embedded '\0' entries, where a plain C string would end at the first
  // one; the index below relies on all 64.
  static_assert(kPlain.size() == 64);
  if (codePoint < 0xC0 || codePoint > 0xFF) return 0;
  return kPlain[codePoint - 0xC0];
}

std::string removeAccents(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == 0xC3 && i + 1 < s.size()) {
      const auto next = static_cast<unsigned char>(s[i + 1]);
      if (next >= 0x80 && next <= 0xBF) {
        // For ç (C3 A7), 0xC0 + 0x27 is 0xE7, which gives 'c'. On 0 the code falls through and
        // both bytes are copied unchanged, one per pass.
        if (char plain = plainLetter(0xC0u + (next - 0x80u))) {
          out.push_back(plain);
          ++i;
          continue;
        }
      }
    }
    out.push_back(static_cast<char>(c));
  }
  return out;
}

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
  // An empty `from` would match at pos without moving it, and the loop would never end.
  if (from.empty()) return std::string(s);
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t f = s.find(from, pos);
    if (f == std::string_view::npos) break;
    out.append(s.substr(pos, f - pos));
    out.append(to);
    // The search goes on behind the match in the source, so inserted text is not replaced again:
    // "a" to "aa" turns "aa" into "aaaa".
    pos = f + from.size();
  }
  out.append(s.substr(pos));
  return out;
}

}  // namespace platform
