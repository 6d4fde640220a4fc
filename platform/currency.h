#pragma once
// Fixed-point money: an int64 count of ten-thousandths, as the Currency type of the system's
// original platform. Conversions from double round half away from zero on the decimal digits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Currency {
 public:
  static constexpr int64_t kScale = 10000;

  constexpr Currency() = default;
  static constexpr Currency fromRaw(int64_t raw) {
    Currency c;
    c.raw_ = raw;
    return c;
  }
  // Throws std::out_of_range beyond ±922,337,203,685,477 (the range of the fixed-point count).
  static Currency fromDouble(double value);
  static constexpr Currency fromInt(int64_t units) { return fromRaw(units * kScale); }
  // Parses pt-BR text ("1.234,56"); more than four decimals round half away from zero.
  static std::optional<Currency> parse(std::string_view text);

  constexpr int64_t raw() const { return raw_; }
  double toDouble() const { return static_cast<double>(raw_) / kScale; }
  // Rounded half away from zero to `places` (0..4) decimals.
  Currency rounded(int places) const;
  // Plain text with a point and exactly `places` decimals ("1234.56").
  std::string toFixed(int places, char decimalSeparator = '.') const;

  constexpr auto operator<=>(const Currency&) const = default;
  constexpr Currency operator+(Currency o) const { return fromRaw(raw_ + o.raw_); }
  constexpr Currency operator-(Currency o) const { return fromRaw(raw_ - o.raw_); }
  constexpr Currency operator-() const { return fromRaw(-raw_); }
  Currency& operator+=(Currency o) {
    raw_ += o.raw_;
    return *this;
  }
  Currency& operator-=(Currency o) {
    raw_ -= o.raw_;
    return *this;
  }
  // Multiplication by a quantity rounds the product to four places, half away from zero.
  Currency operator*(double factor) const;

 private:
  int64_t raw_ = 0;
};

}  // namespace platform
