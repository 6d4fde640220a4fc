// Column text for receipt printers: wrapping, spreading and padding count characters, not bytes.

#include <gtest/gtest.h>

#include <string>

#include "platform/text_columns.h"

namespace {

using namespace platform;

// Wrapping replaces the blank at the break with CR LF, so no line ends in a blank. "ação ação"
// fits a width of 9 although it takes 13 bytes in UTF-8. An overlong word starts on a fresh line
// instead of filling up the one before, and a width of 0 returns the text unwrapped.
TEST(TextColumns, QuebraLinhasBreaksAtBlanksWithinTheWidth) {
  struct Caso {
    std::string texto;
    int n;
    std::string esperado;
  };
  const Caso casos[] = {
      {"Documento Auxiliar da Nota Fiscal", 15, "Documento\r\nAuxiliar da\r\nNota Fiscal"},
      {"curto", 15, "curto"},
      {"", 10, ""},
      {"ação ação ação", 9, "ação ação\r\nação"},  // accented letters count once
      {"abcdefghij", 4, "abcd\r\nefgh\r\nij"},    // a word longer than the line is cut
      {"ab cdefghij", 4, "ab\r\ncdef\r\nghij"},
      {"linha um\r\nlinha dois", 20, "linha um\r\nlinha dois"},  // breaks already there stay
      {"um dois", 0, "um dois"},
  };
  for (const auto& c : casos) EXPECT_EQ(QuebraLinhas(c.texto, c.n), c.esperado) << c.texto << " / " << c.n;
}

TEST(TextColumns, AVeryLongWordIsCutIntoWholeLines) {
  const std::string palavra(100000, 'x');
  const std::string t = QuebraLinhas(palavra + " fim", 48);
  size_t linhas = 1;
  // Searching resumes two characters on, past the CR LF just counted; from p itself the loop would
  // find the same break forever.
  for (size_t p = t.find("\r\n"); p != std::string::npos; p = t.find("\r\n", p + 2)) ++linhas;
  // 100000 / 48 gives 2083 full lines with 16 characters over, and " fim" still fits after those
  // 16, hence 2084 lines.
  EXPECT_EQ(linhas, 100000u / 48 + 1);
  EXPECT_TRUE(t.ends_with(std::string(100000 % 48, 'x') + " fim"));
}

TEST(TextColumns, PadSpaceSpreadsThePartsOverTheWidth) {
  struct Caso {
    std::string texto;
    int n;
    char fill;
    std::string esperado;
  };
  const Caso casos[] = {
      {"Troco R$|5,00", 20, ' ', "Troco R$        5,00"},
      {"a|b|c", 8, ' ', "a   b  c"},  // the first separator takes the odd blank
      {"sem separador", 16, ' ', "sem separador   "},
      {"sem separador", 5, ' ', "sem s"},
      {"Descrição muito longa|123,45", 16, ' ', "Descrição 123,45"},  // the first part gives way
      {"Crédito|1,00", 12, '.', "Crédito.1,00"},
      {"x|y", 0, ' ', ""},
  };
  for (const auto& c : casos) EXPECT_EQ(PadSpace(c.texto, c.n, '|', c.fill), c.esperado) << c.texto;
}

TEST(TextColumns, PaddingCentringAndCutting) {
  EXPECT_EQ(PadRight("Evento:", 11), "Evento:    ");
  EXPECT_EQ(PadRight("Descrição:", 11), "Descrição: ");
  EXPECT_EQ(PadRight("longo demais", 5), "longo");
  EXPECT_EQ(PadLeft("-1,00", 8), "   -1,00");
  EXPECT_EQ(PadLeft("ação", 2), "aç");
  // Ten characters in a width of 15 leave five to fill: two go left and three right, so the odd
  // one lands on the right.
  EXPECT_EQ(PadCenter(" Pendente ", 15, '='), "== Pendente ===");
  EXPECT_EQ(PadCenter("ab", 2, '='), "ab");
}

}  // namespace
