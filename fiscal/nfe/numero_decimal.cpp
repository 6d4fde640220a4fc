/*
 * Turns numbers into fixed-place decimal text by working on their digits, not by floating-point
 * arithmetic. Both public functions reduce the input to a sign, a digit buffer and a decimal point
 * position, then hand these to one routine that rounds, carries and appends.
 */
#include "fiscal/nfe/numero_decimal.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace fiscal::nfe {

namespace {

// digitos[0..n) are the significant digits of the number 0.d1d2...dn x 10^ponto (ponto = count of
// integer digits). Rounds to `casas` places half away from zero and appends the fixed form.
void emitir(std::string& out, bool negativo, char* digitos, int n, int ponto, int casas, char separador) {
  int manter = ponto + casas;  // digits kept
  if (manter < n) {
    // 1.005 at two places has digits 1005 and ponto 1, so manter is 3 and the dropped '5' turns
    // 100 into 101.
    bool sobe = manter >= 0 && digitos[manter] >= '5';
    // The first digit lies beyond the rounding place, so the value is under half a unit: 0.0009 at
    // two places gives 0.00.
    if (manter < 0) manter = 0, sobe = false;
    n = manter;
    if (sobe) {
      int i = n - 1;
      while (i >= 0 && digitos[i] == '9') digitos[i--] = '0';
      if (i >= 0) {
        ++digitos[i];
      } else {  // 9.99 -> 10.0: one more leading digit
        // Also runs with n = 0: 0.006 at two places becomes the single digit 1 with ponto -1,
        // written 0.01.
        std::memmove(digitos + 1, digitos, static_cast<size_t>(n));
        digitos[0] = '1';
        ++n;
        ++ponto;
      }
    }
  }
  bool algumDigito = false;
  for (int i = 0; i < n; ++i)
    if (digitos[i] != '0') algumDigito = true;
  // Tested after rounding, so -0.004 at two places gives 0.00 without a sign.
  if (negativo && algumDigito) out.push_back('-');
  if (ponto <= 0) {
    out.push_back('0');
  } else {
    for (int i = 0; i < ponto; ++i) out.push_back(i < n ? digitos[i] : '0');
  }
  if (casas <= 0) return;
  out.push_back(separador);
  for (int k = 0; k < casas; ++k) {
    const int i = ponto + k;
    out.push_back(i >= 0 && i < n ? digitos[i] : '0');
  }
}

}  // namespace

bool AppendDecimal(std::string& out, double valor, int casas, char separador) {
  if (!std::isfinite(valor)) return false;
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::scientific);
  // [-]d[.ddd]e±xx
  char digitos[48];
  int n = 0;
  const char* p = buf;
  const bool negativo = *p == '-';
  if (negativo) ++p;
  for (; p < r.ptr && *p != 'e'; ++p)
    if (*p != '.') digitos[n++] = *p;
  int expoente = 0;
  // from_chars rejects a leading '+', so it is stepped over.
  std::from_chars(p + 1 + (p[1] == '+'), r.ptr, expoente);
  if (n == 1 && digitos[0] == '0') n = 0;  // zero
  emitir(out, negativo, digitos, n, expoente + 1, casas, separador);
  return true;
}

void AppendDecimalEscalado(std::string& out, int64_t inteiro, int escala, int casas, char separador) {
  const bool negativo = inteiro < 0;
  // Negating as unsigned keeps the minimum int64_t value from overflowing.
  const uint64_t absoluto = negativo ? 0 - static_cast<uint64_t>(inteiro) : static_cast<uint64_t>(inteiro);
  char digitos[48];
  const auto r = std::to_chars(digitos, digitos + 24, absoluto);
  int n = static_cast<int>(r.ptr - digitos);
  if (absoluto == 0) n = 0;
  // 12345 with escala 4 gives ponto 1, read as 1.2345.
  emitir(out, negativo, digitos, n, n - escala, casas, separador);
}

}  // namespace fiscal::nfe
