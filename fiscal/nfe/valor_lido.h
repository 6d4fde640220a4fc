#pragma once
// A value read out of a fiscal XML field: text, integer, floating point, date-time or yes/no, with
// the conversions its callers need. An absent or empty numeric, date or time field reads as the
// integer 0, which converts to the zero (null) date, to 0 and to the text "0".

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/currency.h"
#include "platform/datetime.h"

namespace fiscal::nfe {

class ValorLido {
 public:
  ValorLido() = default;
  ValorLido(std::string s) : v_(std::move(s)) {}
  ValorLido(const char* s) : v_(std::string(s)) {}
  ValorLido(int64_t i) : v_(i) {}
  ValorLido(int i) : v_(static_cast<int64_t>(i)) {}
  ValorLido(double d) : v_(d) {}
  ValorLido(const platform::DateTime& dt) : v_(dt) {}
  ValorLido(bool b) : v_(b) {}

  bool ehTexto() const { return std::holds_alternative<std::string>(v_); }
  std::string AsString() const;
  int64_t AsInteger() const;
  double AsFloat() const;
  platform::Currency AsCurrency() const { return platform::Currency::fromDouble(AsFloat()); }
  platform::DateTime AsDateTime() const;
  bool AsBoolean() const;

 private:
  std::variant<std::string, int64_t, double, platform::DateTime, bool> v_{std::string()};
};

// A decimal text with "." or "," as separator; when several separators occur only the last one
// counts (the others are thousands separators). `padrao` when the text is empty or unreadable:
// anything but a sign, digits and separators (so no exponent, hexadecimal form, "NaN" or "inf").
double StringToFloatDef(std::string_view texto, double padrao);

}  // namespace fiscal::nfe
