/*
 * Pins the printed form of document numbers, telephones, plates and postal codes, typed with or
 * without punctuation. Short numbers are padded with zeros on the left, but what happens to
 * surplus digits differs: the plain numeric mask keeps the last ones, while the CPF, cheque and
 * postal code formatters keep the first. State registrations choose their mask by state and by
 * length. The validator reaches the same results from the document type alone.
 */
#include "fiscal/vocabulary/formatadores.h"

#include <gtest/gtest.h>

#include "fiscal/vocabulary/fyxo_validador.h"

namespace fiscal {
namespace {

// Each asterisk takes one digit, counted from the right. "123" becomes 0123 and so "01-23", while
// "123456" loses its first two digits and gives "34-56". Outer spaces are dropped.
TEST(Formatadores, NumericMask) {
  EXPECT_EQ(FormatarMascaraNumerica("123", "**-**"), "01-23");
  EXPECT_EQ(FormatarMascaraNumerica("123456", "**-**"), "34-56");
  EXPECT_EQ(FormatarMascaraNumerica(" 12 ", "(**)"), "(12)");
  EXPECT_EQ(FormatarMascaraNumerica("", "**"), "00");
}

TEST(Formatadores, Telephone) {
  const struct {
    const char* fone;
    const char* ddd;
    const char* esperado;
  } casos[] = {
      {"(11) 98765-4321", "", "(11)98765-4321"},
      {"(11) 98765-4321", "21", "(11)98765-4321"},
      {"98765-4321", "11", "(11)98765-4321"},
      {"98765-4321", "", "98765-4321"},
      {"3333-4444", "", "3333-4444"},
      {"3333-4444", "19", "(19)3333-4444"},
      {"0800 123 4567", "", "0800-123-4567"},
      {"011 3333-4444", "", "(11)3333-4444"},
      {"55 11 3333-4444", "", "+55(11)3333-4444"},
      {"+55 11 98765-4321", "", "+55(11)98765-4321"},
      {"55 011 98765-4321", "", "+55(11)98765-4321"},  // the trunk zero after the country goes
      {"", "11", ""},
      {"0000", "11", ""},
      {"abc", "", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(FormatarFone(c.fone, c.ddd), c.esperado) << c.fone;
}

TEST(Formatadores, PeopleAndCompanyNumbers) {
  EXPECT_EQ(FormatarCPF("1234567890"), "012.345.678-90");
  EXPECT_EQ(FormatarCPF("529.982.247-25"), "529.982.247-25");
  // Surplus digits are cut at the end here, unlike in the plain mask.
  EXPECT_EQ(FormatarCPF("5299822472599"), "529.982.247-25");  // first eleven kept
  EXPECT_EQ(FormatarCNPJ("11222333000181"), "11.222.333/0001-81");
  EXPECT_EQ(FormatarCNPJ("1222333000181"), "01.222.333/0001-81");
  // The letters of an alphanumeric CNPJ must survive the removal of punctuation.
  EXPECT_EQ(FormatarCNPJ("12ABC34501DE35"), "12.ABC.345/01DE-35");
  EXPECT_EQ(FormatarCAEPF("00000000001094"), "000.000.000/010-94");
  EXPECT_EQ(FormatarCAEPF("1094"), "000.000.000/010-94");
  EXPECT_EQ(FormatarCNPJouCPF("12.ABC.345/01DE-35"), "12.ABC.345/01DE-35");
  EXPECT_EQ(FormatarCNPJouCPF("52998224725"), "529.982.247-25");
  // Ten digits are taken for a CPF that lost its leading zero.
  EXPECT_EQ(FormatarCNPJouCPF("1234567890"), "012.345.678-90");
  // Empty input, or input with nothing but punctuation, gives an empty text and not a mask full of
  // zeros.
  EXPECT_EQ(FormatarCNPJouCPF(""), "");
  EXPECT_EQ(FormatarCNPJouCPF("./-"), "");
}

TEST(Formatadores, PlateChequePisSuframa) {
  EXPECT_EQ(FormatarPlaca("abc1d23"), "ABC-1D23");
  EXPECT_EQ(FormatarPlaca(" abc1234 "), "ABC-1234");
  // The dash goes after the first three characters even when fewer were typed.
  EXPECT_EQ(FormatarPlaca("ab"), "AB-");
  EXPECT_EQ(FormatarCheque("1234560"), "123456-0");
  // 12345 is padded to 0012345 and the last digit is split off. With nine digits the first seven
  // are used, giving "123456-7".
  EXPECT_EQ(FormatarCheque("12345"), "001234-5");
  EXPECT_EQ(FormatarCheque("123456789"), "123456-7");
  EXPECT_EQ(FormatarPIS("12056418373"), "12.05641.837.3");
  EXPECT_EQ(FormatarPIS("2056418373"), "02.05641.837.3");
  EXPECT_EQ(FormatarSUFRAMA(" 100100007 "), " 100100007 ");
}

TEST(Formatadores, PostalCode) {
  // Up to five digits are read as the first part: 1310 becomes 01310 and 000 is appended. With
  // more digits the whole number is padded to eight, so 1234567 gives "01234-567". From nine
  // digits the first eight are kept.
  EXPECT_EQ(FormatarCEP("1310"), "01310-000");
  EXPECT_EQ(FormatarCEP("13101"), "13101-000");
  EXPECT_EQ(FormatarCEP("1234567"), "01234-567");
  EXPECT_EQ(FormatarCEP("01310-100"), "01310-100");
  EXPECT_EQ(FormatarCEP("013101009"), "01310-100");
  EXPECT_EQ(FormatarCEP(""), "00000-000");
  EXPECT_EQ(FormatarCEP(int64_t{1234567}), "01234-567");
  EXPECT_EQ(FormatarCEP(int64_t{1310}), "01310-000");
}

TEST(Formatadores, StateRegistrationMasks) {
  const struct {
    const char* uf;
    const char* ie;
    const char* esperado;
  } casos[] = {
      {"AC", "0100482300112", "01.004.823/001-12"},
      {"AL", "240000048", "240000048"},
      {"AM", "041234567", "04.123.456-7"},
      {"BA", "100000306", "1000003-06"},
      {"BA", "12345663", "0123456-63"},
      {"CE", "060000015", "06000001-5"},
      {"DF", "0730000100109", "07300001001-09"},
      {"MT", "00130000019", "0013000001-9"},
      {"MG", "0623079040081", "062.307.904/0081"},
      {"PA", "159999995", "15-999999-5"},
      {"PR", "1234567850", "123.45678-50"},
      {"PE", "032141840", "0321418-40"},
      {"PE", "18100100000049", "18.1.001.0000004-9"},
      {"RJ", "99999993", "99.999.99-3"},
      {"RN", "200400401", "20.040.040-1"},
      {"RN", "2000400400", "20.0.040.040-0"},
      {"RS", "2243658792", "224/3658792"},
      {"RO", "101625213", "101.62521-3"},
      {"RO", "00000000625213", "0000000062521-3"},
      {"SC", "251040852", "251.040.852"},
      {"SP", "110042490114", "110.042.490.114"},
      {"SP", "P011004243002", "P-01100424.3/002"},
      {"TO", "29010227836", "29.01.022783-6"},
      {"TO", "291234567", "29.123.456-7"},
      // States that share a mask with others.
      {"AP", "030123459", "030123459"},
      {"ES", "999999990", "999999990"},
      {"MA", "120000385", "120000385"},
      {"PI", "190000001", "190000001"},
      {"GO", "109876547", "10.987.654-7"},
      {"MS", "280000006", "28.000.000-6"},
      {"SE", "271234563", "27.123.456-3"},
      {"PB", "160000001", "16000000-1"},
      {"RR", "240066281", "24006628-1"},
      {"sp", "110042490114", "110.042.490.114"},
      {"EX", "12345", "12345"},
  };
  // PE, RN, RO and TO appear with two lengths and a mask for each, and the "P" of SP selects
  // another. BA pads eight digits to nine: 12345663 gives "0123456-63". The state may be in lower
  // case, and "EX" has no mask, so its number comes back unchanged.
  for (const auto& c : casos) EXPECT_EQ(FormatarIE(c.ie, c.uf), c.esperado) << c.uf << " " << c.ie;
}

TEST(Formatadores, StateRegistrationMaskFollowsTheDigitsNotThePunctuation) {
  // Typed with their punctuation, these registrations keep the mask of their digit count.
  EXPECT_EQ(FormatarIE("0321418-40", "PE"), "0321418-40");
  EXPECT_EQ(FormatarIE("20.040.040-1", "RN"), "20.040.040-1");
  EXPECT_EQ(FormatarIE("29.01.022783-6", "TO"), "29.01.022783-6");
  EXPECT_EQ(FormatarIE("P-01100424.3/002", "SP"), "P-01100424.3/002");
  // Nine digits are counted, not the ten characters typed, so the nine-digit mask of PE is chosen.
  // For "EX" the mask is one asterisk per digit.
  EXPECT_EQ(MascaraIE("0321418-40", "PE"), "*******-**");
  EXPECT_EQ(MascaraIE("12.345", "EX"), "*****");
}

// The word is recognised in either letter case and with spaces around it, but those are not
// removed from the result.
TEST(Formatadores, ExemptRegistrationIsReturnedAsGiven) {
  EXPECT_EQ(FormatarIE("ISENTO", "SP"), "ISENTO");
  EXPECT_EQ(FormatarIE(" isento ", "SP"), " isento ");
}

TEST(Formatadores, ValidatorFormatsItsOwnDocument) {
  const struct {
    TFyxoValTipoDocto tipo;
    const char* doc;
    const char* complemento;
    const char* esperado;
  } casos[] = {
      {docCPF, "52998224725", "", "529.982.247-25"},
      {docCNPJ, "12abc34501de35", "", "12.ABC.345/01DE-35"},
      {docInscEst, "110042490114", "SP", "110.042.490.114"},
      {docNumCheque, "1234560", "", "123456-0"},
      {docPIS, "12056418373", "", "12.05641.837.3"},
      {docCEP, "01310100", "", "01310-100"},
      {docSuframa, "100100007", "", "100100007"},
      {docCAEPF, "00000000001094", "", "000.000.000/010-94"},
      {docPlacaMercosul, "abc1d23", "", "ABC-1D23"},
      {docGTIN, "7891000315507", "", "7891000315507"},
      {docUF, "sp", "", "SP"},
  };
  // A new validator for each row keeps the state of one from reaching the next. Only the state
  // registration needs the complement. GTIN has no mask and comes back as given, and the state
  // abbreviation is only put in upper case.
  for (const auto& c : casos) {
    FyxoValidador v;
    v.setTipoDocto(c.tipo);
    v.setComplemento(c.complemento);
    v.setDocumento(c.doc);
    EXPECT_EQ(v.Formatar(), c.esperado) << c.doc;
  }
}

}  // namespace
}  // namespace fiscal
