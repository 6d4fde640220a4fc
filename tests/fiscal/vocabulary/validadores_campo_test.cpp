#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "fiscal/vocabulary/fyxo_calc_digito.h"
#include "fiscal/vocabulary/validadores_campo.h"

namespace fiscal {
namespace {

TEST(ValidadoresCampo, StateCodesAndAbbreviations) {
  for (int c : {12, 27, 16, 13, 29, 23, 53, 32, 52, 21, 51, 50, 31, 15, 25, 41, 26, 22, 33, 24, 43,
                11, 14, 42, 35, 28, 17, 90, 91})
    EXPECT_TRUE(ValidarCodigoUF(c)) << c;
  for (int c : {0, 10, 18, 34, 92, 99, -35}) EXPECT_FALSE(ValidarCodigoUF(c)) << c;

  EXPECT_TRUE(ValidarUF("SP"));
  EXPECT_TRUE(ValidarUF("EX"));
  EXPECT_TRUE(ValidarUF("TO"));
  for (const char* uf : {"sp", "", "XX", "S", "SPX", "AC.AL", "."}) EXPECT_FALSE(ValidarUF(uf)) << uf;
}

// Every municipality code of the statistics office's list passes, whatever its state.
TEST(ValidadoresCampo, EveryPublishedMunicipalityCodeIsValid) {
  std::ifstream in(std::string(VONDREL_SOURCE_ROOT) + "/tests/fixtures/vocabulary/municipios-ibge.tsv");
  ASSERT_TRUE(in);
  std::string linha;
  std::getline(in, linha);  // header
  int lidos = 0;
  while (std::getline(in, linha)) {
    const int codigo = std::stoi(linha.substr(0, linha.find('\t')));
    EXPECT_TRUE(ValidarMunicipio(codigo)) << codigo;
    ++lidos;
  }
  EXPECT_EQ(lidos, 5570);
}

TEST(ValidadoresCampo, MunicipalityCodeRules) {
  struct Caso {
    int codigo;
    bool valido;
  };
  const Caso casos[] = {
      {9999999, true},   // abroad
      {3550308, true},   // São Paulo
      {3550307, false},  // wrong check digit
      {355030, false},   // six digits
      {1000001, false},  // state 10 does not exist
      {3500001, false},  // digits 3-6 are 0000 though the check digit fits
      {2201919, true},   // listed: check digit does not fit
      {2201918, false},  // shares 220191 with a listed code
      {2201911, false},
      {5203962, true},
      {5203960, false},
      {0, false},
      {-3550308, false},
  };
  for (const auto& c : casos) EXPECT_EQ(ValidarMunicipio(c.codigo), c.valido) << c.codigo;
}

TEST(ValidadoresCampo, CountryCodes) {
  EXPECT_EQ(ValidarCodigoPais(1058), 1);   // Brazil
  EXPECT_EQ(ValidarCodigoPais(132), 1);    // 0132, written without its zero
  EXPECT_EQ(ValidarCodigoPais(8958), 1);   // last of the list
  // The first of the list and others along it.
  for (int listado : {9946, 2291, 7889, 5118, 1508, 9903, 699, 5517, 6653})
    EXPECT_EQ(ValidarCodigoPais(listado), 1) << listado;
  // 1236: 1x4 + 2x3 + 3x2 = 16, 16 mod 11 = 5, 11 - 5 = 6.
  EXPECT_EQ(ValidarCodigoPais(1236), 0);
  EXPECT_EQ(ValidarCodigoPais(1235), -1);
  // 0000: remainder 0 with a fourth digit 0.
  EXPECT_EQ(ValidarCodigoPais(0), 0);
  EXPECT_EQ(ValidarCodigoPais(51058), 1);  // a longer number keeps its last four digits
}

TEST(ValidadoresCampo, YearMonthNumbersModelAndServiceList) {
  EXPECT_TRUE(ValidarAAMM("2412"));
  EXPECT_TRUE(ValidarAAMM("0001"));
  for (const char* t : {"2413", "2400", "241", "24A2", "24125", ""}) EXPECT_FALSE(ValidarAAMM(t)) << t;

  EXPECT_TRUE(ValidarNumeros("0123"));
  EXPECT_FALSE(ValidarNumeros(""));
  EXPECT_FALSE(ValidarNumeros("12 3"));

  EXPECT_TRUE(ValidarMod(1, 3.10));
  EXPECT_FALSE(ValidarMod(2, 3.10));
  EXPECT_TRUE(ValidarMod(2, 4.0));
  EXPECT_FALSE(ValidarMod(3, 4.0));

  EXPECT_TRUE(ValidarCListServ(101));
  EXPECT_TRUE(ValidarCListServ(1401));
  EXPECT_TRUE(ValidarCListServ(4001));
  for (int item : {108, 201, 423, 713, 716, 1010, 1217, 1302, 1518, 1724, 2504, 3901})
    EXPECT_TRUE(ValidarCListServ(item)) << item;
  for (int ausente : {109, 202, 301, 424, 1218, 1301, 1707, 4002, 0})
    EXPECT_FALSE(ValidarCListServ(ausente)) << ausente;
  EXPECT_FALSE(ValidarCListServ(714));
  EXPECT_FALSE(ValidarCListServ(715));
  EXPECT_FALSE(ValidarCListServ(301));
}

TEST(ValidadoresCampo, ExportRegistrationAndDrawbackFollowTheCurrentYear) {
  const platform::FixedClock em2024(platform::DateTime(2024, 6, 1));
  EXPECT_TRUE(ValidaRE("", em2024));
  EXPECT_TRUE(ValidaRE("000000000000", em2024));
  EXPECT_TRUE(ValidaRE("230000000001", em2024));
  EXPECT_TRUE(ValidaRE("250000000999", em2024));
  EXPECT_FALSE(ValidaRE("210000000001", em2024));  // three years old
  EXPECT_FALSE(ValidaRE("240000000000", em2024));  // sequence 000
  EXPECT_FALSE(ValidaRE("24000000001", em2024));
  EXPECT_FALSE(ValidaRE("24000000001A", em2024));

  // Nine digits: year 22..26, the ninth the modulo-11 digit of the first eight.
  const std::string base = "22123456";
  const std::string ato = base + Modulo11(base, 2, 9);
  EXPECT_TRUE(ValidaDrawback(ato, em2024));
  EXPECT_TRUE(ValidaDrawback("99" + ato, em2024));  // eleven digits: the last nine count
  EXPECT_TRUE(ValidaDrawback(ato.substr(0, 4) + "." + ato.substr(4), em2024));
  std::string errado = ato;
  errado[8] = static_cast<char>('0' + (ato[8] - '0' + 1) % 10);
  EXPECT_FALSE(ValidaDrawback(errado, em2024));
  const std::string velho = "21123456" + Modulo11("21123456", 2, 9);
  EXPECT_FALSE(ValidaDrawback(velho, em2024));
  EXPECT_FALSE(ValidaDrawback(ato.substr(1), em2024));
}

TEST(ValidadoresCampo, RecopiNveAndSuframa) {
  const std::string corpo = "201309091234567890";
  const std::string d19 = Modulo11(corpo, 1, 18);
  const std::string d20 = Modulo11(corpo + d19, 1, 19);
  EXPECT_TRUE(ValidaRECOPI(corpo + d19 + d20));
  EXPECT_FALSE(ValidaRECOPI(corpo + d19 + std::to_string((d20[0] - '0' + 1) % 10)));
  EXPECT_FALSE(ValidaRECOPI(corpo + d19));

  EXPECT_TRUE(ValidaNVE("AA0001"));
  EXPECT_TRUE(ValidaNVE("zb9999"));
  EXPECT_FALSE(ValidaNVE("A00001"));
  EXPECT_FALSE(ValidaNVE("AA001"));
  EXPECT_FALSE(ValidaNVE("AA00011"));

  // 10010000: 1x9 + 1x6 = 15 -> 11 - 4 = 7.
  EXPECT_TRUE(ValidarISUF("100100007"));
  EXPECT_FALSE(ValidarISUF("100100008"));
  EXPECT_FALSE(ValidarISUF("10010000"));
  EXPECT_FALSE(ValidarISUF("1001.00007"));  // punctuation among the first nine is not a digit
  // 99999999: 9 x 44 = 396, 396 mod 11 = 0, 11 - 0 = 11 -> 0.
  EXPECT_TRUE(ValidarISUF("999999990"));
}

TEST(ValidadoresCampo, DocumentChecksAnswerWhatTheValidatorSays) {
  EXPECT_TRUE(ValidarCNPJ("11.222.333/0001-81"));
  EXPECT_FALSE(ValidarCNPJ("11.222.333/0001-82"));
  EXPECT_TRUE(ValidarCPF("529.982.247-25"));
  EXPECT_FALSE(ValidarCPF("529.982.247-26"));
  EXPECT_TRUE(ValidarCNPJouCPF("52998224725"));
  EXPECT_TRUE(ValidarCNPJouCPF("11222333000181"));
  EXPECT_FALSE(ValidarCNPJouCPF("11222333000182"));
  EXPECT_TRUE(ValidarIE("110.042.490.114", "SP"));
  EXPECT_FALSE(ValidarIE("110042490115", "SP"));
  EXPECT_TRUE(ValidarGTIN("7891000315507"));
  EXPECT_FALSE(ValidarGTIN("7891000315508"));
  EXPECT_TRUE(ValidarPrefixoGTIN("7891000315507"));
}

// The structure of an NCM: 8 digits, a chapter from 01 to 97 but the reserved 77, never all zeros.
TEST(ValidadoresCampo, AnNcmExistsOnlyWithEightDigitsOfAnExistingChapter) {
  const struct {
    const char* ncm;
    bool inexistente;
  } casos[] = {
      {"01012100", false}, {"22030000", false}, {"76169900", false}, {"78060000", false},
      {"97011000", false}, {"00000000", true},  {"00123456", true},  {"77081000", true},
      {"98010000", true},  {"99999999", true},  {"9608100", true},   {"960810000", true},
      {"9608.100", true},  {"9608100A", true},  {" 9608100", true},  {"", true},
  };
  for (const auto& c : casos) EXPECT_EQ(NCMInexistente(c.ncm), c.inexistente) << c.ncm;
}

}  // namespace
}  // namespace fiscal
