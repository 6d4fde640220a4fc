#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdexcept>

#include "fiscal/vocabulary/fyxo_calc_digito.h"

namespace fiscal {
namespace {

FyxoCalcDigito calcular(std::string documento, int inicial, int final_, TFyxoCalcDigFormula formula,
                        int atual = 0) {
  FyxoCalcDigito calc;
  calc.Documento = std::move(documento);
  calc.MultiplicadorInicial = inicial;
  calc.MultiplicadorFinal = final_;
  calc.MultiplicadorAtual = atual;
  calc.FormulaDigito = formula;
  calc.Calcular();
  return calc;
}

TEST(FyxoCalcDigito, NewCalculatorHasStandardSetupAndZeroResults) {
  FyxoCalcDigito calc;
  EXPECT_EQ(calc.Documento, "");
  EXPECT_EQ(calc.MultiplicadorInicial, 2);
  EXPECT_EQ(calc.MultiplicadorFinal, 9);
  EXPECT_EQ(calc.MultiplicadorAtual, 0);
  EXPECT_EQ(calc.FormulaDigito, frModulo11);
  EXPECT_EQ(calc.DigitoFinal(), 0);
  EXPECT_EQ(calc.ModuloFinal(), 0);
  EXPECT_EQ(calc.SomaDigitos(), 0);
}

TEST(FyxoCalcDigito, WeightsRestartAtTheFirstWeightAfterTheLast) {
  // 9x2 + 8x3 + 7x4 + 6x5 + 5x6 + 4x7 + 3x8 + 2x9 + 1x2 = 202; 202 mod 11 = 4; 11 - 4 = 7.
  auto calc = calcular("123456789", 2, 9, frModulo11);
  EXPECT_EQ(calc.SomaDigitos(), 202);
  EXPECT_EQ(calc.ModuloFinal(), 4);
  EXPECT_EQ(calc.DigitoFinal(), 7);
}

TEST(FyxoCalcDigito, FallingCycleWeighsDownwardsAndRestarts) {
  // "1111111111" (ten ones) from the right: 9,8,7,6,5,4,3,2, then back to 9,8 = 44 + 17 = 61.
  auto calc = calcular("1111111111", 9, 2, frModulo11);
  EXPECT_EQ(calc.SomaDigitos(), 9 + 8 + 7 + 6 + 5 + 4 + 3 + 2 + 9 + 8);
}

TEST(FyxoCalcDigito, StartWeightIsUsedOnlyInsideTheCycle) {
  // "11" weighs 5 + 6 when the start weight 5 lies in 2..9.
  EXPECT_EQ(calcular("11", 2, 9, frModulo11, 5).SomaDigitos(), 11);
  EXPECT_EQ(calcular("11", 2, 9, frModulo11, 0).SomaDigitos(), 5);
  EXPECT_EQ(calcular("11", 2, 9, frModulo11, 12).SomaDigitos(), 5);
}

TEST(FyxoCalcDigito, ReducesBySumAndFormula) {
  struct Caso {
    std::string documento;  // a single digit weighed by 2..n gives a chosen sum
    int inicial, final_;
    TFyxoCalcDigFormula formula;
    int soma, modulo, digito;
  };
  const Caso casos[] = {
      {"2", 11, 11, frModulo11, 22, 0, 0},     // remainder 0 -> 0
      {"1", 23, 23, frModulo11, 23, 1, 0},     // remainder 1 -> 0
      {"2", 12, 12, frModulo11, 24, 2, 9},     // 11 - 2
      {"1", 12, 12, frModulo10PIS, 12, 1, 0},  // 11 - 1 = 10, written 0
      {"1", 13, 13, frModulo10PIS, 13, 2, 9},
      {"1", 20, 20, frModulo10, 2, 2, 8},  // product 20 folds to 2 + 0
      {"7", 2, 2, frModulo10, 5, 5, 5},    // 7 x 2 = 14 adds 1 + 4
      {"5", 2, 2, frModulo10, 1, 1, 9},    // 10 folds to 1
      {"", 2, 9, frModulo10, 0, 0, 0},     // empty document: sum 0, 10 - 0 written 0
  };
  for (const auto& c : casos) {
    auto calc = calcular(c.documento, c.inicial, c.final_, c.formula);
    EXPECT_EQ(calc.SomaDigitos(), c.soma) << c.documento << " x " << c.inicial;
    EXPECT_EQ(calc.ModuloFinal(), c.modulo) << c.documento << " x " << c.inicial;
    EXPECT_EQ(calc.DigitoFinal(), c.digito) << c.documento << " x " << c.inicial;
  }
}

TEST(FyxoCalcDigito, LetterWeighsAsItsCodeMinusZero) {
  EXPECT_EQ(calcular("A", 1, 1, frModulo11).SomaDigitos(), 17);
  EXPECT_EQ(calcular("Z", 2, 2, frModulo11).SomaDigitos(), 84);
}

TEST(FyxoCalcDigito, CalculoPadraoResetsTheSetupButKeepsDocumentAndResults) {
  auto calc = calcular("123456789", 1, 15, frModulo10, 4);
  const auto soma = calc.SomaDigitos();
  calc.CalculoPadrao();
  EXPECT_EQ(calc.MultiplicadorInicial, 2);
  EXPECT_EQ(calc.MultiplicadorFinal, 9);
  EXPECT_EQ(calc.MultiplicadorAtual, 0);
  EXPECT_EQ(calc.FormulaDigito, frModulo11);
  EXPECT_EQ(calc.Documento, "123456789");
  EXPECT_EQ(calc.SomaDigitos(), soma);
  calc.Calcular();
  EXPECT_EQ(calc.DigitoFinal(), 7);
}

TEST(FyxoCalcDigito, SumsBeyondTheIntegerRangeExactly) {
  // Products and sums past 2^31 once wrapped into negative remainders (and weights at the top of
  // the integer range stepped past it).
  struct Caso {
    std::string documento;
    int inicial, final_;
    TFyxoCalcDigFormula formula;
    int64_t soma;
    int modulo, digito;
  };
  const std::string noves(1000, '9');
  const Caso casos[] = {
      // 9 x 2147483647 twice = 38654705646 = 11 x 3514064149 + 7.
      {"99", INT_MAX, INT_MAX, frModulo11, 38654705646, 7, 4},
      // A falling cycle from the top weight: 2147483647 + 2147483646 = 4294967293, mod 11 = 1.
      {"11", INT_MAX, INT_MAX - 1, frModulo11, 4294967293, 1, 0},
      // A thousand digits 9 weighed 1000000000: 9 x 10^12, mod 11 = 9.
      {noves, 1000000000, 1000000000, frModulo11, 9000000000000, 9, 2},
      // Under frModulo10 a product folds to the sum of its first two digits: 9000000000 adds 9.
      {noves, 1000000000, 1000000000, frModulo10, 9000, 0, 0},
  };
  for (const auto& c : casos) {
    auto calc = calcular(c.documento, c.inicial, c.final_, c.formula);
    EXPECT_EQ(calc.SomaDigitos(), c.soma) << c.documento.size() << " x " << c.inicial;
    EXPECT_EQ(calc.ModuloFinal(), c.modulo) << c.documento.size() << " x " << c.inicial;
    EXPECT_EQ(calc.DigitoFinal(), c.digito) << c.documento.size() << " x " << c.inicial;
  }
}

TEST(FyxoCalcDigito, RefusesATextLongerThanAnyDocument) {
  FyxoCalcDigito calc;
  calc.Documento = std::string(FyxoCalcDigito::TamanhoMaximo + 1, '9');
  EXPECT_THROW(calc.Calcular(), std::length_error);
  EXPECT_THROW(Modulo11(std::string(FyxoCalcDigito::TamanhoMaximo + 1, '9'), 2, 9),
               std::length_error);
  // The access key, the longest document weighed, is far inside the bound.
  EXPECT_GT(FyxoCalcDigito::TamanhoMaximo, 44u);
}

TEST(Modulo11, GivesTheModulo11DigitAsText) {
  EXPECT_EQ(Modulo11("123456789", 2, 9), "7");
  EXPECT_EQ(Modulo11("", 2, 9), "0");
  // CNPJ 11.222.333/0001-81: its first twelve digits give the first check digit 8 with weights
  // 2..9 (5+4+6+4+18+24+21+18+0+0+0+2 = 102; 102 mod 11 = 3; 11 - 3 = 8).
  EXPECT_EQ(Modulo11("112223330001", 2, 9), "8");
  // CPF 529.982.247-25: first digit from weights 2..10 over nine digits.
  EXPECT_EQ(Modulo11("529982247", 2, 10), "2");
  EXPECT_EQ(Modulo11("5299822472", 2, 11), "5");
}

}  // namespace
}  // namespace fiscal
