// The cheque CMC-7 band: checks, fields by bank, face digits, building, and the error texts.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "fiscal/printing/posprinter/fyxo_cmc7.h"

namespace {

using namespace fiscal::printing;

// Bank 341, branch 1234, clearing house 018, cheque 000123, type 5, account field 0000123456.
const std::string kItau = "<34112341<0180001235>200001234566:";

// The lambda must raise std::runtime_error for its text to come back; an exception of another type
// passes through and fails the calling test. A call that raises nothing gives "sem erro", which
// matches none of the expected messages.
template <typename F>
std::string erro(F f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "sem erro";
}

// The outer blanks are trimmed before the length check. The check digits cross the blocks: the
// last digit of block 1 covers block 2, the first of block 3 covers bank and branch, and the last
// covers the ten account digits.
TEST(FyxoCMC7, ABandIsTakenApart) {
  FyxoCMC7 c;
  c.SetCMC7(" " + kItau + " ");
  EXPECT_EQ(c.CMC7(), kItau);
  EXPECT_EQ(c.CMC7Bloco1(), "34112341");
  EXPECT_EQ(c.CMC7Bloco2(), "0180001235");
  EXPECT_EQ(c.CMC7Bloco3(), "200001234566");
  EXPECT_EQ(c.Banco(), "341");
  EXPECT_EQ(c.Agencia(), "1234");
  EXPECT_EQ(c.DvCCT(), '1');
  EXPECT_EQ(c.Comp(), "018");
  EXPECT_EQ(c.Numero(), "000123");
  EXPECT_EQ(c.Tipificacao(), '5');
  EXPECT_EQ(c.DvBcoAg(), '2');
  EXPECT_EQ(c.Conta(), "123456");  // bank 341: the last 6 digits
  EXPECT_EQ(c.DvCMC7(), '6');
  EXPECT_EQ(c.C1(), 3);
  EXPECT_EQ(c.C2(), 0);
  EXPECT_EQ(c.C3(), 6);
}

// Each band carries valid check digits, so only the bank decides how many account digits remain.
// For bank 237 the field 0001234567 becomes 1234567.
TEST(FyxoCMC7, TheAccountNumberDependsOnTheBank) {
  struct Caso {
    std::string banda, conta;
    int c1, c2, c3;
  };
  for (const auto& k : std::vector<Caso>{
           {"<10400010<0016543217>812345678903:", "1234567890", 1, 0, 9},  // 104: all 10
           {"<23723456<0180009875>500012345674:", "1234567", 1, 9, 3},     // 237: the last 7
           {"<00143217<0180000426>400123456782:", "12345678", 1, 9, 6},    // 001: the last 8
       }) {
    SCOPED_TRACE(k.banda);
    FyxoCMC7 c;
    c.SetCMC7(k.banda);
    EXPECT_EQ(c.Conta(), k.conta);
    EXPECT_EQ(c.C1(), k.c1);
    EXPECT_EQ(c.C2(), k.c2);
    EXPECT_EQ(c.C3(), k.c3);
  }
}

// The separators sit at indexes 0, 9, 20 and 33, around blocks of 8, 10 and 12 digits. The stored
// band keeps them as given.
TEST(FyxoCMC7, TheAlternativeSeparatorsAreAccepted) {
  std::string alt = kItau;
  alt[0] = '=';
  alt[9] = '=';
  alt[20] = '^';
  alt[33] = '/';
  FyxoCMC7 c;
  c.SetCMC7(alt);
  EXPECT_EQ(c.Banco(), "341");
  EXPECT_EQ(c.CMC7(), alt);
}

TEST(FyxoCMC7, BadBandsRaiseAndLeaveEveryFieldClear) {
  std::string letra = kItau, interrogacao = kItau, digito = kItau;
  // Indexes count from 0 but the messages count from 1, so index 4 is reported as position 5.
  letra[4] = 'A';
  interrogacao[9] = '?';
  // Index 8 holds the check digit of block 2, which should be 1. The band keeps its shape, so only
  // the check digit test can refuse it.
  digito[8] = '7';
  struct Caso {
    std::string banda, mensagem;
  };
  for (const auto& k : std::vector<Caso>{
           {kItau.substr(0, 33), "Banda CMC7 deve ter 34 caracteres"},
           {kItau + "0", "Banda CMC7 deve ter 34 caracteres"},
           {letra, "Caracter da posição 5 da Banda deve ser numérico"},
           {interrogacao, "Caracter da posição 10 da Banda deve ser < ou ="},
           {digito, "CMC7 Inválido"},
       }) {
    SCOPED_TRACE(k.banda);
    FyxoCMC7 c;
    // A good band goes in first, so the checks below prove that the failed call removes old
    // values. C1 was 3 before, so its 0 shows a real reset.
    c.SetCMC7(kItau);
    EXPECT_EQ(erro([&] { c.SetCMC7(k.banda); }), k.mensagem);
    EXPECT_EQ(c.CMC7(), "");
    EXPECT_EQ(c.Banco(), "");
    EXPECT_EQ(c.DvCCT(), ' ');
    EXPECT_EQ(c.C1(), 0);
  }
}

TEST(FyxoCMC7, ABlankBandClearsEverything) {
  FyxoCMC7 c;
  c.SetCMC7(kItau);
  // Blanks alone trim to an empty band, which clears without raising, unlike other wrong lengths.
  c.SetCMC7("   ");
  EXPECT_EQ(c.CMC7(), "");
  EXPECT_EQ(c.Conta(), "");
  EXPECT_EQ(c.C3(), 0);
}

TEST(FyxoCMC7, BuildingFromFields) {
  FyxoCMC7 c;
  // The arguments are bank, branch, account, cheque, clearing house and type. Short numbers get
  // zeros on the left, as 123 becomes 000123, and the three check digits are calculated.
  c.MontaCMC7("341", " 1234 ", "123456", "123", "18", "5");
  EXPECT_EQ(c.CMC7(), kItau);
  EXPECT_EQ(erro([&] { c.MontaCMC7("341", "1234", "123456", "123", "18", "4"); }),
            "Campo Tipificação deve estar na faixa 5..9");
  EXPECT_EQ(erro([&] { c.MontaCMC7("341", "1234", "123456", "123", "18", "x"); }),
            "Campo Tipificação deve estar na faixa 5..9");
  // "05" passes the range check as 5 but keeps both characters, so the band grows to 35 and the
  // length check refuses it.
  EXPECT_EQ(erro([&] { c.MontaCMC7("341", "1234", "123456", "123", "18", "05"); }),
            "Banda CMC7 deve ter 34 caracteres");
  // A longer field keeps its first characters.
  c.MontaCMC7("3419", "1234", "123456", "123", "018", "5");
  EXPECT_EQ(c.Banco(), "341");
}

TEST(FyxoCMC7, BuildingFromBlocksPadsThem) {
  FyxoCMC7 c;
  // Fields are read by position, so the zeros lost from the left of a block must return before it
  // is split.
  c.MontaCMC7("143217", "180000426", "400123456782");
  EXPECT_EQ(c.CMC7Bloco1(), "00143217");
  EXPECT_EQ(c.CMC7Bloco2(), "0180000426");
  EXPECT_EQ(c.CMC7Bloco3(), "400123456782");
}

TEST(FyxoCMC7, CheckDigitsAndFaceDigits) {
  // Weights 1 and 2 alternate from the left and products above 9 have their digits added:
  // 2+8+1+4+3+1 is 19, and 1 more reaches a multiple of ten.
  EXPECT_EQ(CalcDigitoCMC7("0180001235", 1, 2), '1');
  EXPECT_EQ(CalcDigitoCMC7("3411234", 2, 1), '2');
  EXPECT_EQ(CalcDigitoCMC7("7", 2, 1), '5');      // 14 counts as 5
  EXPECT_EQ(CalcDigitoCMC7("1-2", 1, 2), '7');    // the dash adds nothing, but takes its position
  EXPECT_EQ(CalcDigitoCMC7("", 1, 2), '0');
  EXPECT_TRUE(ValidaCMC7(kItau));
  EXPECT_TRUE(ValidaCMC7(kItau.substr(1)));  // only the digits count
  // Dropping the first two characters also loses a digit, leaving 29 of the 30 needed.
  EXPECT_FALSE(ValidaCMC7(kItau.substr(2)));
  // The value agrees with modulo 11 and weights 2 to 9 repeating from the right: the sum is 162,
  // the remainder 8, and 11 - 8 gives 3.
  EXPECT_EQ(CalculaC1("0183411234"), 3);
  EXPECT_EQ(CalculaC2("123456"), 0);
  EXPECT_EQ(CalculaC3("123"), 6);
  // C1 needs its full ten digits, and nine are refused. C2 and C3 accept shorter input but refuse
  // 11 and 7 digits.
  EXPECT_EQ(erro([] { CalculaC1("018341123"); }), "Parâmetros inválidos para o cálculo do C1.");
  EXPECT_EQ(erro([] { CalculaC2("12345678901"); }), "Parâmetros inválidos para o cálculo do C2.");
  EXPECT_EQ(erro([] { CalculaC3("1234567"); }), "Parâmetros inválidos para o cálculo do C3.");
}

}  // namespace
