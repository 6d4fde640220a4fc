/*
 * Turns what stands in a number or date box into a value, or throws a FieldError carrying the
 * box's caption. The readers hand the text, some after cleaning or checking it, to a general
 * parser and then apply the limits, so a text that parses can still be refused. Refusals quote the
 * text as it came in, before trimming. The optional readers settle the empty box themselves and
 * leave the rest to the required ones.
 */
#include "platform/typed_field.h"

#include <cmath>

#include "platform/text.h"

namespace platform {

namespace {

std::string quoted(std::string_view caption, std::string_view kind, std::string_view text) {
  return std::string(caption) + ": " + std::string(kind) + ": '" + std::string(text) + "'";
}

[[noreturn]] void refuseValue(std::string_view caption, std::string_view text) {
  throw FieldError(std::string(caption), invalidValueMessage(caption, text));
}

[[noreturn]] void refuseDate(std::string_view caption, std::string_view text) {
  throw FieldError(std::string(caption), invalidDateMessage(caption, text));
}

// The text without the currency sign the amount boxes show ("R$ 1.234,50", "-R$ 3,00").
std::string withoutCurrencySign(std::string_view text) {
  std::string t = trim(text);
  const bool negative = !t.empty() && t[0] == '-';
  std::string_view rest = std::string_view(t).substr(negative ? 1 : 0);
  if (rest.substr(0, 2) != "R$") return t;
  // The minus stands before the currency sign, so it is skipped to find "R$" and put back here:
  // "-R$ 3,00" becomes "-3,00".
  return (negative ? "-" : "") + trim(rest.substr(2));
}

// One digit is enough to make the box not blank, so a half-filled mask is refused instead of read
// as empty.
bool blankDate(std::string_view text) {
  // An empty date box, or one that shows only its mask.
  for (char c : text)
    if (c != ' ' && c != '/' && c != '_') return false;
  return true;
}

}  // namespace

std::string invalidValueMessage(std::string_view caption, std::string_view text) {
  return quoted(caption, "valor inválido", text);
}

std::string invalidDateMessage(std::string_view caption, std::string_view text) {
  return quoted(caption, "data inválida", text);
}

double readNumberField(std::string_view caption, std::string_view text, FieldRange range) {
  const std::optional<double> v = parseFloatBr(withoutCurrencySign(text));
  // NaN compares false with both limits, so the range test alone would let it through.
  if (!v || !std::isfinite(*v) || *v < range.min || *v > range.max) refuseValue(caption, text);
  return *v == 0 ? 0.0 : *v;  // no "-0"
}

std::optional<double> readOptionalNumberField(std::string_view caption, std::string_view text, FieldRange range) {
  if (trimmed(text).empty()) return std::nullopt;
  return readNumberField(caption, text, range);
}

int64_t readIntegerField(std::string_view caption, std::string_view text, int64_t min, int64_t max) {
  const std::optional<int64_t> v = parseInt(text);
  if (!v || *v < min || *v > max) refuseValue(caption, text);
  return *v;
}

Date readDateField(std::string_view caption, std::string_view text) {
  const std::string t = trim(text);
  // Digits and two slashes only: the general reader also takes signs, blanks and two-digit years.
  int slashes = 0;
  size_t lastSlash = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '/') {
      ++slashes;
      lastSlash = i;
    } else if (t[i] < '0' || t[i] > '9') {
      refuseDate(caption, text);
    }
  }
  // In "1/2/2027" the last slash is at index 3 and 8 - 3 - 1 leaves four digits; "1/2/27" leaves
  // two and is refused.
  if (slashes != 2 || t.size() - lastSlash - 1 != 4) refuseDate(caption, text);
  const std::optional<Date> d = parseDateBr(t);
  if (!d || d->year < 1900) refuseDate(caption, text);
  return *d;
}

std::optional<Date> readOptionalDateField(std::string_view caption, std::string_view text) {
  if (blankDate(text)) return std::nullopt;
  return readDateField(caption, text);
}

}  // namespace platform
