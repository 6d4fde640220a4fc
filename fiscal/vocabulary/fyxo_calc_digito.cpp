/*
 * Computes weighted check digits. Calcular walks Documento from right to left, adds up character
 * times weight and turns the remainder of the sum into a digit by the chosen formula. The caller
 * sets the public fields first and reads the results through the getters afterwards; Modulo11
 * wraps these steps in one call.
 */
#include "fiscal/vocabulary/fyxo_calc_digito.h"

#include <stdexcept>

namespace fiscal {

namespace {

// frModulo10 folds a product above 9 into the sum of its first two digits (14 counts 5).
int64_t dobraProduto(int64_t produto) {
  if (produto <= 9) return produto;
  std::string texto = std::to_string(produto);
  return (texto[0] - '0') + (texto[1] - '0');
}

}  // namespace

void FyxoCalcDigito::CalculoPadrao() {
  MultiplicadorInicial = 2;
  MultiplicadorFinal = 9;
  MultiplicadorAtual = 0;
  FormulaDigito = frModulo11;
}

void FyxoCalcDigito::Calcular() {
  // Cleared before the length check, so a call that throws does not leave the results of an
  // earlier one.
  somaDigitos_ = 0;
  digitoFinal_ = 0;
  moduloFinal_ = 0;
  if (Documento.size() > TamanhoMaximo)
    throw std::length_error("Documento com " + std::to_string(Documento.size()) +
                            " caracteres: o cálculo do dígito aceita até " +
                            std::to_string(TamanhoMaximo) + ".");

  const bool crescente = MultiplicadorInicial <= MultiplicadorFinal;
  // The default of 0 lies outside 2 to 9, which makes MultiplicadorInicial the start.
  const bool atualNoCiclo =
      MultiplicadorInicial <= MultiplicadorAtual && MultiplicadorAtual <= MultiplicadorFinal;
  // 64-bit, so stepping past a bound at the top of the integer range does not wrap.
  int64_t peso = atualNoCiclo ? MultiplicadorAtual : MultiplicadorInicial;

  // For "123456789" with weights 2 to 9 the products from the right are 18, 24, 28, 30, 30, 28,
  // 24, 18 and 2; the sum 202 leaves 4 modulo 11, and the digit is 7.
  for (auto it = Documento.rbegin(); it != Documento.rend(); ++it) {
    int64_t produto = (static_cast<unsigned char>(*it) - '0') * peso;
    if (FormulaDigito == frModulo10) produto = dobraProduto(produto);
    somaDigitos_ += produto;
    if (crescente) {
      if (++peso > MultiplicadorFinal) peso = MultiplicadorInicial;
    } else {
      if (--peso < MultiplicadorFinal) peso = MultiplicadorInicial;
    }
  }

  switch (FormulaDigito) {
    case frModulo11:
      moduloFinal_ = static_cast<int>(somaDigitos_ % 11);
      digitoFinal_ = moduloFinal_ < 2 ? 0 : 11 - moduloFinal_;
      break;
    case frModulo10PIS:
      moduloFinal_ = static_cast<int>(somaDigitos_ % 11);
      digitoFinal_ = 11 - moduloFinal_;
      // Remainders 1 and 0 give 10 and 11, which do not fit one digit and become 0.
      if (digitoFinal_ > 9) digitoFinal_ = 0;
      break;
    case frModulo10:
      moduloFinal_ = static_cast<int>(somaDigitos_ % 10);
      digitoFinal_ = 10 - moduloFinal_;
      // Remainder 0 gives 10, which becomes 0.
      if (digitoFinal_ > 9) digitoFinal_ = 0;
      break;
  }
}

std::string Modulo11(std::string_view documento, int peso, int pesoFinal) {
  FyxoCalcDigito calc;
  calc.Documento = std::string(documento);
  calc.MultiplicadorInicial = peso;
  calc.MultiplicadorFinal = pesoFinal;
  calc.FormulaDigito = frModulo11;
  calc.Calcular();
  return std::to_string(calc.DigitoFinal());
}

}  // namespace fiscal
