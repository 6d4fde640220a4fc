/*
 * Brings amounts into the fixed-point count and out of it as text. fromDouble, parse and
 * multiplication all end in fromDigits, which rounds to four places and checks the range; rounded
 * and toFixed work on the integer count alone, with no floating point.
 */
#include "platform/currency.h"

#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "platform/text.h"

namespace platform {

namespace {
Currency fromDigits(DecimalDigits d) {
  d.roundTo(4);
  if (d.isZero()) return Currency();
  std::string i = d.integerDigits();
  std::string f = d.fractionDigits(4);
  // The raw count is an int64 of ten-thousandths (±922,337,203,685,477.5807).
  if (i.size() > 15) throw std::out_of_range("Valor fora da faixa de valores monetários");
  // Fifteen integer digits times 10000 can come near 10^19, past an int64, so the sum is made in
  // 128 bits.
  __int128 wide = static_cast<__int128>(std::strtoll(i.c_str(), nullptr, 10)) * Currency::kScale +
                  std::strtoll(f.c_str(), nullptr, 10);
  // The magnitude is checked before the sign goes on, so negating it below cannot overflow.
  if (wide > std::numeric_limits<int64_t>::max())
    throw std::out_of_range("Valor fora da faixa de valores monetários");
  int64_t raw = static_cast<int64_t>(wide);
  return Currency::fromRaw(d.negative ? -raw : raw);
}
}  // namespace

Currency Currency::fromDouble(double value) { return fromDigits(DecimalDigits::of(value)); }

std::optional<Currency> Currency::parse(std::string_view text) {
  auto v = parseFloatBr(text);
  if (!v) return std::nullopt;
  return fromDouble(*v);
}

Currency Currency::rounded(int places) const {
  if (places >= 4) return *this;
  int64_t step = 1;
  for (int i = places; i < 4; ++i) step *= 10;
  int64_t a = raw_ < 0 ? -raw_ : raw_;
  // For two places step is 100: 12350 (1.2350) gives 12400 / 100 * 100 = 12400, and 12349 gives
  // 12300. Working on the magnitude makes -12350 go to -12400.
  int64_t r = (a + step / 2) / step * step;
  return fromRaw(raw_ < 0 ? -r : r);
}

std::string Currency::toFixed(int places, char decimalSeparator) const {
  Currency c = rounded(places);
  int64_t a = c.raw_ < 0 ? -c.raw_ : c.raw_;
  // The sign is that of the rounded value, so -0.001 at two places prints 0.00 without a minus.
  std::string out = c.raw_ < 0 ? "-" : "";
  out += std::to_string(a / kScale);
  if (places > 0) {
    std::string frac = std::to_string(a % kScale);
    // Without the leading zeros, 5 ten-thousandths would print as .5 and not .0005.
    frac.insert(0, 4 - frac.size(), '0');
    out.push_back(decimalSeparator);
    out += frac.substr(0, static_cast<size_t>(places));
  }
  return out;
}

Currency Currency::operator*(double factor) const {
  return fromDouble(toDouble() * factor);
}

}  // namespace platform
