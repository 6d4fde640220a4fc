#include "fiscal/printing/posprinter/round_abnt.h"

#include <charconv>
#include <string>

namespace fiscal::printing {

namespace {

// The kept digits go up by one unit of their last place.
void incrementar(platform::DecimalDigits& d) {
  int i = static_cast<int>(d.digits.size()) - 1;
  for (; i >= 0; --i) {
    char& c = d.digits[static_cast<size_t>(i)];
    if (c == '9') {
      c = '0';
    } else {
      ++c;
      break;
    }
  }
  if (i < 0) {
    d.digits.insert(d.digits.begin(), '1');
    ++d.exponent;
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

}  // namespace

platform::DecimalDigits RoundABNTDigits(double value, int places) {
  platform::DecimalDigits d = platform::DecimalDigits::of(value);
  if (d.isZero()) return d;
  const long guarda = static_cast<long>(d.exponent) + places;  // index of the first dropped digit
  if (guarda >= static_cast<long>(d.digits.size())) return d;
  if (guarda < 0) return platform::DecimalDigits{};  // below a tenth of a unit: zero

  // The dropped part as a fraction of one unit of the last kept place.
  const std::string descartado = "0." + d.digits.substr(static_cast<size_t>(guarda));
  double fracao = 0;
  std::from_chars(descartado.data(), descartado.data() + descartado.size(), fracao);
  const char ultimo = guarda > 0 ? d.digits[static_cast<size_t>(guarda - 1)] : '0';
  constexpr double kTolerancia = 0.00001;

  bool sobe;
  if (fracao > 0.5 + kTolerancia)
    sobe = true;
  else if (fracao < 0.5 - kTolerancia)
    sobe = false;
  else
    sobe = (ultimo - '0') % 2 == 1;

  d.digits.resize(static_cast<size_t>(guarda));
  if (sobe) {
    if (d.digits.empty()) {  // 0.5 units of the place with nothing kept: one unit
      d.digits = "1";
      d.exponent = -places + 1;
    } else {
      incrementar(d);
    }
  } else {
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  }
  if (d.digits.empty()) d = platform::DecimalDigits{};
  return d;
}

double RoundABNT(double value, int places) {
  const platform::DecimalDigits d = RoundABNTDigits(value, places);
  if (d.isZero()) return 0.0;
  const std::string texto = (d.negative ? "-0." : "0.") + d.digits + "e" + std::to_string(d.exponent);
  double out = 0;
  std::from_chars(texto.data(), texto.data() + texto.size(), out);
  return out;
}

}  // namespace fiscal::printing
