/*
 * Pins the exact text the Sintegra formatters write and the refusals they raise in place of a bad
 * line. One test walks the layout tables and checks their geometry, two compare whole lines built
 * from the sample records with literals, and the others mostly alter a fresh sample and look at a
 * fixed offset, an exception's text or a returned failure. FormatRegistro reports a refusal by
 * throwing std::runtime_error, while ConfereRegistro returns an optional that is empty when the
 * record fits. The tests share no mutable state, so their order does not matter.
 */
#include "frontend/sintegra/sintegra_layouts.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "sintegra_fixtures.h"

namespace sintegra {
namespace {

using namespace fixtures;

// One comparison: the line as formatted and the line expected, with the register's code kept only
// to label a failure.
struct Golden {
  const char* registro;
  std::string linha;
  std::string esperada;
};

// EXPECT rather than ASSERT, so one wrong register does not hide the mismatches of those after it.
void expectGoldens(const std::vector<Golden>& goldens) {
  for (const Golden& g : goldens) EXPECT_EQ(g.linha, g.esperada) << "register " << g.registro;
}

TEST(SintegraLayouts, EveryLayoutCoversItsLineWithoutGapOrOverlap) {
  // Expected line lengths by register, kept apart from the layout tables so that a wrong length
  // there is caught. Register 90 has 30 because its layout covers only the opening part: 2 for the
  // type, 14 for the CNPJ and 14 for the state registration. A new layout needs an entry here, or
  // the test stops at it.
  const std::map<std::string, int> comprimentos = {
      {"10", 126},    {"11", 126},     {"50", 126},     {"51", 126},     {"53", 126},   {"54", 126},
      {"55", 126},    {"56", 126},     {"60M", 126},    {"60A", 126},    {"60D", 126},  {"60I", 126},
      {"60R", 126},   {"61", 126},     {"61R", 126},    {"90", 30},      {"70", 126},   {"71", 126},
      {"74", 126},    {"75", 126},     {"76", 126},     {"77", 126},     {"85", 126},   {"86", 126},
      {"88EAN", 126}, {"88EC", 126},   {"88SF", 126},   {"88SME", 126},  {"88SMS", 126}, {"88C", 126},
      {"88D", 126},   {"88E", 126},    {"88T", 126},    {"88SP02", 157}, {"88SP03", 144},
      {"88STES", 79}, {"88STITNF", 237}};

  std::vector<LayoutShape> shapes = LayoutShapesDocumentos();
  for (LayoutShape& s : LayoutShapesComplementares()) shapes.push_back(std::move(s));

  std::set<std::string> vistos;
  for (const LayoutShape& s : shapes) {
    const std::string tipo(s.type);
    // Stops the test on a register missing from the map, since the at() below would throw for it.
    ASSERT_TRUE(comprimentos.count(tipo)) << tipo;
    EXPECT_TRUE(vistos.insert(tipo).second) << "layout twice: " << tipo;
    EXPECT_EQ(s.length, comprimentos.at(tipo)) << tipo;
    // Positions count from 1. A field of width 2 at position 1 obliges the next to start at 3, and
    // a line of 126 must leave proxima at 127, hence the minus one in the check after the loop.
    int proxima = 1;
    for (const FieldShape& f : s.fields) {
      EXPECT_EQ(f.position, proxima) << tipo << " field at " << f.position;
      EXPECT_GT(f.width, 0) << tipo;
      // Restarts from the field's own position instead of adding to the expected one, so a single
      // gap is reported once and does not make every later field fail.
      proxima = f.position + f.width;
      // Amounts and dates can be refused, and the message names the field.
      const bool recusavel = f.format == Fmt::A || f.format == Fmt::Q || f.format == Fmt::D || f.format == Fmt::Y;
      if (recusavel) {
        EXPECT_FALSE(f.name.empty()) << tipo << " field at " << f.position << " has no name";
      }
    }
    EXPECT_EQ(proxima - 1, s.length) << tipo;
  }
  // Each layout seen is known to the map and, by the insert above, should be distinct; equal sizes
  // then mean that no register of the map lacks its layout.
  EXPECT_EQ(vistos.size(), comprimentos.size());
}

// The literals are mostly broken at field edges, and the compiler joins neighbours, so a column
// can be compared by eye with the layout. Accented letters are single bytes (\xE3, \xE9), because
// the widths count bytes: the name in register 10 fills its 35 positions with each accent taking
// one. A run of zeros or spaces may span several adjacent fields.
TEST(SintegraLayouts, HeaderNoteAndPrinterRegistersMatchTheirGoldenLines) {
  expectGoldens({
      {"10", FormatRegistro(registro10()),
       "10" "12345678000190" "ISENTO" + espacos(8) + "Padaria P\xE3o Quente Com\xE9rcio de Alim" "S\xE3o Paulo" +
           espacos(21) + "SP" "1133334444" "20240101" "20241231" "3" "3" "1"},
      {"11", FormatRegistro(registro11()),
       "11" "Rua das Flores" + espacos(20) + "00123" + espacos(22) + "Centro" + espacos(9) + "01234567" "RESPONSAVEL" +
           espacos(17) + "001111111111"},
      {"50", FormatRegistro(registro50()),
       "50" "98765432000110" "ISENTO" + espacos(8) + "20240315" "SP" "01" "1  " "234567" "2102" "T" "0000000150050"
       "0000123456789" "0000000027009" "0000000001250" + zeros(13) + "1800" "N"},
      {"51", FormatRegistro(registro51()),
       "51" "98765432000110" "123456789" + espacos(5) + "20240201" "MG" "2  " "000045" "1101" "0000000010000"
       "0000000000555" "0000000000100" "0000000000200" + espacos(20) + "S"},
      {"53", FormatRegistro(registro53()),
       "53" "98765432000110" "123456789" + espacos(5) + "20240202" "RJ" "55" "1  " "000077" "5405" "P" "0000000020000"
       "0000000003600" "0000000000029" "N" "1" + espacos(29)},
      {"54", FormatRegistro(registro54()),
       "54" "98765432000110" "55" "1  " "001234" "5102" "000" "001" "PROD-01" + espacos(7) + "00000002500"
       "000000000101" + zeros(12) + "000000000268" + zeros(24) + "1800"},
      {"56", FormatRegistro(registro56()),
       "56" "98765432000110" "55" "1  " "001234" "5102" "000" "001" "VEIC-01" + espacos(7) + "1" "11222333000144"
       "0500" "9BWZZZ377VT004251" + espacos(39)},
      {"55", FormatRegistro(registro55()),
       "55" "12345678000190" "110042490114" + espacos(2) + "20240410" "SP" "MG" "001" "1234" "GNRE-998877" +
           espacos(9) + "0000000032199" "20240415" "032024" "PROT 41/2008" + espacos(18)},
      {"60M", FormatRegistro(registro60M()),
       "60M" "20240301" "BE0123456789" + espacos(8) + "001" "2D" "000100" "000180" "000012" "001" "0000000000456780"
       "0000000012345678" + espacos(37)},
      {"60A", FormatRegistro(registro60A()),
       "60A" "20240301" "BE0123456789" + espacos(8) + "1800" "000000100000" + espacos(79)},
      {"60D", FormatRegistro(registro60D()),
       "60D" "20240301" "BE0123456789" + espacos(8) + "7891234567895 " "0000000003500" "0000000000001050"
       "0000000000001050" "F   " + zeros(13) + espacos(19)},
      {"60I", FormatRegistro(registro60I()),
       "60I" "20240301" "BE0123456789" + espacos(8) + "2D" "004567" "003" "ABC" + espacos(11) + "0000000001000"
       "0000000000999" "000000000999" "T18 " "000000000180" + espacos(16)},
      {"60R", FormatRegistro(registro60R()),
       "60R" "032024" "ABC" + espacos(11) + "0000000100000" "0000000000099999" + zeros(16) + "1800" + espacos(54)},
      {"61", FormatRegistro(registro61()),
       "61" + espacos(28) + "20240305" "02" "U  " "  " "234567" "000012" "0000000100000" "0000000100000"
       "000000018000" + zeros(26) + "1800" " "},
      {"61R", FormatRegistro(registro61R()),
       "61R" "032024" "22021000" + espacos(6) + "0000000012345" "0000000000006000" "0000000000006000" "1800" +
           espacos(54)},
      {"90", FormatInicioRegistro90(registro10()), "90" "12345678000190" "ISENTO" + espacos(8)},
  });
}

// In 88SMS the literal is split after \xED because a hex escape takes in every hex digit that
// follows, and the "d" of "das" is one. Sums inside espacos keep neighbouring blanks apart: in
// 88SME the 25-letter text plus 9 fills 34 positions and 73 more close the line, 5 + 14 + 34 + 73
// = 126. Both registers are formatted from the register 10 sample, which gives them their CNPJ.
TEST(SintegraLayouts, TransportInventoryProductServiceExportAnd88RegistersMatchTheirGoldenLines) {
  expectGoldens({
      {"70", FormatRegistro(registro70()),
       "70" "98765432000110" "ISENTO" + espacos(8) + "20240501" "PR" "08" "U" "12" "009876" "1353" "0000000025000"
       "00000000025000" "00000000003000" + zeros(28) + "1" "N"},
      {"71", FormatRegistro(registro71()),
       "71" "98765432000110" "ISENTO" + espacos(8) + "20240501" "PR" "08" "U" "  " "009876" "SP" "00012345678909" +
           espacos(14) + "20240430" "55" "123" "000555" "00000000100000" + espacos(12)},
      {"74", FormatRegistro(registro74()),
       "74" "20241231" "PROD-01" + espacos(7) + "0000000010000" "0000000005550" "1" "12345678000190" "110.042.490" +
           espacos(3) + "SP" + espacos(45)},
      {"75", FormatRegistro(registro75()),
       "75" "20240101" "20241231" "PROD-01" + espacos(7) + "22021000" "Refrigerante de cola 2 L" + espacos(29) + "UN" +
           espacos(4) + "00000" "1800" "03333" + zeros(13)},
      {"76", FormatRegistro(registro76()),
       "76" "98765432000110" "ISENTO" + espacos(8) + "21" "A " "  " "0000000123" "5307" "2" "20240610" "SP"
       "0000000008990" "0000000008990" "000000002248" + zeros(24) + "25" "N"},
      {"77", FormatRegistro(registro77()),
       "77" "98765432000110" "22" "B " "1 " "0000000456" "5307" "3" "002" "SERV1" + espacos(6) + "0000000001000"
       "000000004990" + zeros(12) + "000000004990" "25" "12345678000190" "0000000007"},
      {"85", FormatRegistro(registro85()),
       "85" "24012345678" "20240701" "1" "240123456001" "00000000" "BL-778899" + espacos(7) + "20240703" "01" "0249"
       "00000000" "18991230" "000321" "20240630" "55" "1  " + espacos(19)},
      {"86", FormatRegistro(registro86()),
       "86" "240123456001" "20240702" "98765432000110" "ISENTO" + espacos(8) + "EX" "000321" "20240630" "55" "1  "
       "PROD-01" + espacos(7) + "00000100000" "000000000250" "000000025000" "1" + espacos(5)},
      {"88EAN", FormatRegistro(registro88Ean()),
       "88EAN" "13" "07891234567895" "Refrigerante" + espacos(41) + "UN" + espacos(4) + "7891234567895 " +
           espacos(32)},
      {"88EC", FormatRegistro(registro88EC()),
       "88EC" "Maria Contadora" + espacos(24) + "12345678909" "SP-123456 " "11988887777" "maria@contab.com.br" +
           espacos(31) + "1"},
      {"88SF", FormatRegistro(registro88SF()),
       "88SF" "Soft Ltda" + espacos(26) + "11222333000144" "98765432100" "1133334444 " "suporte@soft.com.br" +
           espacos(31) + "0"},
      {"88SME", FormatRegistro88SME(registro10()),
       "88SME" "12345678000190" "Sem Movimento de Entradas" + espacos(9 + 73)},
      {"88SMS", FormatRegistro88SMS(registro10()),
       "88SMS" "12345678000190" "Sem Movimento de Sa\xED" "das" + espacos(11 + 73)},
      {"88C", FormatRegistro(registro88C()),
       "88C" "98765432000110" "55" "1  " "001234" "5405" "001" "PROD-01" + espacos(7) + "00000002000" "000000010000"
       "000000001800" + zeros(36) + espacos(6)},
      {"88D", FormatRegistro(registro88D()),
       "88D" "98765432000110" "ISENTO" + espacos(8) + "SP" "55" "1  " "001234" "P" "20240315" "20240316"
       "12345678000190" "SP" "110042490114" + espacos(2) + "98765432000110" "MG" "ISENTO" + espacos(8 + 5)},
      {"88E", FormatRegistro(registro88E()),
       "88E" "98765432000110" "ISENTO" + espacos(8) + "INF-1" + espacos(9) + "SEFAZ-2" + espacos(7 + 67)},
      {"88T", FormatRegistro(registro88T()),
       "88T" "98765432000110" "20240315" "SP" "55" "1  " "001234" "P" "1" "11222333000144" "SP" "ISENTO" +
           espacos(8) + "1" "ABC1D23" "SP" + espacos(7 + 2 + 7 + 2 + 28)},
      {"88SP02", FormatRegistro(registro88SP02()),
       "88SP02" "20241231" "PROD-01" + espacos(7) + "Refrigerante" + espacos(41) + "UN" + espacos(4) +
           "0000000010000" "0000000000555" "0000000005550" "1" "12345678000190" "110042490114" + espacos(2) + "SP"},
      {"88SP03", FormatRegistro(registro88SP03()),
       "88SP03" "98765432000110" "ISENTO" + espacos(8) + "20240316" "MG" "55" "1  " "001234" "1102" "T"
       "0000000010000" "0000000010000" "0000000001200" + zeros(26) + "1200" "N" "0" "1800" "20240315" "N"},
      {"88STES", FormatRegistro(registro88STES()),
       "88STES" "12345678000190" "20241231" "00000000000123" "0000000001050" "000000000350" "000000000125"},
      {"88STITNF", FormatRegistro(registro88STITNF()),
       "88STITNF" "98765432000110" "55" "1  " "000001234" "1403" "060" "001" "20240316" + zeros(57) + "123"
       "00000000200" "000000002000" + zeros(12) + "000000002000" "000000002600" "1200" "1800" + zeros(12) +
           "35240312345678000190550010000012341000012345"},
  });
}

// The slice at offset 34 skips type 2, CNPJ 14, model 2, series 3, number 6, CFOP 4 and CST 3; its
// 17 characters are the item number (3) and the product code (14).
TEST(SintegraLayouts, ItemsAbove990CarryNoProductCodeAndLongItemNumbersAreCut) {
  Registro54 r = registro54();
  // 990 is the last number that still carries its product code; from 991 on, the 14 positions are
  // blank.
  r.NumeroItem = 990;
  EXPECT_EQ(FormatRegistro(r).substr(34, 17), "990PROD-01       ");
  r.NumeroItem = 991;
  EXPECT_EQ(FormatRegistro(r).substr(34, 17), "991" + espacos(14));
  // The limit is applied to the number itself, not to its cut text: 1000 is written as "100", yet
  // the code stays blank as for any number above 990. The cut keeps the first three digits, and
  // the line keeps its 126 characters.
  r.NumeroItem = 1000;
  const std::string linha = FormatRegistro(r);
  EXPECT_EQ(linha.substr(34, 17), "100" + espacos(14));
  EXPECT_EQ(linha.size(), 126u);
}

// A value wider (or narrower) than a field that neither fills nor cuts it is refused when the line
// is formatted, naming the register, the field and the value, never the line; a field written
// unfilled and uncut is left to the line's own length check.
TEST(SintegraLayouts, ValuesThatDoNotFitTheirFieldAreNamedInsteadOfShiftingTheLine) {
  // Turns a refusal into its text, so that all the cases can be compared in one loop.
  auto mensagem = [](const auto& r) {
    try {
      FormatRegistro(r);
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    // Returned when the record was accepted; it matches no expected message, so a missing refusal
    // fails the comparison.
    return std::string("nenhuma");
  };
  // The punctuation is dropped before the width is measured, and the message quotes the digits
  // that remain, not the text as typed.
  Registro50 cnpjLongo = registro50();
  cnpjLongo.CPFCNPJ = "123.456.789/0001-90";  // 15 digits
  Registro56 numeroLongo = registro56();
  numeroLongo.Numero = "1234567";
  // Too short is refused like too long: this field is not padded. One character also exercises the
  // singular "posição" in the message.
  Registro60M modeloCurto = registro60M();
  modeloCurto.ModeloDoc = "2";
  // An empty code counts as 0 positions and is refused, not written as a blank.
  Registro74 semPosse = registro74();
  semPosse.CodigoPosse = "";
  Registro88STITNF chaveLonga = registro88STITNF();
  // The sample key already fills its 44 positions, so one more digit is enough to overflow.
  chaveLonga.ChaveNFE += "9";
  const struct {
    std::string obtida, esperada;
  } casos[] = {
      {mensagem(cnpjLongo), "Registro 50 inválido!\rCampo CPFCNPJ: '123456789000190' ocupa 15 posições; o campo tem 14."},
      {mensagem(numeroLongo), "Registro 56 inválido!\rCampo Numero: '1234567' ocupa 7 posições; o campo tem 6."},
      {mensagem(modeloCurto), "Registro 60M inválido!\rCampo ModeloDoc: '2' ocupa 1 posição; o campo tem 2."},
      {mensagem(semPosse), "Registro 74 inválido!\rCampo CodigoPosse: '' ocupa 0 posições; o campo tem 1."},
      {mensagem(chaveLonga), "Registro 88STITNF inválido!\rCampo ChaveNFE: '" + chaveLonga.ChaveNFE +
                                 "' ocupa 45 posições; o campo tem 44."},
  };
  for (const auto& c : casos) EXPECT_EQ(c.obtida, c.esperada);

  // Offset 45 is 2 + 14 + 14 + 8 + 2 + 2 + 3, the start of the note number. Register 50 cuts its
  // number where register 56 above refuses a long one.
  Registro50 numeroCortado = registro50();  // R fields keep the last six characters
  EXPECT_EQ(FormatRegistro(numeroCortado).substr(45, 6), "234567");
  // The last field is one position wide and 10 is written with both digits, so the line has 127
  // characters instead of 126 and FormatRegistro does not throw.
  Registro88EC alteraDezena = registro88EC();
  alteraDezena.AlteraContabilista = 10;
  EXPECT_EQ(FormatRegistro(alteraDezena).size(), 127u);
}

// The check made when a record is built names the first field that cannot be written, with its
// value, and passes a record whose every field fits.
TEST(SintegraLayouts, TheCheckOfARecordNamesTheFirstFieldThatCannotBeWritten) {
  // No failure is returned for these samples; without this, a check that refused everything would
  // still satisfy many of the cases below.
  EXPECT_FALSE(ConfereRegistro(registro50()));
  EXPECT_FALSE(ConfereRegistro(registro54()));
  EXPECT_FALSE(ConfereRegistro(registro61()));
  EXPECT_FALSE(ConfereRegistro(registro61R()));
  EXPECT_FALSE(ConfereRegistro(registro75()));

  // "First" means first in the line, not first assigned: Valor stands before Aliquota in register
  // 54, so Valor is the one named below.
  Registro54 aliquota = registro54();
  aliquota.Aliquota = 1000;
  aliquota.Valor = 1e12;  // a later field fails too: the first is named
  // Dots, slash and hyphen are tolerated in this field, as the punctuated CNPJ of the previous
  // test shows; the letters are what make it non-numeric.
  Registro50 cnpjComLetras = registro50();
  cnpjComLetras.CPFCNPJ = "12.ABC.345/0001-90";
  // The field has 13 digits, two of them decimals, so it holds up to 99999999999.99; this value
  // would need 14.
  Registro61 valor = registro61();
  valor.Valor = 100000000000.0;
  // Six characters, exactly the width of the field, so only the slash can cause the refusal.
  Registro61R codigo = registro61R();
  codigo.MesAno = "1/2024";
  // With two implied decimals, 100 becomes 10000, five digits for four positions; 99.99 is the
  // largest rate that fits.
  Registro75 aliquota75 = registro75();
  aliquota75.AliquotaICMS = 100;
  const struct {
    std::optional<FalhaCampo> falha;
    std::string_view registro, campo;
    Encaixe motivo;
  } casos[] = {
      {ConfereRegistro(aliquota), "54", "Valor", Encaixe::Excede},
      {ConfereRegistro(cnpjComLetras), "50", "CPFCNPJ", Encaixe::NaoNumerico},
      {ConfereRegistro(valor), "61", "Valor", Encaixe::Excede},
      {ConfereRegistro(codigo), "61R", "MesAno", Encaixe::NaoNumerico},
      {ConfereRegistro(aliquota75), "75", "AliquotaICMS", Encaixe::Excede},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.registro) + " " + std::string(c.campo));
    // Leaves the whole test when a failure is missing, which also protects the dereferences after
    // the loop.
    ASSERT_TRUE(c.falha);
    EXPECT_EQ(c.falha->registro, c.registro);
    EXPECT_EQ(c.falha->campo, c.campo);
    EXPECT_EQ(c.falha->motivo, c.motivo);
  }
  // The failure carries the value as it stands in the record, typed by the field: a double for an
  // amount, a string for a text. The CNPJ keeps its punctuation here, unlike the value quoted by
  // the exception of FormatRegistro. std::get throws if the other type is held.
  EXPECT_EQ(std::get<double>(casos[0].falha->valor), 1e12);
  EXPECT_EQ(std::get<std::string>(casos[1].falha->valor), "12.ABC.345/0001-90");
}

// A default DateTime is day zero of its scale, 30/12/1899, and a plain date field writes it as
// such. Offset 30 in register 50 follows type 2, CNPJ 14 and state registration 14.
TEST(SintegraLayouts, EmptyDatesAreTheStartOfTheScaleExceptWhereTheLayoutAsksForZeros) {
  Registro50 semData = registro50();
  semData.DataDocumento = DateTime();
  EXPECT_EQ(FormatRegistro(semData).substr(30, 8), "18991230");

  Registro85 r = registro85();
  // Only this date is emptied here; the other two checked below are already unset in the sample,
  // as its expected line above shows.
  r.DataConhecimento = DateTime();
  const std::string linha = FormatRegistro(r);
  EXPECT_EQ(linha.substr(34, 8), "00000000");  // registration date, never set
  EXPECT_EQ(linha.substr(58, 8), "00000000");  // bill of lading date
  EXPECT_EQ(linha.substr(80, 8), "18991230");  // endorsement date: plain date field
}

// The bad dates are built outside the try block, so the refusal has to come from formatting and
// not from the DateTime constructor. Messages show day/month/year just as given: month 13 appears
// as 01/13/2024 and year -1 as 03/07/-1. Positive and negative infinity share one text, and
// 29/02/2023 is refused because 2023 is no leap year.
TEST(SintegraLayouts, AnAmountThatIsNoNumberOrADateOfNoDayIsRefusedNamingTheRegisterAndTheField) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Caso {
    std::function<std::string()> linha;
    std::string mensagem;
  };
  // Binds a record, a pointer to one of its members and the bad value into a call without
  // arguments. Formatting is thereby put off until the loop runs it inside its try. The inner
  // lambda must be mutable because it assigns to its captured copy of the record.
  auto com = [](auto registro, auto campo, auto valor) {
    return [=]() mutable {
      registro.*campo = valor;
      return FormatRegistro(registro);
    };
  };
  const Caso casos[] = {
      {com(registro50(), &Registro50::ValorContabil, nan),
       "Registro 50 inválido!\rCampo ValorContabil: valor não numérico."},
      {com(registro50(), &Registro50::DataDocumento, DateTime(2024, 2, 30)),
       "Registro 50 inválido!\rCampo DataDocumento: data inexistente (30/02/2024)."},
      {com(registro54(), &Registro54::Quantidade, inf), "Registro 54 inválido!\rCampo Quantidade: valor infinito."},
      {com(registro60M(), &Registro60M::Emissao, DateTime(2024, 13, 1)),
       "Registro 60M inválido!\rCampo Emissao: data inexistente (01/13/2024)."},
      {com(registro61(), &Registro61::Aliquota, -inf), "Registro 61 inválido!\rCampo Aliquota: valor infinito."},
      {com(registro61R(), &Registro61R::Qtd, nan), "Registro 61R inválido!\rCampo Qtd: valor não numérico."},
      {com(registro75(), &Registro75::DataFinal, DateTime(2024, 12, 32)),
       "Registro 75 inválido!\rCampo DataFinal: data inexistente (32/12/2024)."},
      {com(registro85(), &Registro85::DataConhecimento, DateTime(-1, 7, 3)),
       "Registro 85 inválido!\rCampo DataConhecimento: data inexistente (03/07/-1)."},
      {com(registro88SP03(), &Registro88SP03::AliquotaInterna, nan),
       "Registro 88SP03 inválido!\rCampo AliquotaInterna: valor não numérico."},
      {com(registro88STES(), &Registro88STES::DataInventario, DateTime(2023, 2, 29)),
       "Registro 88STES inválido!\rCampo DataInventario: data inexistente (29/02/2023)."},
      {com(registro88STITNF(), &Registro88STITNF::VlrIPI, inf),
       "Registro 88STITNF inválido!\rCampo VlrIPI: valor infinito."},
  };
  for (const Caso& c : casos) {
    try {
      const std::string linha = c.linha();
      // Without this, a value that was accepted would pass silently. It records the failure with
      // the written line and lets the remaining cases run.
      ADD_FAILURE() << "written: " << linha;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.mensagem);
    }
  }
}

// An explicit setting wins over the bar code: ean8 with 13 digits still gives "08". With
// eanIndefinido, lengths 8, 12, 13 and 14 give their own version, and the other lengths tried, 10
// and 0, fall back to "13".
TEST(SintegraLayouts, BarCodeVersionFollowsTheSettingOrElseTheLengthOfTheBarCode) {
  struct Caso {
    VersaoEan versao;
    std::string codigoBarras;
    const char* esperada;
  };
  const Caso casos[] = {
      {eanIndefinido, "7891234567895", "13"}, {eanIndefinido, "1234567890", "13"},
      {eanIndefinido, "12345670", "08"},      {eanIndefinido, "123456789012", "12"},
      {eanIndefinido, "12345678901231", "14"}, {eanIndefinido, "", "13"},
      {ean8, "7891234567895", "08"},          {ean12, "7891234567895", "12"},
      {ean13, "12345670", "13"},              {ean14, "12345670", "14"},
  };
  for (const Caso& c : casos) {
    Registro88Ean r = registro88Ean();
    r.VersaoEan = c.versao;
    r.CodigoBarras = c.codigoBarras;
    // The two characters after the five of "88EAN" are the version.
    EXPECT_EQ(FormatRegistro(r).substr(5, 2), c.esperada) << c.codigoBarras << " version " << c.versao;
  }
}

}  // namespace
}  // namespace sintegra
