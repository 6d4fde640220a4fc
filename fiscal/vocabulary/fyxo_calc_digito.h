#pragma once
// Weighted check digits of digit strings (modulo 11 and modulo 10 families), as used by the
// Brazilian document numbers, the NF-e access key and the cheque line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fiscal {

enum TFyxoCalcDigFormula { frModulo11, frModulo10PIS, frModulo10 };

// Sums digit x weight from the rightmost character leftwards; the weight starts at
// MultiplicadorInicial (or at MultiplicadorAtual when that lies inside the cycle) and cycles
// towards MultiplicadorFinal, rising or falling as the two bounds say. A character weighs as its
// code minus the code of '0', so the upper-case letters of the alphanumeric CNPJ weigh 17..42.
//
// The sum is 64-bit and the text is held to TamanhoMaximo characters, so no weight a caller may
// set makes it overflow (a character weighs at most 207, a weight at most 2^31).
class FyxoCalcDigito {
 public:
  // Far longer than any document number (the access key has 44 digits).
  static constexpr size_t TamanhoMaximo = 1000;

  std::string Documento;  // the characters to weigh, without the check digit
  int MultiplicadorInicial = 2;
  int MultiplicadorFinal = 9;
  int MultiplicadorAtual = 0;
  TFyxoCalcDigFormula FormulaDigito = frModulo11;

  int DigitoFinal() const { return digitoFinal_; }
  int ModuloFinal() const { return moduloFinal_; }
  int64_t SomaDigitos() const { return somaDigitos_; }

  // Weights 2 to 9, no start weight, frModulo11; Documento and the results stay.
  void CalculoPadrao();
  // Raises std::length_error when Documento is longer than TamanhoMaximo; the results are then
  // zero.
  void Calcular();

 private:
  int digitoFinal_ = 0;
  int moduloFinal_ = 0;
  int64_t somaDigitos_ = 0;
};

// The frModulo11 check digit of `documento` with weights cycling from `peso` to `pesoFinal`,
// starting at the rightmost character: 0 when the remainder is below 2, else 11 - remainder.
// Modulo11("123456789", 2, 9) == "7". Raises std::length_error as Calcular does.
std::string Modulo11(std::string_view documento, int peso = 2, int pesoFinal = 9);

}  // namespace fiscal
