/*
 * Checks text helpers against tables of input and exact output: amounts and months in words, SQL
 * quoting, dates, document numbers and fixed-width fields. Bad input ends in one of three ways
 * that callers must tell apart: an empty string, an exception, or a false answer with an error
 * dialog. The document checks take a Ui for that dialog, and a new ScriptedUi for each row keeps
 * one row's dialogs out of the next.
 */
#include "app/functions_u.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_ui.h"

using namespace FunctionsU;

TEST(ValorExtenso, WritesAmountsInPortugueseWords) {
  // Half cents round up before the limits apply: 0.005 is one cent, 0.004 is nothing, and
  // 999999999.995 becomes a billion, which is out of range and gives an empty text. The last group
  // is joined by "e" when it is below 100 or a round hundred (3100), otherwise by a comma (1234).
  const std::pair<double, const char*> cases[] = {
      {1.00, "Um real"},
      {100.00, "Cem reais"},
      {1000.00, "Mil reais"},
      {1001.00, "Mil e um reais"},
      {1234.56, "Mil, duzentos e trinta e quatro reais e cinquenta e seis centavos"},
      {1000000.00, "Um milhão de reais"},
      {1000001.00, "Um milhão e um reais"},
      {2500000.00, "Dois milhões e quinhentos mil reais"},
      {0.50, "Cinquenta centavos"},
      {0.005, "Um centavo"},
      {1.995, "Dois reais"},
      {0.004, ""},
      {1000000000.00, ""},
      {999999999.995, ""},
      {15.15, "Quinze reais e quinze centavos"},
      {121.21, "Cento e vinte e um reais e vinte e um centavos"},
      {200, "Duzentos reais"},
      {2001, "Dois mil e um reais"},
      {3100, "Três mil e cem reais"},
      {999999999.99,
       "Novecentos e noventa e nove milhões, novecentos e noventa e nove mil, novecentos e noventa e "
       "nove reais e noventa e nove centavos"},
  };
  for (auto& [valor, esperado] : cases) EXPECT_EQ(ValorExtenso(valor), esperado) << valor;
}

TEST(MesExtenso, NamesTheMonths) {
  EXPECT_EQ(mesExtenso(1), "Janeiro");
  EXPECT_EQ(mesExtenso(3), "Março");
  EXPECT_EQ(mesExtenso(12), "Dezembro");
  EXPECT_EQ(mesExtenso(0), "");
  EXPECT_EQ(mesExtenso(13), "");
}

TEST(Aspas, QuotesWithoutLettingTheTextOut) {
  EXPECT_EQ(Aspas("Maria"), "'Maria'");
  EXPECT_EQ(Aspas("O'Brien"), "'O''Brien'");
  EXPECT_EQ(Aspas("C:\\Corvanex\\"), "'C:\\\\Corvanex\\\\'");
  // Backslash and quote are both doubled. With the quote alone doubled, the backslash would escape
  // the first one and the second would close the literal, leaving the rest to run as SQL.
  EXPECT_EQ(Aspas("x\\' or 1=1 -- "), "'x\\\\'' or 1=1 -- '");
  EXPECT_EQ(Aspas(""), "''");
}

TEST(DateParts, ReadBrazilianDates) {
  // Day first in, month first out and without leading zeros. The Extract functions pad instead, so
  // month 3 comes back as "03".
  EXPECT_EQ(AspasData("05/03/2026"), "'3/5/2026'");
  EXPECT_EQ(ExtractDay("05/03/2026"), "05");
  EXPECT_EQ(ExtractMonth("5/3/2026"), "03");
  EXPECT_EQ(ExtractYear("05/03/2026"), "2026");
  for (const char* ruim : {"", "31/02/2026", "2026-03-05", "abc"}) {
    try {
      ExtractDay(ruim);
      ADD_FAILURE() << ruim;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Erro ao tentar converter a data");
    }
  }
  // Not the type caught above: std::invalid_argument is a logic_error, so a handler for
  // runtime_error misses it.
  EXPECT_THROW(AspasData("32/01/2026"), std::invalid_argument);
}

struct DocCase {
  const char* texto;
  bool valido;
  const char* mensagem;  // nullptr: no dialog
};

TEST(CheckCPF, ChecksLengthAndDigitsWithItsDialogs) {
  // A blank counts as valid. 52998224725 has the check digits 25: the row ending in 24 breaks the
  // second, the one ending in 15 the first. Punctuation counts towards the length, so the masked
  // number is refused.
  const DocCase cases[] = {
      {"", true, nullptr},
      {"   ", true, nullptr},
      {"52998224725", true, nullptr},
      {"11144477735", true, nullptr},
      {"52998224724", false, "CPF inválido! Informe um CPF correto."},
      {"52998224715", false, "CPF inválido! Informe um CPF correto."},
      {"5299822472", false, "Preenchimento inválido! Informe um valor composto de 11 dígitos."},
      {"529.982.247-25", false, "Preenchimento inválido! Informe um valor composto de 11 dígitos."},
  };
  for (auto& c : cases) {
    testsupport::ScriptedUi ui;
    EXPECT_EQ(CheckCPF(c.texto, ui), c.valido) << c.texto;
    if (c.mensagem) {
      ASSERT_EQ(ui.messages().size(), 1u) << c.texto;
      EXPECT_EQ(ui.messages()[0], c.mensagem);
      EXPECT_EQ(ui.shown[0].icon, Ui::Icon::Error);
    } else {
      EXPECT_TRUE(ui.shown.empty()) << c.texto;
    }
  }
  testsupport::ScriptedUi ui;
  // Eleven characters pass the length check, and the letter then throws instead of raising a
  // dialog.
  EXPECT_THROW(CheckCPF("5299822472a", ui), std::invalid_argument);
}

TEST(CheckCGC, ChecksLengthAndDigitsWithItsDialogs) {
  const DocCase cases[] = {
      {"   ", true, nullptr},
      {"11222333000181", true, nullptr},
      {"04252011000110", true, nullptr},
      {"11222333000182", false, "CNPJ inválido! Informe um CNPJ correto."},
      {"11222333000171", false, "CNPJ inválido! Informe um CNPJ correto."},
      {"1122233300018", false, "Preenchimento inválido! Informe um valor composto de 14 dígitos."},
  };
  for (auto& c : cases) {
    testsupport::ScriptedUi ui;
    EXPECT_EQ(CheckCGC(c.texto, ui), c.valido) << c.texto;
    EXPECT_EQ(ui.messages().size(), c.mensagem ? 1u : 0u) << c.texto;
    if (c.mensagem && !ui.messages().empty()) {
      EXPECT_EQ(ui.messages()[0], c.mensagem);
    }
  }
}

TEST(FixedWidthFields, AlignCutAndFill) {
  // (8 - 3) / 2 gives 2 spaces on each side: the odd one is dropped and the result is 7 wide. Text
  // longer than the width comes back uncut.
  EXPECT_EQ(AjustaCenter("abc", 8), "  abc  ");
  EXPECT_EQ(AjustaCenter("abcdefghij", 8), "abcdefghij");
  EXPECT_EQ(AjustaFloat("12,50", 8), "   12,50");
  EXPECT_EQ(AjustaFloat("123456789", 4), "1234");
  EXPECT_EQ(AjustaFloat_zero("123", 6), "000123");
  EXPECT_EQ(AjustaString("abcdef", 4), "abcd");
  EXPECT_EQ(AjustaString("ab", 4), "ab  ");
  // Widths count characters, so accented receipt lines keep their columns.
  EXPECT_EQ(AjustaString("Pão", 5), "Pão  ");
  EXPECT_EQ(AjustaString("Açúcar cristal", 4), "Açúc");
}

TEST(SmallHelpers, DigitsSubstitutionAndChoice) {
  EXPECT_EQ(NumerosDaString("NFe35260112345678000190550010000000011000000010"),
            "35260112345678000190550010000000011000000010");
  // The dots must go first: once the comma has become a dot, removing dots would take the decimal
  // point too.
  EXPECT_EQ(SubsStr(",", ".", SubsStr(".", "", "1.234.567,89")), "1234567.89");
  EXPECT_EQ(Iif<std::string>(true, "S", "N"), "S");
  EXPECT_EQ(Iif(false, 1, 2), 2);
}
