/*
 * Checks how FyxoValidador validates state registrations, with hand-picked numbers and with
 * registrations built by the separate reference rules of ie_referencia.h. Plain cases go through a
 * static call that returns a message, empty for a valid number, and the expected text is built
 * with the state's prefix by a small helper. Cases that need an option drive a validator object:
 * type, state, options and document are set first, then Validar runs, then the message or digit is
 * read. Messages are compared whole, trailing spaces included, so a change of wording in the
 * validator fails here.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "fiscal/vocabulary/fyxo_validador.h"
#include "fiscal/vocabulary/state_table.h"
#include "ie_referencia.h"

namespace fiscal {
namespace {

using testing::gerarIEs;
using testing::posicoesDigitos;
using testing::recalcularIE;

// Takes the registration first and the state second, while recalcularIE, gerarIEs and
// posicoesDigitos take the state first. Both arguments are string_view, so a swapped call would
// still compile.
std::string validarIE(std::string_view ie, std::string_view uf) {
  return FyxoValidador::ValidarIE(ie, uf);
}

// For errors that carry the state prefix: invalida("AC", "Dígito 1 deveria ser 0 ") gives
// "Insc.Estadual inválida para AC Dígito 1 deveria ser 0 ". Errors about the state code or about
// stray characters have no prefix and are compared directly.
std::string invalida(std::string_view uf, std::string_view msg) {
  return "Insc.Estadual inválida para " + std::string(uf) + " " + std::string(msg);
}

// Example registrations the state revenue offices publish with their rules.
struct Exemplo {
  const char* uf;
  const char* ie;
};
// A state with several layouts has several rows: PE with 9 and 14 digits, RN with 9 and 10, RO
// with 9 and 14, SP with and without the leading P. A new row must satisfy the reference as well
// as the validator.
const Exemplo kExemplos[] = {
    {"AC", "0100482300112"},
    {"AL", "240000048"},
    {"AP", "030123459"},
    {"BA", "12345663"},
    {"BA", "100000306"},
    {"CE", "060000015"},
    {"DF", "0730000100109"},
    {"ES", "999999990"},
    {"GO", "109876547"},
    {"MA", "120000385"},
    {"MT", "00130000019"},
    {"PA", "159999995"},
    {"PR", "1234567850"},
    {"PE", "032141840"},
    {"PE", "18100100000049"},
    {"RJ", "99999993"},
    {"RN", "200400401"},
    {"RN", "2000400400"},
    {"RS", "2243658792"},
    {"RO", "101625213"},
    {"RO", "00000000625213"},
    {"RR", "240066281"},
    {"SC", "251040852"},
    {"SE", "271234563"},
    {"TO", "29010227836"},
    // 1+3+0+0+24+14+32+90 = 164, 164 mod 11 = 10 -> 0 (ninth digit);
    // 3+2+0+0+32+14+24+45+0+3+2 = 125, 125 mod 11 = 4 (twelfth digit).
    {"SP", "110042490114"},
    // Rural producer: the eight digits after P weigh like the first digit above.
    {"SP", "P011004243002"},
    // A zero after "062" and weights 1,2,...: digit sums 32 -> 8; then
    // 0+12+22+30+0+56+63+0+20+0+0+16 = 219, 219 mod 11 = 10 -> 1.
    {"MG", "0623079040081"},
};

TEST(InscricaoEstadual, PublishedExamplesAreValid) {
  for (const auto& e : kExemplos) {
    // Checking the reference first shows which side is wrong when a row fails. The random test
    // below relies on the same reference, so an error in it has to surface here.
    EXPECT_EQ(recalcularIE(e.uf, e.ie), e.ie) << e.uf << " " << e.ie << " (reference rule)";
    EXPECT_EQ(validarIE(e.ie, e.uf), "") << e.uf << " " << e.ie;
  }
}

TEST(InscricaoEstadual, EveryStateAcceptsValidNumbersAndRejectsAChangedCheckDigit) {
  // The fixed seed makes a run repeatable, so a failing registration comes back on the next run.
  // The generator is passed by reference and advances, so the forty rounds draw different numbers.
  std::mt19937 rng(20240611);
  for (auto uf : DFeUF) {
    for (int rodada = 0; rodada < 40; ++rodada) {
      const auto ies = gerarIEs(uf, rng);
      // An empty list would skip the inner loop and let the state pass without a single check.
      ASSERT_FALSE(ies.empty()) << uf;
      for (const auto& ie : ies) {
        // Stops the test at the first refused number, because a changed digit in a registration
        // that was already refused would prove nothing.
        ASSERT_EQ(validarIE(ie, uf), "") << uf << " " << ie;
        for (size_t pos : posicoesDigitos(uf, ie)) {
          std::string errada = ie;
          // Adds one modulo ten, so the character stays a digit: 4 becomes 5 and 9 becomes 0. The
          // change is made on a fresh copy, one position at a time, so with two check digits
          // neither can hide an error in the other.
          errada[pos] = static_cast<char>('0' + (errada[pos] - '0' + 1) % 10);
          EXPECT_EQ(validarIE(errada, uf), invalida(uf, "Dígito verificador inválido."))
              << uf << " " << errada;
        }
      }
    }
  }
}

// The exemption word is accepted in either case and with spaces around it. It passes even with an
// empty state, which is an error for a number, so it has to be recognised before the state is
// required.
TEST(InscricaoEstadual, ExemptIsValidForAnyState) {
  EXPECT_EQ(validarIE("ISENTO", "SP"), "");
  EXPECT_EQ(validarIE("isento", "RJ"), "");
  EXPECT_EQ(validarIE(" Isento ", ""), "");
}

TEST(InscricaoEstadual, StateAndCharacterErrorsHaveNoPrefix) {
  EXPECT_EQ(validarIE("110042490114", ""), "Informe a UF no campo Complemento");
  // State codes are matched with their case, unlike the exemption word, and the message repeats
  // the code as it was given.
  EXPECT_EQ(validarIE("110042490114", "sp"), "UF inválido: sp");
  EXPECT_EQ(validarIE("110042490114", "XX"), "UF inválido: XX");
  EXPECT_EQ(validarIE("1100A2490114", "SP"), "Caracteres inválidos na Inscrição Estadual");
  EXPECT_EQ(validarIE("X10042490114", "SP"), "Caracteres inválidos na Inscrição Estadual");
}

TEST(InscricaoEstadual, LengthAndPatternMessages) {
  // AC also has a nine-digit layout, used in the next two checks. A length that fits neither
  // layout is reported against thirteen.
  EXPECT_EQ(validarIE("0100482300", "AC"),
            invalida("AC",
                     "Tamanho inválido: Esperado 13 caracteres, mas foram digitados "
                     "somente 10 caracteres."));
  // The message counts positions from 1 at the left: here the second character is 2 where the
  // layout wants 1. The layout is reported before the check digit is considered.
  EXPECT_EQ(validarIE("021234567", "AC"), invalida("AC", "Dígito 2 deveria ser 1 "));
  EXPECT_EQ(validarIE("110000001", "AC"), invalida("AC", "Dígito 1 deveria ser 0 "));
  // EX is a known code, so it does not give "UF inválido" as XX does, but it has no layout and the
  // expected length is 0.
  EXPECT_EQ(validarIE("123456789", "EX"),
            invalida("EX",
                     "Tamanho inválido: Esperado 0 caracteres, mas foram digitados "
                     "somente 9 caracteres."));
  EXPECT_EQ(validarIE("0930000100109", "DF"), invalida("DF", "Dígito 2 deveria ser 7,8 "));
  // The leading P passes the character check, where an X did not, and is then refused by SC's
  // layout, which wants a digit there. Ranges are written "0-9" and lists "7,8".
  EXPECT_EQ(validarIE("P11004249", "SC"), invalida("SC", "Dígito 1 deveria ser 0-9 "));
  EXPECT_EQ(validarIE("18000100000049", "PE"), invalida("PE", "Dígito 3 deveria ser 1-9 "));
}

TEST(InscricaoEstadual, ShowsTheComputedDigitWhenAsked) {
  FyxoValidador v;
  v.setTipoDocto(docInscEst);
  v.setComplemento("SP");
  v.setExibeDigitoCorreto(true);
  v.setDocumento("110042490115");
  EXPECT_FALSE(v.Validar());
  // The ninth digit, 0, is right, so the failure comes from the twelfth: 125 mod 11 = 4 against
  // the 5 given. With the option set, the digit follows "..." in place of the full stop.
  EXPECT_EQ(v.MsgErro(), invalida("SP", "Dígito verificador inválido... Calculado: 4"));
  EXPECT_EQ(v.DigitoCalculado(), "4");
  v.setDocumento("110042490114");
  EXPECT_TRUE(v.Validar());
  EXPECT_EQ(v.DigitoCalculado(), "4");  // the last pass's digit
}

TEST(InscricaoEstadual, ShortRegistrationsArePaddedWhereTheStateSaysSo) {
  // BA: eight digits are padded to nine; the series digit is then the second.
  EXPECT_EQ(validarIE("12345663", "BA"), "");
  // MT: nine digits are padded to eleven.
  EXPECT_EQ(validarIE("130000019", "MT"), "");
  // SC pads only when asked.
  EXPECT_EQ(validarIE("1040852", "SC"),
            invalida("SC",
                     "Tamanho inválido: Esperado 9 caracteres, mas foram digitados "
                     "somente 7 caracteres."));
  FyxoValidador v;
  v.setTipoDocto(docInscEst);
  v.setComplemento("SC");
  v.setAjustarTamanho(true);
  // The registration starts with "00". Cutting those two characters leaves seven digits, which
  // padding with zeros on the left turns back into the same number.
  v.setDocumento(recalcularIE("SC", "001040850").substr(2));
  EXPECT_TRUE(v.Validar()) << v.MsgErro();
  EXPECT_EQ(v.DoctoValidado().size(), 9u);
}

TEST(InscricaoEstadual, GoiasPrefixMustBe10Or11Or20To29) {
  // 15 + 6 digits with a correct check digit: the prefix message remains.
  const std::string comDigitoCerto = recalcularIE("GO", "150000000");
  // recalcularIE returns "" for a layout it does not know, and the index 8 used below would then
  // be out of range.
  ASSERT_EQ(comDigitoCerto.size(), 9u);
  EXPECT_EQ(validarIE(comDigitoCerto, "GO"),
            invalida("GO", "Prefixo IE Inválido 10 ou 11 / 20 a 29"));
  // With both the prefix and the check digit wrong, the check digit is the error reported, so it
  // must be tested before the prefix.
  std::string comDigitoErrado = comDigitoCerto;
  comDigitoErrado[8] = static_cast<char>('0' + (comDigitoErrado[8] - '0' + 1) % 10);
  EXPECT_EQ(validarIE(comDigitoErrado, "GO"), invalida("GO", "Dígito verificador inválido."));
}

TEST(InscricaoEstadual, GoiasRangeWritesRemainderOneAsOne) {
  // Inside 10.103.105 .. 10.119.997 a remainder of 1 gives 1, elsewhere 0. Search bodies whose
  // remainder is 1 on both sides of the range.
  int dentro = 0, fora = 0;
  // Both series step by 7. The first stays inside the range up to n = 1428, which gives 10119996.
  // The second starts at 10200000, where 9 + 14 = 23 leaves remainder 1, so n = 0 already counts
  // as a case outside.
  for (int n = 0; n < 2000 && (dentro < 3 || fora < 3); ++n) {
    const std::string corpo = std::to_string(10110000 + n * 7);
    const std::string ie = recalcularIE("GO", corpo + "0");
    const std::string foraDaFaixa = recalcularIE("GO", std::to_string(10200000 + n * 7) + "0");
    // The sum is worked out here, so that finding the remainder 1 cases depends on neither the
    // reference nor the validator.
    int s = 0;
    const int pesos[] = {9, 8, 7, 6, 5, 4, 3, 2};
    for (int i = 0; i < 8; ++i) s += (corpo[i] - '0') * pesos[i];
    if (s % 11 == 1) {
      EXPECT_EQ(ie.back(), '1') << ie;
      EXPECT_EQ(validarIE(ie, "GO"), "") << ie;
      ++dentro;
    }
    int s2 = 0;
    for (int i = 0; i < 8; ++i) s2 += (foraDaFaixa[i] - '0') * pesos[i];
    if (s2 % 11 == 1) {
      EXPECT_EQ(foraDaFaixa.back(), '0') << foraDaFaixa;
      EXPECT_EQ(validarIE(foraDaFaixa, "GO"), "") << foraDaFaixa;
      ++fora;
    }
  }
  // The checks in the loop run just for remainder 1, so without these counts the test could pass
  // having compared nothing.
  EXPECT_GE(dentro, 3);
  EXPECT_GE(fora, 3);
}

TEST(InscricaoEstadual, AmapaRangesChangeTheConstants) {
  // 03.017.001..03.019.022 add 9 to the sum and write 11 as 1; later ones add nothing.
  for (const char* corpo :
       {"03000100", "03017500", "03018888", "03019022", "03019023", "03025000", "03099999"}) {
    // The bodies 03019022 and 03019023 stand on the two sides of the upper bound, and 03000100
    // lies below the lower one.
    const std::string ie = recalcularIE("AP", std::string(corpo) + "0");
    EXPECT_EQ(validarIE(ie, "AP"), "") << ie;
  }
}

TEST(InscricaoEstadual, NoStateAcceptsARegistrationOfZerosOnly) {
  // A zero sum fits most states' check digits, but no state issues such a number. Every state,
  // at every length it issues; where the layout already wants another digit, that is the message.
  const std::string dv = "Dígito verificador inválido.";
  const struct {
    const char* uf;
    const char* ie;
    std::string msg;
  } casos[] = {
      {"AC", "000000000", "Dígito 2 deveria ser 1 "},
      {"AC", "0000000000000", "Dígito 2 deveria ser 1 "},
      {"AL", "000000000", "Dígito 1 deveria ser 2 "},
      {"AP", "000000000", "Dígito 2 deveria ser 3 "},
      {"AM", "000000000", dv},
      {"BA", "000000000", dv},
      {"BA", "0", dv},  // padded to nine
      {"CE", "000000000", dv},
      {"DF", "0000000000000", "Dígito 2 deveria ser 7,8 "},
      {"ES", "000000000", dv},
      {"GO", "000000000", "Dígito 1 deveria ser 1,2 "},
      {"MA", "000000000", "Dígito 1 deveria ser 1 "},
      {"MT", "00000000000", dv},
      {"MT", "000000000", dv},  // padded to eleven
      {"MS", "000000000", "Dígito 1 deveria ser 2 "},
      {"MG", "0000000000000", dv},
      {"PA", "000000000", "Dígito 1 deveria ser 1 "},
      {"PB", "000000000", "Dígito 1 deveria ser 1 "},
      {"PR", "0000000000", dv},
      {"PE", "00000000000000", "Dígito 1 deveria ser 1 "},
      {"PE", "000000000", dv},
      {"PI", "000000000", "Dígito 1 deveria ser 1 "},
      {"RJ", "00000000", "Dígito 1 deveria ser 1,7,8,9 "},
      {"RN", "000000000", "Dígito 1 deveria ser 2 "},
      {"RN", "0000000000", "Dígito 1 deveria ser 2 "},
      {"RS", "0000000000", dv},
      {"RO", "000000000", "Dígito 1 deveria ser 1-9 "},
      {"RO", "00000000000000", dv},  // a zero sum gives 1 there
      {"RR", "000000000", "Dígito 1 deveria ser 2 "},
      {"SC", "000000000", dv},
      {"SP", "000000000000", dv},
      {"SP", "P000000000000", dv},
      {"SE", "000000000", dv},
      {"TO", "00000000000", "Dígito 1 deveria ser 2 "},
      {"TO", "000000000", dv},
  };
  std::set<std::string_view> vistos;
  for (const auto& c : casos) {
    EXPECT_EQ(validarIE(c.ie, c.uf), invalida(c.uf, c.msg)) << c.uf << " " << c.ie;
    vistos.insert(c.uf);
  }
  // Compares the states covered above with the validator's own list, so a state added to DFeUF
  // without a row here fails the test.
  EXPECT_EQ(vistos, std::set<std::string_view>(DFeUF.begin(), DFeUF.end()));

  // Padded when asked, and the computed digit (which the zeros do fit) is not offered.
  FyxoValidador v;
  v.setTipoDocto(docInscEst);
  v.setComplemento("SC");
  v.setAjustarTamanho(true);
  v.setExibeDigitoCorreto(true);
  v.setDocumento("0");
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.MsgErro(), invalida("SC", dv));
  // A zero inside a real number is no concern.
  EXPECT_EQ(validarIE("000000019", "SC"), "");
}

}  // namespace
}  // namespace fiscal
