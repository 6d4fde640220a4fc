#pragma once
// Weighted check digits of digit strings (modulo 11 and modulo 10 families), as used by the
// Brazilian document numbers, the NF-e access key and the cheque line.

#include <string>
#include <string_view>

namespace fiscal {

enum TFyxoCalcDigFormula { frModulo11, frModulo10PIS, frModulo10 };

// Sums digit x weight from the rightmost character leftwards; the weight starts at
// MultiplicadorInicial (or at MultiplicadorAtual when that lies inside the cycle) and cycles
// towards MultiplicadorFinal, rising or falling as the two bounds say. A character weighs as its
// code minus the code of '0', so the upper-case letters of the alphanumeric CNPJ weigh 17..42.
class FyxoCalcDigito {
 public:
  std::string Documento;  // the characters to weigh, without the check digit
  int MultiplicadorInicial = 2;
  int MultiplicadorFinal = 9;
  int MultiplicadorAtual = 0;
  TFyxoCalcDigFormula FormulaDigito = frModulo11;

  int DigitoFinal() const { return digitoFinal_; }
  int ModuloFinal() const { return moduloFinal_; }
  int SomaDigitos() const { return somaDigitos_; }

  // Weights 2 to 9, no start weight, frModulo11; Documento and the results stay.
  void CalculoPadrao();
  void Calcular();

 private:
  int digitoFinal_ = 0;
  int moduloFinal_ = 0;
  int somaDigitos_ = 0;
};

// The frModulo11 check digit of `documento` with weights cycling from `peso` to `pesoFinal`,
// starting at the rightmost character: 0 when the remainder is below 2, else 11 - remainder.
// Modulo11("123456789", 2, 9) == "7".
std::string Modulo11(std::string_view documento, int peso = 2, int pesoFinal = 9);

}  // namespace fiscal
