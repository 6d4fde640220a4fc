// Amounts in words in each language and format, the rounding they use, and the component's
// settings.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "fiscal/printing/posprinter/fyxo_extenso.h"
#include "fiscal/printing/posprinter/round_abnt.h"

namespace {

using namespace fiscal::printing;

// The rows below fill these fields by position, so changing their order here means changing every
// row.
struct Caso {
  FyxoExtensoIdioma idioma;
  FyxoExtensoFormato formato;
  double valor;
  std::string texto;
};

// The rows fix details that are easy to break. In Portuguese, "Hum Mil" appears for amounts in
// reais that start at one thousand, but not after a million or with kilos or dollars. "e" joins
// the last group when no cents follow (2500), while 2500.50 takes a comma there. Exact millions
// and billions add "de". Kilos use three decimals, so 0.001 is one gram. A missing currency name
// still leaves its space at the end.
TEST(FyxoExtenso, AmountsInEachLanguageAndFormat) {
  for (const auto& c : std::vector<Caso>{
           {idiPortuguesBr, extPadrao, 123.45, "Cento e Vinte e Três Reais e Quarenta e Cinco Centavos"},
           {idiPortuguesBr, extPadrao, 100, "Cem Reais"},
           {idiPortuguesBr, extPadrao, 101, "Cento e Um Reais"},
           {idiPortuguesBr, extPadrao, 1, "Um Real"},
           {idiPortuguesBr, extPadrao, 0.01, "Zero e Um Centavo"},
           {idiPortuguesBr, extPadrao, 15.10, "Quinze Reais e Dez Centavos"},
           {idiPortuguesBr, extPadrao, 1500, "Hum Mil e Quinhentos Reais"},
           {idiPortuguesBr, extPadrao, 1000, "Hum Mil Reais"},
           {idiPortuguesBr, extPadrao, 1999.99, "Hum Mil, Novecentos e Noventa e Nove Reais e Noventa e Nove Centavos"},
           {idiPortuguesBr, extPadrao, 2500, "Dois Mil e Quinhentos Reais"},
           {idiPortuguesBr, extPadrao, 2500.50, "Dois Mil, Quinhentos Reais e Cinquenta Centavos"},
           {idiPortuguesBr, extPadrao, 1000000, "Um Milhão de Reais"},
           {idiPortuguesBr, extPadrao, 2000000000, "Dois Bilhões de Reais"},
           {idiPortuguesBr, extPadrao, 1001000, "Um Milhão, Um Mil Reais"},
           {idiPortuguesBr, extPadrao, 999999999999.99,
            "Novecentos e Noventa e Nove Bilhões, Novecentos e Noventa e Nove Milhões, Novecentos e Noventa e "
            "Nove Mil, Novecentos e Noventa e Nove Reais e Noventa e Nove Centavos"},
           {idiPortuguesBr, extPadrao, 0, "Zero"},
           {idiPortuguesBr, extPadrao, -5, "Zero"},
           {idiPortuguesBr, extQuilo, 1.5, "Um Quilo e Quinhentos Gramas"},
           {idiPortuguesBr, extQuilo, 0.001, "Zero e Um Grama"},
           {idiPortuguesBr, extQuilo, 1500, "Um Mil e Quinhentos Quilos"},
           {idiPortuguesBr, extDolar, 2.01, "Dois Dolares e Um Centavo de Dólar"},
           {idiPortuguesBr, extDolar, 1500, "Um Mil e Quinhentos Dolares"},
           {idiEspanhol, extPadrao, 1000000, "Uno Millones de Reales"},
           {idiEspanhol, extPadrao, 123.45, "Ciento y Veinte y Tres Reales y Cuarenta y Cinco Centavos"},
           {idiEspanhol, extPadrao, 1500, "Uno Miles y Quinientos Reales"},
           {idiEspanhol, extPadrao, 116, "Ciento y Dieciséis Reales"},
           {idiEspanhol, extDolar, 2.01, "Dos Dolares y Uno Centavo"},
           {idiEspanhol, extQuilo, 1.5, "Uno Kilo y Quinientos Gramos"},
           {idiIngles, extPadrao, 1000000, "One Million Reais"},
           {idiIngles, extPadrao, 123.45, "One hundred and Twenty and Three Reais and Forty and Five Cents"},
           {idiIngles, extPadrao, 1500, "One Thousand and Five hundred Reais"},
           {idiIngles, extPadrao, 2000000, "Two Millions Reais"},
           {idiIngles, extDolar, 1, "One Dollar"},
           {idiIngles, extDolar, 0.99, "Zero and Ninety and Nine Cents"},
           {idiIngles, extQuilo, 2.002, "Two Kilos and Two Grams"},
           // The custom language has the Portuguese words and no currency names until set.
           {idiCustom, extPadrao, 123, "Cento e Vinte e Três "},
           {idiCustom, extPadrao, 1500, "Um Mil e Quinhentos "},
       }) {
    SCOPED_TRACE(std::to_string(c.idioma) + "/" + std::to_string(c.formato) + " " + std::to_string(c.valor));
    // A new object for each row keeps the language and format of one row from reaching the next.
    FyxoExtenso e;
    e.SetIdioma(c.idioma);
    EXPECT_EQ(e.ValorToTexto(c.valor, c.formato), c.texto);
  }
}

TEST(FyxoExtenso, FractionsRoundByTheAbntRule) {
  FyxoExtenso e;
  e.SetIdioma(idiPortuguesBr);
  e.SetValor(0.125);
  EXPECT_EQ(e.Texto(), "Zero e Doze Centavos");  // exactly half, even digit kept
  // 0.135 lies halfway between 13 and 14 cents; 13 is odd, so it goes up to 14.
  e.SetValor(0.135);
  EXPECT_EQ(e.Texto(), "Zero e Quatorze Centavos");
  // Anything past the half goes up even when the kept digit is even, so 12.51 cents become 13.
  e.SetValor(0.1251);
  EXPECT_EQ(e.Texto(), "Zero e Treze Centavos");
  // Rounding gives 100 cents, which must carry into the whole part instead of being spelled as
  // cents.
  e.SetValor(0.999);
  EXPECT_EQ(e.Texto(), "Um Real");
}

// Without the leading zero, an amount below one starts at its cents, and a negative amount gives
// an empty text instead of "Zero".
TEST(FyxoExtenso, LeadingZeroCanBeLeftOut) {
  FyxoExtenso e;
  e.SetIdioma(idiPortuguesBr);
  e.SetZeroAEsquerda(false);
  EXPECT_EQ(e.ValorToTexto(0.01, extPadrao), "Um Centavo");
  EXPECT_EQ(e.ValorToTexto(-3, extPadrao), "");
}

TEST(FyxoExtenso, AmountsAboveTheLimitAreRefusedAndTheTextStays) {
  FyxoExtenso e;
  e.SetIdioma(idiPortuguesBr);
  e.SetValor(2);
  try {
    // The limit itself is refused: 999999999999.99 is still spelled out in the table above, and
    // one cent more raises.
    e.SetValor(1000000000000.0);
    // FAIL records the failure and returns from the test, so a call that does not raise cannot
    // reach the checks below.
    FAIL();
  } catch (const std::runtime_error& err) {
    EXPECT_STREQ(err.what(), "Valor acima do permitido");
  }
  // Text and value must both still belong to the earlier amount, so a refused call may not leave
  // one of them changed.
  EXPECT_EQ(e.Texto(), "Dois Reais");
  EXPECT_EQ(e.Valor(), 2);
}

TEST(FyxoExtenso, SettingsMakeTheTextStaleAndTheLanguageResetsThem) {
  FyxoExtenso e;
  // Zero as the very first amount must still produce its word, not an empty text.
  e.SetValor(0);
  EXPECT_EQ(e.Texto(), "Zero");
  e.SetIdioma(idiPortuguesBr);
  e.SetValor(2);
  EXPECT_EQ(e.Texto(), "Dois Reais");
  e.SetFormato(extQuilo);
  // SetValor may not skip its work merely because the amount is equal; otherwise the text would
  // stay "Dois Reais" after the change to kilos.
  e.SetValor(2);  // the same amount, computed again in the new format
  EXPECT_EQ(e.Texto(), "Dois Quilos");
  e.SetIdioma(idiIngles);
  // Choosing a language puts the format back from kilos to the standard one, so callers must set
  // the format after the language.
  EXPECT_EQ(e.Formato(), extPadrao);
  EXPECT_TRUE(e.ZeroAEsquerda());
  // The amount is set again before the text is read, because the text on hand was made for the
  // previous language.
  e.SetValor(2);
  EXPECT_EQ(e.Texto(), "Two Reais");
  EXPECT_EQ(e.StrMoedas(), "Reais");
}

TEST(FyxoExtenso, SettingACurrencyNameSwitchesToTheCustomLanguage) {
  FyxoExtenso e;
  e.SetIdioma(idiPortuguesBr);
  e.SetStrMoeda("Real");  // the current name: nothing changes
  EXPECT_EQ(e.Idioma(), idiPortuguesBr);
  // A name that differs from the current one is what causes the switch; the same name above left
  // the language alone.
  e.SetStrMoedas("Pesos");
  EXPECT_EQ(e.Idioma(), idiCustom);
  e.SetStrMoeda("Peso");
  e.SetStrCentavo("Centavo");
  e.SetStrCentavos("Centavos");
  // The plural was set first, so this shows that the later setters keep the names already given.
  EXPECT_EQ(e.StrMoedas(), "Pesos");
  // Singular and plural are chosen separately for each part: 1.5 takes "Peso" for the one and
  // "Centavos" for the fifty.
  EXPECT_EQ(e.ValorToTexto(1.5, extPadrao), "Um Peso e Cinquenta Centavos");
  EXPECT_EQ(e.ValorToTexto(3, extPadrao), "Três Pesos");
  // The custom language keeps its names whatever the format.
  EXPECT_EQ(e.ValorToTexto(3, extQuilo), "Três Pesos");
}

TEST(RoundABNT, HalfGoesToTheEvenDigit) {
  struct C {
    double v;
    int casas;
    double r;
  };
  for (const auto& c : std::vector<C>{{1.125, 2, 1.12},   {1.135, 2, 1.14},  {1.1251, 2, 1.13}, {1.124, 2, 1.12},
                                      {2.675, 2, 2.68},   {0.005, 2, 0.0},   {0.015, 2, 0.02},  {0.0051, 2, 0.01},
                                      {9.995, 2, 10.0},   {-1.135, 2, -1.14}, {12.5, 0, 12.0},  {13.5, 0, 14.0},
                                      {0.0004, 2, 0.0},   {1.0005, 3, 1.0},  {7.0, 2, 7.0},     {1.12500001, 2, 1.12}}) {
    SCOPED_TRACE(c.v);
    // The comparison allows a few units in the last place, since results such as 1.14 have no
    // exact binary form.
    EXPECT_DOUBLE_EQ(RoundABNT(c.v, c.casas), c.r);
  }
}

}  // namespace
