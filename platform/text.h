#pragma once
// pt-BR numbers and dates, rounding and small text helpers. Nothing here reads the process locale:
// the decimal comma and the thousands point are fixed, as Brazilian Windows settings give them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/datetime.h"

namespace platform {

// A finite double written as its shortest round-trip decimal digits: value = 0.d1d2d3... × 10^exponent.
// Rounding works on these digits, so 1.005 rounds to 1.01 (its decimal form), never to 1.00
// (the nearest binary value's expansion).
struct DecimalDigits {
  bool negative = false;
  std::string digits;  // no leading zeros; empty for zero
  int exponent = 0;

  static DecimalDigits of(double value);
  // Rounds half away from zero, keeping `places` digits after the decimal point.
  void roundTo(int places);
  bool isZero() const { return digits.empty(); }
  // Integer part and fraction part as digit strings (integer part "0" when < 1; fraction of exactly
  // `places` digits).
  std::string integerDigits() const;
  std::string fractionDigits(int places) const;
};

// Rounds half away from zero on the value's decimal digits.
double roundHalfAway(double value, int places);

// Fixed notation with exactly `places` decimals, rounded half away from zero; no thousands separator.
// formatFixed(1.005, 2) == "1.01"; formatFixed(0, 4) == "0.0000"; formatFixed(-0.001, 2) == "0.00".
std::string formatFixed(double value, int places, char decimalSeparator = '.');

// A number written by a picture pattern, with pt-BR separators in the output (',' decimal, '.'
// thousands). In the pattern, '0' is a digit always written, '#' a digit written only when
// significant, the first '.' marks the decimal point, a ',' anywhere groups the integer digits in
// thousands; text in "..." or '...' is copied without its quotes, any other character as it
// stands. ';' separates up to three sections: positive; negative (written without a sign of its
// own); zero (for a value that rounds to zero). "E+00"/"E-00" write scientific notation with at
// least as many exponent digits as zeros ("E+" shows the sign of positive exponents too).
// Decimals round half away from zero. formatFloat(",0.00", 1234.5) == "1.234,50".
std::string formatFloat(std::string_view pattern, double value);
std::string formatFloat(std::string_view pattern, double value, char decimalSeparator,
                        char thousandSeparator);

// Shortest text of a double with a decimal comma (FloatToStr): 12.5 -> "12,5", 3 -> "3".
std::string floatToStr(double value);

// Parses pt-BR number text: optional sign, digits with '.' thousands groups, ',' decimals
// ("1.234,56", "-0,5", "12"). Blanks around are allowed. Anything else yields nothing.
std::optional<double> parseFloatBr(std::string_view text);
// Parses an integer (optional sign and blanks around).
std::optional<int64_t> parseInt(std::string_view text);
// A whole number within 32 bits, as parseInt reads it, for the readers that refuse a value rather
// than take a default: anything else raises ConversionError "'<text>' não é um valor inteiro
// válido", quoting `text` as given.
int32_t parseIntStrict(std::string_view text);

// A date and time written by a pattern, its letters in either case: d dd (day), ddd dddd (short
// and long day name), m mm (month; minutes when it follows an hour with only ':' or blanks between),
// mmm mmmm (short and long month name), yy yyyy (year), h hh (hour), n nn (minute), s ss (second),
// z zzz (milliseconds); the longer forms of the numbers pad with zeros. Text in "..." or '...' is
// copied without its quotes and any other character as it stands, so '/' and ':' give the pt-BR
// date and time separators. Month and day names are Portuguese.
std::string formatDateTime(std::string_view pattern, const DateTime& dt);
inline std::string formatDate(const Date& d) { return formatDateTime("dd/mm/yyyy", DateTime(d)); }

// Parses the pt-BR short date "dd/mm/yyyy" (also d/m/yy, two-digit years as 2000-2049 / 1950-1999).
std::optional<Date> parseDateBr(std::string_view text);
// Parses "dd/mm/yyyy hh:nn[:ss]" or a bare date.
std::optional<DateTime> parseDateTimeBr(std::string_view text);
// Parses "hh:nn[:ss]".
std::optional<Time> parseTimeBr(std::string_view text);

// Text helpers.
std::string trim(std::string_view s);
// The same as a view into `s` (no copy): blanks and control characters cut from both ends.
std::string_view trimmed(std::string_view s);
std::string upper(std::string_view s);  // ASCII letters and Latin-1 accented letters in UTF-8
std::string lower(std::string_view s);
bool equalsIgnoreCase(std::string_view a, std::string_view b);  // ASCII letters only
std::string onlyDigits(std::string_view s);
// Number of characters (code points) of UTF-8 text.
size_t utf8Length(std::string_view s);
// The first n characters (code points) of UTF-8 text.
std::string utf8Left(std::string_view s, size_t n);
// Appends the UTF-8 bytes of a code point.
void appendUtf8(std::string& out, uint32_t codePoint);
// The plain letter of an accented Latin-1 letter (U+00C0..U+00FF: "ç" -> 'c', "Ã" -> 'A'), or 0
// when the code point has none.
char plainLetter(uint32_t codePoint);
// UTF-8 text with its accented Latin-1 letters replaced by their plain letters ("São Paulo" ->
// "Sao Paulo"); every other character is kept.
std::string removeAccents(std::string_view s);
// Replaces every occurrence of `from` by `to`.
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);

}  // namespace platform
