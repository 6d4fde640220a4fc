/*
 * Drives FyxoSintegra from the outside: fills its single records and lists, calls GeraArquivo and
 * reads the file back line by line. The fixture supplies a temporary folder, a generator with
 * registers 10 and 11 filled, and helpers that return the lines, their types or the text of a
 * failure. The tests follow the order of the lines, the counts in the closing 90 lines, the
 * refusals and what stays in the lists. Generation empties the lists, also when a record is
 * refused, so some tests run it repeatedly on one object. The last tests use the lists alone,
 * without a file.
 */
#include "frontend/sintegra/fyxo_sintegra.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "frontend/sintegra/sintegra_layouts.h"
#include "sintegra_fixtures.h"
#include "tests/support/temp_dir.h"

namespace sintegra {
namespace {

namespace fs = std::filesystem;
using namespace fixtures;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// The three parts take 2 + 14 + 14 = 30 characters, so the pairs of a 90 line start at offset 30.
const std::string kInicio90 = "90" "12345678000190" "ISENTO        ";

// A pair is a two-digit type and an eight-digit count, so nine of them take the line to 120
// characters. resize adds blanks up to 125, and the number of 90 lines in the file becomes
// character 126. Pairs of more than 95 characters would be cut.
std::string linha90(const std::string& pares, char quantidade) {
  std::string l = kInicio90 + pares;
  l.resize(125, ' ');
  return l + quantidade;
}

// The register type at the start of a line.
std::string tipo(const std::string& linha) {
  // The first match wins, so a name that begins with a shorter one must stand before it: with 88E
  // ahead of 88EAN and 88EC, both would be reported as 88E.
  static const char* const longos[] = {"88STITNF", "88STES", "88SP02", "88SP03", "88EAN", "88SME", "88SMS",
                                       "88EC",     "88SF",   "88C",    "88D",    "88E",   "88T",   "60M",
                                       "60A",      "60D",    "60I",    "60R",    "61R"};
  for (const char* t : longos)
    if (linha.rfind(t, 0) == 0) return t;
  // A type without an entry above is taken as two characters, such as 50 or 90.
  return linha.substr(0, 2);
}

// GoogleTest builds a new fixture object for each test, so records and switches set in one test do
// not reach another.
class FyxoSintegraTest : public ::testing::Test {
 protected:
  // Runs after the initialisers of the members below, so arquivo already holds its path. Registers
  // 10 and 11 are filled here so that a test need only add what it is about.
  FyxoSintegraTest() {
    sintegra.Registro10 = registro10();
    sintegra.Registro11 = registro11();
    sintegra.FileName = arquivo.string();
  }

  // The file's lines; every line must end in CR LF and hold no other line break.
  std::vector<std::string> linhas() const {
    const std::string bytes = readFile(arquivo);
    std::vector<std::string> out;
    size_t inicio = 0;
    while (inicio < bytes.size()) {
      size_t fim = bytes.find("\r\n", inicio);
      EXPECT_NE(fim, std::string::npos) << "last line without CR LF";
      // EXPECT_NE reports but does not stop. Without the break, npos + 2 would wrap round to 1 and
      // the reading would start over without end.
      if (fim == std::string::npos) break;
      std::string l = bytes.substr(inicio, fim - inicio);
      // The search above looks for the pair CR LF, so a lone CR or LF inside a record has to be
      // looked for separately.
      EXPECT_EQ(l.find_first_of("\r\n"), std::string::npos) << l;
      out.push_back(std::move(l));
      inicio = fim + 2;
    }
    return out;
  }

  std::vector<std::string> tipos() const {
    std::vector<std::string> out;
    for (const auto& l : linhas()) out.push_back(tipo(l));
    return out;
  }

  // Expects GeraArquivo to throw and returns the message. std::system_error derives from
  // runtime_error too, so an input or output error arrives here as text and fails the caller's
  // comparison. When nothing is thrown, the test is marked as failed and an empty string is
  // returned.
  std::string falha() {
    try {
      sintegra.GeraArquivo();
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    ADD_FAILURE() << "GeraArquivo did not fail";
    return {};
  }

  // Must be declared before arquivo, whose initialiser uses it: members are set up in the order of
  // their declaration.
  TempDir dir;
  fs::path arquivo = dir / "sintegra.txt";
  FyxoSintegra sintegra;
};

TEST_F(FyxoSintegraTest, AnEmptyFileHoldsHeaderAddressAndTheGrandTotalOfThree) {
  sintegra.GeraArquivo();
  const auto l = linhas();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0], FormatRegistro(registro10()));
  EXPECT_EQ(l[1], FormatRegistro(registro11()));
  // The pair of type 99 counts the whole file, its own line included: 10, 11 and 90 make 3. The
  // last character says that there is one 90 line.
  EXPECT_EQ(l[2], linha90("9900000003", '1'));
  EXPECT_EQ(sintegra.GetVersao(), "0.9.0a");
}

TEST_F(FyxoSintegraTest, OneNoteIsTotalledOnAFirstNinetyLineAndCountedInTheGrandTotal) {
  sintegra.Registros50.Add(novo(registro50()));
  sintegra.GeraArquivo();
  const auto l = linhas();
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[2], FormatRegistro(registro50()));
  // Both 90 lines end in 2, so their number has to be known before the first of them is written.
  EXPECT_EQ(l[3], linha90("5000000001", '2'));
  EXPECT_EQ(l[4], linha90("9900000005", '2'));
}

TEST_F(FyxoSintegraTest, TenRegisterTypesCarryTheTenthPairOverToASecondNinetyLine) {
  sintegra.Registros50.Add(novo(registro50()));
  sintegra.Registros51.Add(novo(registro51()));
  sintegra.Registros53.Add(novo(registro53()));
  sintegra.Registros54.Add(novo(registro54()));
  sintegra.Registros55.Add(novo(registro55()));
  sintegra.Registros56.Add(novo(registro56()));
  sintegra.Registros60M.Add(novo(registro60M()));
  sintegra.Registros61.Add(novo(registro61()));
  sintegra.Registros70.Add(novo(registro70()));
  sintegra.Registros71.Add(novo(registro71()));
  sintegra.GeraArquivo();

  const auto l = linhas();
  ASSERT_EQ(l.size(), 15u);
  // Nine pairs fill this line and the tenth type moves to the next, while the grand total keeps a
  // line of its own. Two header lines, ten records and three 90 lines make the 15.
  EXPECT_EQ(l[12], linha90("5000000001" "5100000001" "5300000001" "5400000001" "5500000001" "5600000001"
                           "6000000001" "6100000001" "7000000001", '3'));
  EXPECT_EQ(l[13], linha90("7100000001", '3'));
  EXPECT_EQ(l[14], linha90("9900000015", '3'));
  for (const auto& linha : l) EXPECT_EQ(linha.size(), 126u) << linha;
}

TEST_F(FyxoSintegraTest, EveryRegisterTypeIsWrittenInTheSchemesOrderAndTheGrandTotalCountsEveryLine) {
  sintegra.Registros50.Add(novo(registro50()));
  sintegra.Registros51.Add(novo(registro51()));
  sintegra.Registros53.Add(novo(registro53()));
  sintegra.Registros54.Add(novo(registro54()));
  sintegra.Registros55.Add(novo(registro55()));
  sintegra.Registros56.Add(novo(registro56()));
  Registro60M m = registro60M();
  // The 60A and 60I fixtures carry this serial number. Where the validator version asks for a
  // matching 60M, they would be refused without it.
  m.NumSerie = "BE0123456789";
  sintegra.Registros60M.Add(novo(m));
  sintegra.Registros60A.Add(novo(registro60A()));
  sintegra.Registros60D.Add(novo(registro60D()));
  sintegra.Registros60I.Add(novo(registro60I()));
  sintegra.Registros60R.Add(novo(registro60R()));
  sintegra.Registros61.Add(novo(registro61()));
  sintegra.Registros61R.Add(novo(registro61R()));
  sintegra.Registros70.Add(novo(registro70()));
  sintegra.Registros71.Add(novo(registro71()));
  sintegra.Registros74.Add(novo(registro74()));
  sintegra.Registros75.Add(novo(registro75()));
  sintegra.Registros76.Add(novo(registro76()));
  sintegra.Registros77.Add(novo(registro77()));
  sintegra.Registros85.Add(novo(registro85()));
  sintegra.Registros86.Add(novo(registro86()));
  sintegra.Registros88Ean.Add(novo(registro88Ean()));
  sintegra.Registro88EC = registro88EC();
  sintegra.Registro88SF = registro88SF();
  sintegra.Registros88C.Add(novo(registro88C()));
  sintegra.Registros88D.Add(novo(registro88D()));
  sintegra.Registros88E.Add(novo(registro88E()));
  sintegra.Registros88T.Add(novo(registro88T()));
  sintegra.Registros88SP02.Add(novo(registro88SP02()));
  sintegra.Registros88SP03.Add(novo(registro88SP03()));
  sintegra.Registros88STES.Add(novo(registro88STES()));
  sintegra.Registros88STITNF.Add(novo(registro88STITNF()));
  sintegra.Informa88EAN = sintegra.Informa88SME = sintegra.Informa88SMS = true;
  sintegra.Informa88C = sintegra.InformaSapiMG = true;
  sintegra.GeraArquivo();

  // 56 stands before 55 because vehicle data follows its item of register 54. The totals further
  // down are in numeric order instead, with 55 ahead of 56.
  const std::vector<std::string> esperados = {
      "10",   "11",    "50",     "51",     "53",     "54",       "56",   "55",   "60M",  "60A",
      "60D",  "60I",   "60R",    "61",     "61R",    "70",       "71",   "74",   "75",   "76",
      "77",   "85",    "86",     "88EAN",  "88EC",   "88SF",     "88SME", "88SMS", "88C", "88D",
      "88E",  "88T",   "88SP02", "88SP03", "88STES", "88STITNF", "90",   "90",   "90"};
  EXPECT_EQ(tipos(), esperados);

  const auto l = linhas();
  ASSERT_EQ(l.size(), 39u);
  // The four registers at indexes 32 to 35 have lengths of their own and are not brought to the
  // common 126.
  EXPECT_EQ(l[32].size(), 157u);
  EXPECT_EQ(l[33].size(), 144u);
  EXPECT_EQ(l[34].size(), 79u);
  EXPECT_EQ(l[35].size(), 237u);
  // Subtypes are added up under their first two digits: 60M, 60A, 60D, 60I and 60R give 5 for type
  // 60, while 61 and 61R give 2.
  EXPECT_EQ(l[36], linha90("5000000001" "5100000001" "5300000001" "5400000001" "5500000001" "5600000001"
                           "6000000005" "6100000002" "7000000001", '3'));
  // The 13 of type 88 are the 13 lines from 88EAN to 88STITNF, including the single records 88EC
  // and 88SF and the 88SME and 88SMS lines, which come from switches alone.
  EXPECT_EQ(l[37], linha90("7100000001" "7400000001" "7500000001" "7600000001" "7700000001" "8500000001"
                           "8600000001" "8800000013", '3'));
  EXPECT_EQ(l[38], linha90("9900000039", '3'));
}

TEST_F(FyxoSintegraTest, The88RegistersFollowTheirSwitchesButTheSubstitutionStockIsAlwaysWritten) {
  // No switch is turned on in this test, so the 88EAN, 88C and 88SP02 records stay out of the file
  // and out of the count.
  sintegra.Registros88Ean.Add(novo(registro88Ean()));
  sintegra.Registros88C.Add(novo(registro88C()));
  sintegra.Registros88SP02.Add(novo(registro88SP02()));
  sintegra.Registros88STES.Add(novo(registro88STES()));
  sintegra.Registros88STITNF.Add(novo(registro88STITNF()));
  // A name made of blanks counts as no name, and the 88EC line is left out.
  sintegra.Registro88EC.NomeContabilista = "   ";
  Registro88SF semTecnico;
  // The company name alone is enough for the 88SF line to be written.
  semTecnico.NomeEmpresa = "Soft Ltda";
  sintegra.Registro88SF = semTecnico;
  sintegra.GeraArquivo();

  EXPECT_EQ(tipos(), (std::vector<std::string>{"10", "11", "88SF", "88STES", "88STITNF", "90", "90"}));
  EXPECT_EQ(linhas()[5], linha90("8800000003", '2'));
}

TEST_F(FyxoSintegraTest, TheAccountantWithoutCrcIsWrittenAndCountedOnce) {
  // Only the name is filled. The other fields keep their defaults, which must neither hold the
  // line back nor count it twice.
  Registro88EC contador;
  contador.NomeContabilista = "Maria Contadora";
  sintegra.Registro88EC = contador;
  sintegra.GeraArquivo();
  const auto l = linhas();
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(tipo(l[2]), "88EC");
  EXPECT_EQ(l[3], linha90("8800000001", '2'));
  EXPECT_EQ(l[4], linha90("9900000005", '2'));
}

// Items of notes by party, series, number (as a number) and item; vehicle data under its item.
TEST_F(FyxoSintegraTest, ItemsAreSortedAndEachVehicleFollowsTheItemOfItsOwnNote) {
  const std::string A = "11.111.111/0001-11", B = "22.222.222/0001-22", C = "33.333.333/0001-33";
  auto item = [](std::string cnpj, std::string serie, std::string numero, int n) {
    Registro54 r = registro54();
    r.CPFCNPJ = cnpj;
    r.Serie = serie;
    r.Numero = numero;
    r.NumeroItem = n;
    r.Codigo = "P" + numero + "-" + std::to_string(n);
    return r;
  };
  // The series is not a parameter: a vehicle keeps the one of the fixture unless the test changes
  // it afterwards.
  auto veiculo = [](std::string cnpj, std::string numero, int n, std::string chassi) {
    Registro56 r = registro56();
    r.Cnpj = cnpj;
    r.Numero = numero;
    r.NumeroItem = n;
    r.Chassi = chassi;
    return r;
  };
  // The items are added out of order. Notes 9 and 10 of the same party show that numbers are
  // compared as numbers, since as text "10" would come before "9".
  sintegra.Registros54.Add(novo(item(B, "1", "10", 2)));
  sintegra.Registros54.Add(novo(item(A, "1", "9", 1)));
  sintegra.Registros54.Add(novo(item(A, "1", "10", 1)));
  sintegra.Registros54.Add(novo(item(A, "1", "9", 2)));
  sintegra.Registros54.Add(novo(item(A, "2", "1", 1)));

  sintegra.Registros56.Add(novo(veiculo(A, "10", 1, "CHASSI-A10-1-B")));
  sintegra.Registros56.Add(novo(veiculo(B, "10", 2, "CHASSI-B10-2")));
  sintegra.Registros56.Add(novo(veiculo(A, "9", 2, "CHASSI-A9-2")));
  // The same party as A, written without punctuation. It still finds the item, but sorts after the
  // punctuated form because '.' comes before '1'; that is why the vehicle ending in B is written
  // ahead of the one ending in A.
  sintegra.Registros56.Add(novo(veiculo("11111111000111", "10", 1, "CHASSI-A10-1-A")));
  sintegra.Registros56.Add(novo(veiculo(C, "10", 2, "CHASSI-C10-2")));  // no item of that party
  // Party, number and item agree with an item that exists; only the CFOP differs, and that is
  // enough for the vehicle to be left out.
  Registro56 outroCfop = veiculo(A, "9", 1, "CHASSI-CFOP");
  outroCfop.Cfop = "6.102";
  sintegra.Registros56.Add(novo(outroCfop));
  // Number 1 and item 1 exist for this party in series 2 only, so the series must take part in the
  // match.
  Registro56 serie2 = veiculo(A, "1", 1, "CHASSI-S2");
  serie2.Serie = "2";
  sintegra.Registros56.Add(novo(serie2));
  sintegra.GeraArquivo();

  std::vector<std::string> corpo;
  // Reduces a line to what the order depends on: party, series, number and item for a 54, the 17
  // positions of the chassis for a 56.
  for (const auto& l : linhas())
    if (tipo(l) == "54") corpo.push_back("54 " + l.substr(2, 14) + " " + l.substr(18, 3) + l.substr(21, 6) + l.substr(34, 3));
    else if (tipo(l) == "56") corpo.push_back("56 " + l.substr(70, 17));
  const std::vector<std::string> esperado = {
      "54 11111111000111 1  000009001",
      "54 11111111000111 1  000009002",
      "56 00000000CHASSIA92",  // N: the hyphens go
      "54 11111111000111 1  000010001",
      "56 000000CHASSIA101B",  // both vehicles of the item, sorted by the party's text as given
      "56 000000CHASSIA101A",
      "54 11111111000111 2  000001001",
      "56 000000000CHASSIS2",
      "54 22222222000122 1  000010002",
      "56 0000000CHASSIB102",
  };
  EXPECT_EQ(corpo, esperado);
  // The 90 totals count the lines written: the vehicles of another party's note and of another CFOP
  // are left out of both.
  const auto l = linhas();
  // Seven vehicles were added and five are counted. With five items, two header lines and two 90
  // lines, the file has 14 lines.
  EXPECT_EQ(l[l.size() - 2], linha90("5400000005" "5600000005", '2'));
  EXPECT_EQ(l.back(), linha90("9900000014", '2'));
}

TEST_F(FyxoSintegraTest, ABlankFileNameIsRefusedBeforeAnythingIsTouched) {
  sintegra.Registros50.Add(novo(registro50()));
  sintegra.FileName = "   ";
  EXPECT_EQ(falha(), "Informe um nome de arquivo!");
  // The note is still in the list, unlike after a refused record, so the caller can set a name and
  // generate again.
  EXPECT_EQ(sintegra.Registros50.Count(), 1);
}

TEST_F(FyxoSintegraTest, AFieldOfTheWrongWidthStopsGenerationWithoutLeavingAPartialFile) {
  // A file from an earlier run stands at the target path, so that a failed run can be seen to
  // leave it as it was.
  writeFile(arquivo, "arquivo anterior");
  Registro60M modeloCurto = registro60M();
  modeloCurto.ModeloDoc = "2";
  sintegra.Registros50.Add(novo(registro50()));
  sintegra.Registros60M.Add(novo(modeloCurto));
  // A carriage return parts the register from the field. The message uses the singular "posição"
  // for one position and the plural for more.
  EXPECT_EQ(falha(), "Registro 60M inválido!\rCampo ModeloDoc: '2' ocupa 1 posição; o campo tem 2.");
  EXPECT_EQ(readFile(arquivo), "arquivo anterior");
  size_t arquivos = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++arquivos;
  // The earlier file is the only entry in the folder, so no temporary or partial file was left
  // beside it.
  EXPECT_EQ(arquivos, 1u);
  // The 50 was valid, but it is removed with the rest: after a refused record the lists have to be
  // filled again.
  EXPECT_EQ(sintegra.Registros50.Count(), 0);
  EXPECT_EQ(sintegra.Registros60M.Count(), 0);
}

TEST_F(FyxoSintegraTest, The88LinesOfOtherLengthsNameTheFieldThatDoesNotFit) {
  struct Caso {
    std::function<void(FyxoSintegra&)> adiciona;
    std::string mensagem;
  };
  // Takes a pointer to a list member and a record, and returns a function that adds a copy of the
  // record to that list. Capturing by value keeps both alive after this lambda has returned, and
  // one table can hold different record types.
  auto adiciona = [](auto FyxoSintegra::*lista, auto registro) {
    return [=](FyxoSintegra& s) { (s.*lista).Add(novo(registro)); };
  };
  Registro88SP02 cnpjLongo = registro88SP02();
  cnpjLongo.Cnpj = "123456789012345";
  Registro88SP03 numeroLongo = registro88SP03();
  numeroLongo.Numero = "12345678";
  Registro88STES codigoLongo = registro88STES();
  codigoLongo.CodigoProduto = "1234567890123456789";
  Registro88STITNF chaveLonga = registro88STITNF();
  // Six characters more than the 44 the field has, hence the 50 in the message.
  chaveLonga.ChaveNFE += "999999";
  Registro88STES codigoCurto = registro88STES();  // 79: shorter than the common 126 and right for its layout
  const Caso casos[] = {
      {adiciona(&FyxoSintegra::Registros88SP02, cnpjLongo),
       "Registro 88SP02 inválido!\rCampo Cnpj: '123456789012345' ocupa 15 posições; o campo tem 14."},
      {adiciona(&FyxoSintegra::Registros88SP03, numeroLongo),
       "Registro 88SP03 inválido!\rCampo Numero: '12345678' ocupa 8 posições; o campo tem 6."},
      {adiciona(&FyxoSintegra::Registros88STES, codigoLongo),
       "Registro 88STES inválido!\rCampo CodigoProduto: '1234567890123456789' ocupa 19 posições; o campo tem 14."},
      {adiciona(&FyxoSintegra::Registros88STITNF, chaveLonga),
       "Registro 88STITNF inválido!\rCampo ChaveNFE: '" + chaveLonga.ChaveNFE +
           "' ocupa 50 posições; o campo tem 44."},
  };
  for (const Caso& c : casos) {
    // Turns on the 88SP02 and 88SP03 lines; without it their faulty records would not be looked at
    // and nothing would fail.
    sintegra.InformaSapiMG = true;
    // Goes in beside each faulty record. If its length of 79 were refused, the message would name
    // another field or value.
    sintegra.Registros88STES.Add(novo(codigoCurto));
    c.adiciona(sintegra);
    // The failed run empties the lists, so the next case starts without the faulty record of this
    // one.
    EXPECT_EQ(falha(), c.mensagem);
    EXPECT_FALSE(fs::exists(arquivo));
  }
}

// The message names the register and the field with the value that does not fit, never the line,
// which holds data of other fields and says nothing of what to correct.
TEST_F(FyxoSintegraTest, AFieldTooWideIsNamedWithoutQuotingTheLine) {
  // Without its punctuation this number has 15 digits. The message quotes it in that form, as it
  // would have been written, not as it was entered.
  sintegra.Registro10.CNPJ = "123.456.789/0001-90";
  sintegra.Registro10.RazaoSocial = "Pão";
  const std::string mensagem = falha();
  EXPECT_EQ(mensagem, "Registro 10 inválido!\rCampo CNPJ: '123456789000190' ocupa 15 posições; o campo tem 14.");
  EXPECT_FALSE(fs::exists(arquivo));
}

TEST_F(FyxoSintegraTest, AnAmountThatIsNoNumberStopsGenerationWithoutLeavingAFile) {
  Registro50 semValor = registro50();
  semValor.Icms = std::numeric_limits<double>::quiet_NaN();
  // A valid note goes first, so the run fails after a good record and still must not leave a file.
  sintegra.Registros50.Add(novo(registro50()));
  sintegra.Registros50.Add(novo(semValor));
  // Not a number has no digits to quote, so this message gives the reason in place of a value and
  // a width.
  EXPECT_EQ(falha(), "Registro 50 inválido!\rCampo Icms: valor não numérico.");
  EXPECT_FALSE(fs::exists(arquivo));
  EXPECT_EQ(sintegra.Registros50.Count(), 0);
}

TEST_F(FyxoSintegraTest, WithValidator524EveryPrinterRecordNeedsItsDaysTotals) {
  struct Caso {
    const char* tipo;
    std::function<void(FyxoSintegra&)> adiciona;
  };
  Registro60M m = registro60M();
  // The 60A and 60I fixtures have another serial number and fail on that. The 60D below gets this
  // serial and fails on its time of day, so the whole date and time has to agree.
  m.NumSerie = "BE01";
  const Caso casos[] = {
      {"60A", [](FyxoSintegra& s) { s.Registros60A.Add(novo(registro60A())); }},
      {"60D",
       [](FyxoSintegra& s) {
         Registro60D d = registro60D();
         d.NumSerie = "BE01";
         d.Emissao = DateTime(2024, 3, 1, 0, 0, 1);  // a second off its 60M
         s.Registros60D.Add(novo(d));
       }},
      {"60I", [](FyxoSintegra& s) { s.Registros60I.Add(novo(registro60I())); }},
  };
  for (const Caso& c : casos) {
    sintegra.VersaoValidador = vv524;
    sintegra.Registros60M.Add(novo(m));
    c.adiciona(sintegra);
    const std::string serie = std::string(c.tipo) == "60D" ? "BE01" : "BE0123456789";
    // The message shows the day without the time, so a record that is only a second off is
    // reported with the very date its 60M has.
    EXPECT_EQ(falha(), std::string("Registro ") + c.tipo + " sem registro 60M correspondente!\r01/03/2024 - " + serie);
    EXPECT_EQ(sintegra.Registros60M.Count(), 0);
    EXPECT_FALSE(fs::exists(arquivo));
  }
}

TEST_F(FyxoSintegraTest, WithValidator524TheDaysOfEachPrinterFollowItsTotalsInDateAndReductionOrder) {
  sintegra.VersaoValidador = vv524;
  // Builds the daily totals of one printer; the day, the serial number and the CRZ are what the
  // expected order depends on.
  auto totais = [](int dia, const char* serie, int crz) {
    Registro60M m = registro60M();
    m.Emissao = DateTime(2024, 3, dia);
    m.NumSerie = serie;
    m.CRZ = crz;
    return m;
  };
  auto porAliquota = [](int dia, const char* serie, const char* st) {
    Registro60A a = registro60A();
    a.Emissao = DateTime(2024, 3, dia);
    a.NumSerie = serie;
    a.StAliquota = st;
    return a;
  };
  // The totals go in out of order. Day 2 has CRZ 5 and must still come after CRZ 9 of day 1: the
  // date decides first.
  sintegra.Registros60M.Add(novo(totais(2, "A", 5)));
  sintegra.Registros60M.Add(novo(totais(1, "B", 9)));
  sintegra.Registros60M.Add(novo(totais(1, "A", 3)));
  sintegra.Registros60A.Add(novo(porAliquota(2, "A", "F")));
  sintegra.Registros60A.Add(novo(porAliquota(1, "A", "I")));
  sintegra.Registros60A.Add(novo(porAliquota(1, "B", "N")));
  sintegra.Registros60A.Add(novo(porAliquota(1, "A", "1800")));
  Registro60D d = registro60D();
  d.Emissao = DateTime(2024, 3, 1);
  d.NumSerie = "B";
  sintegra.Registros60D.Add(novo(d));
  Registro60I i = registro60I();
  i.Emissao = DateTime(2024, 3, 2);
  i.NumSerie = "A";
  sintegra.Registros60I.Add(novo(i));
  sintegra.GeraArquivo();

  std::vector<std::string> corpo;
  for (const auto& l : linhas()) {
    const std::string t = tipo(l);
    // rfind with position 0 tests only the start of the string, so this passes over all lines
    // outside the 60 group.
    if (t.rfind("60", 0) != 0) continue;
    // The date takes offsets 3 to 10, so its day is at 9. The serial number starts at 11, and its
    // first letter is enough to tell A from B.
    std::string resumo = t + " " + l.substr(9, 2) + l.substr(11, 1);
    if (t == "60M") resumo += " " + l.substr(48, 6);
    if (t == "60A") resumo += " " + l.substr(31, 4);
    corpo.push_back(resumo);
  }
  EXPECT_EQ(corpo, (std::vector<std::string>{"60M 01A 000003", "60A 01A I   ", "60A 01A 1800", "60M 01B 000009",
                                             "60A 01B N   ", "60D 01B", "60M 02A 000005", "60A 02A F   ",
                                             "60I 02A"}));
  EXPECT_EQ(linhas()[11], linha90("6000000009", '2'));
}

TEST_F(FyxoSintegraTest, WithValidator523AllTotalsComeFirstAndPrinterRecordsNeedNoMatch) {
  sintegra.VersaoValidador = vv523;
  Registro60M dia2 = registro60M();
  dia2.Emissao = DateTime(2024, 3, 2);
  sintegra.Registros60M.Add(novo(dia2));
  sintegra.Registros60M.Add(novo(registro60M()));
  Registro60A semTotais = registro60A();
  // No 60M has this serial number. Version 5.2.4 would refuse the record; 5.2.3 writes it.
  semTotais.NumSerie = "OUTRA";
  sintegra.Registros60A.Add(novo(semTotais));
  sintegra.Registros60D.Add(novo(registro60D()));
  sintegra.Registros60A.Add(novo(registro60A()));
  sintegra.GeraArquivo();

  const auto l = linhas();
  EXPECT_EQ(tipos(), (std::vector<std::string>{"10", "11", "60M", "60M", "60A", "60A", "60D", "90", "90"}));
  // The totals of day 2 were added first, so this line shows that the 60M records are still sorted
  // by date.
  EXPECT_EQ(l[2].substr(3, 8), "20240301");
  // The unmatched 60A was added first and stays first, so these records are not sorted by serial
  // number here.
  EXPECT_EQ(l[4].substr(11, 5), "OUTRA");
  EXPECT_EQ(l[7], linha90("6000000005", '2'));
}

// Whatever register stands beside them, the pairs of register 90 add up to the lines of the file.
TEST_F(FyxoSintegraTest, WithoutMainRegistersThe60And61PairsStillCountTheirLines) {
  // pares is the text of all pairs on the first 90 line, total the pair of the grand total.
  struct Caso {
    const char* descricao;
    std::function<void(FyxoSintegra&)> adiciona;
    std::string pares;
    std::string total;
  };
  const Caso casos[] = {
      {"61R alone",
       [](FyxoSintegra& s) {
         // Two equal records are both written and counted: this list does not merge them as the
         // product tables do.
         s.Registros61R.Add(novo(registro61R()));
         s.Registros61R.Add(novo(registro61R()));
       },
       "6100000002", "9900000006"},
      {"61R beside 61",
       [](FyxoSintegra& s) {
         s.Registros61.Add(novo(registro61()));
         s.Registros61R.Add(novo(registro61R()));
       },
       "6100000002", "9900000006"},
      {"60R alone", [](FyxoSintegra& s) { s.Registros60R.Add(novo(registro60R())); }, "6000000001", "9900000005"},
      {"60A alone under 5.2.3, 60R and 61R",
       [](FyxoSintegra& s) {
         s.VersaoValidador = vv523;
         s.Registros60A.Add(novo(registro60A()));
         s.Registros60R.Add(novo(registro60R()));
         s.Registros61R.Add(novo(registro61R()));
       },
       "6000000002" "6100000001", "9900000007"},
  };
  for (const Caso& c : casos) {
    // Set before the case is added, so that a case may choose another version. The object is
    // shared by the cases and keeps its settings, while its lists are emptied by each run.
    sintegra.VersaoValidador = vv524;
    c.adiciona(sintegra);
    sintegra.GeraArquivo();
    const auto l = linhas();
    // Keeps size() - 2 below from wrapping round when the file has fewer than two lines.
    ASSERT_GE(l.size(), 2u) << c.descricao;
    EXPECT_EQ(l[l.size() - 2], linha90(c.pares, '2')) << c.descricao;
    EXPECT_EQ(l.back(), linha90(c.total, '2')) << c.descricao;
  }
}

TEST_F(FyxoSintegraTest, ProductTablesKeepOneRecordPerCode) {
  Registro75 segundo = registro75();
  segundo.Descricao = "Outro";
  EXPECT_EQ(sintegra.Registros75.Add(novo(registro75())), 0);
  // Add returns the index of the record with that code. Here that is 0 again, and the new record
  // with the description "Outro" is dropped.
  EXPECT_EQ(sintegra.Registros75.Add(novo(segundo)), 0);
  segundo.Codigo = "prod-01";  // codes are compared exactly
  EXPECT_EQ(sintegra.Registros75.Add(novo(segundo)), 1);
  EXPECT_EQ(sintegra.Registros75.GetRegistroExiste(std::string("PROD-01")), 0);
  EXPECT_EQ(sintegra.Registros75.GetRegistroExiste(std::string("PROD-02")), -1);

  EXPECT_EQ(sintegra.Registros74.Add(novo(registro74())), 0);
  EXPECT_EQ(sintegra.Registros74.Add(novo(registro74())), 0);

  Registro88Ean ean = registro88Ean();  // a code above 2^31
  EXPECT_EQ(sintegra.Registros88Ean.Add(novo(ean)), 0);
  EXPECT_EQ(sintegra.Registros88Ean.Add(novo(ean)), 0);
  // Adds 2^32, so a key cut to 32 bits would take this for the code already present and return 0.
  ean.Codigo += 4294967296;  // same low 32 bits
  EXPECT_EQ(sintegra.Registros88Ean.Add(novo(ean)), 1);
  sintegra.Informa88EAN = true;
  sintegra.GeraArquivo();

  const auto l = linhas();
  EXPECT_EQ(tipos(), (std::vector<std::string>{"10", "11", "74", "75", "75", "88EAN", "88EAN", "90", "90"}));
  // Upper case sorts before lower case, so PROD-01 is the first 75. Its description is that of the
  // first record, not of the one dropped.
  EXPECT_NE(l[3].find("Refrigerante de cola"), std::string::npos);
  EXPECT_EQ(l[7], linha90("7400000001" "7500000002" "8800000002", '2'));
}

TEST_F(FyxoSintegraTest, DatedListsAndTheProductTableAreWrittenInTheirOrder) {
  // Codes are sorted as text, so A10 comes before A2, unlike the note numbers of register 54.
  for (const char* codigo : {"B", "A2", "A10"}) {
    Registro75 r = registro75();
    r.Codigo = codigo;
    sintegra.Registros75.Add(novo(r));
  }
  for (int dia : {20, 5, 12}) {
    Registro51 r51 = registro51();
    r51.DataDocumento = DateTime(2024, 2, dia);
    sintegra.Registros51.Add(novo(r51));
    Registro70 r70 = registro70();
    r70.DataDocumento = DateTime(2024, 5, dia);
    sintegra.Registros70.Add(novo(r70));
    Registro71 r71 = registro71();
    r71.DataDocumento = DateTime(2024, 5, dia);
    sintegra.Registros71.Add(novo(r71));
    Registro86 r86 = registro86();
    r86.DataRegistro = DateTime(2024, 7, dia);
    sintegra.Registros86.Add(novo(r86));
  }
  sintegra.GeraArquivo();

  std::vector<std::string> ordem;
  for (const auto& l : linhas()) {
    const std::string t = tipo(l);
    // The day is read at offset 36 in 51, 70 and 71, but at 20 in 86; for 75 the first three
    // characters of the code are taken.
    if (t == "51" || t == "70" || t == "71") ordem.push_back(t + l.substr(36, 2));
    if (t == "86") ordem.push_back(t + l.substr(20, 2));
    if (t == "75") ordem.push_back(t + l.substr(18, 3));
  }
  EXPECT_EQ(ordem, (std::vector<std::string>{"5105", "5112", "5120", "7005", "7012", "7020", "7105", "7112",
                                             "7120", "75A10", "75A2 ", "75B  ", "8605", "8612", "8620"}));
}

TEST_F(FyxoSintegraTest, TextIsWrittenInWindows1252) {
  Registro75 r = registro75();
  r.Descricao = "Pão de açúcar ☕";
  sintegra.Registros75.Add(novo(r));
  sintegra.GeraArquivo();
  // The literal is split after \xFA because a hexadecimal escape takes in all the hexadecimal
  // digits that follow, and the c and a of "car" are such digits. The cup has no place in
  // Windows-1252 and becomes one question mark, not one for each of its bytes.
  EXPECT_EQ(linhas()[2].substr(40, 17), "P\xE3o de a\xE7\xFA" "car ?  ");
}

TEST_F(FyxoSintegraTest, AfterGenerationTheListsAreEmptyAndTheSingleRecordsKeepTheirValues) {
  Registro60M m = registro60M();
  m.NumSerie = registro60A().NumSerie;
  sintegra.Registros50.Add(novo(registro50()));
  sintegra.Registros60M.Add(novo(m));
  sintegra.Registros60A.Add(novo(registro60A()));
  sintegra.Registro88EC = registro88EC();
  sintegra.GeraArquivo();
  EXPECT_EQ(linhas().size(), 8u);

  // Nothing is added between the two runs. Registers 10, 11 and 88EC come out again because they
  // are single records, while 50, 60M and 60A are gone with their lists.
  sintegra.GeraArquivo();
  EXPECT_EQ(tipos(), (std::vector<std::string>{"10", "11", "88EC", "90", "90"}));
  // The punctuation is removed only in the line written; the record keeps the value as it was
  // entered.
  EXPECT_EQ(sintegra.Registro10.CNPJ, "12.345.678/0001-90");
  EXPECT_EQ(sintegra.Registros60A.Count(), 0);
}

TEST_F(FyxoSintegraTest, AFileThatCannotBeCreatedIsAnInputOutputErrorAndTheListsAreEmptied) {
  // The folder in between does not exist, so the path is well formed but the file cannot be
  // opened.
  sintegra.FileName = (dir / "nao-existe" / "sintegra.txt").string();
  sintegra.Registros50.Add(novo(registro50()));
  EXPECT_THROW(sintegra.GeraArquivo(), std::system_error);
  EXPECT_EQ(sintegra.Registros50.Count(), 0);
}

TEST(SintegraRegistroList, ListsAddReplaceAndRefuseIndexesOutsideThem) {
  Registros50 lista;
  EXPECT_EQ(lista.Add(novo(registro50())), 0);
  Registro50 outro = registro50();
  outro.Numero = "99";
  EXPECT_EQ(lista.Add(novo(outro)), 1);
  EXPECT_EQ(lista.GetObject(1).Numero, "99");
  // Replaces the record in its place, so the count stays at 2.
  lista.SetObject(0, novo(outro));
  EXPECT_EQ(lista.GetObject(0).Numero, "99");
  EXPECT_EQ(lista.Count(), 2);
  // With two records the last valid index is 1. Both ends are checked, and an index outside them
  // throws instead of reading past the list.
  EXPECT_THROW(lista.GetObject(2), std::out_of_range);
  EXPECT_THROW(lista.GetObject(-1), std::out_of_range);
  EXPECT_THROW(lista.SetObject(5, novo(outro)), std::out_of_range);
  EXPECT_THROW(lista.Add(nullptr), std::invalid_argument);
}

TEST(SintegraRegistroList, ProductTablesFindTheFirstRecordOfACodeAfterSortingReplacingAndClearing) {
  auto produto = [](const char* codigo) {
    Registro75 r = registro75();
    r.Codigo = codigo;
    return novo(r);
  };
  Registros75 lista;
  // Add answers with the index of the record: B, A and C take 0, 1 and 2, and the second A gets
  // the 1 of the first.
  EXPECT_EQ(lista.Add(produto("B")), 0);
  EXPECT_EQ(lista.Add(produto("A")), 1);
  EXPECT_EQ(lista.Add(produto("C")), 2);
  EXPECT_EQ(lista.Add(produto("A")), 1);
  EXPECT_EQ(lista.Count(), 3);

  // Sorting moves A to 0 and B to 1, so what the table remembers about the place of a code must
  // follow the new order.
  lista.Sort([](const Registro75& a, const Registro75& b) { return a.Codigo < b.Codigo; });
  EXPECT_EQ(lista.GetRegistroExiste(std::string("A")), 0);
  EXPECT_EQ(lista.GetRegistroExiste(std::string("C")), 2);
  EXPECT_EQ(lista.Add(produto("B")), 1);

  lista.SetObject(0, produto("D"));  // A leaves the list
  EXPECT_EQ(lista.GetRegistroExiste(std::string("A")), -1);
  EXPECT_EQ(lista.GetRegistroExiste(std::string("D")), 0);
  EXPECT_EQ(lista.Add(produto("A")), 3);
  // SetObject does not refuse a code that is already present, unlike Add. The list is now D, B, D,
  // A, and a search has to give the first D.
  lista.SetObject(2, produto("D"));  // a second D, behind the first
  EXPECT_EQ(lista.GetRegistroExiste(std::string("D")), 0);
  lista.SetObject(0, produto("E"));
  // With the first D replaced by E, the search must fall back to the second one instead of
  // reporting the code as absent.
  EXPECT_EQ(lista.GetRegistroExiste(std::string("D")), 2);
  EXPECT_EQ(lista.GetRegistroExiste(std::string("C")), -1);

  std::vector<std::string> codigos;
  for (const auto& r : lista) codigos.push_back(r->Codigo);
  EXPECT_EQ(codigos, (std::vector<std::string>{"E", "B", "D", "A"}));

  // The codes must be forgotten along with the records, or the next Add of B would return an old
  // index in an empty list.
  lista.Clear();
  EXPECT_EQ(lista.GetRegistroExiste(std::string("B")), -1);
  EXPECT_EQ(lista.Add(produto("B")), 0);

  Registros88Ean eans;
  Registro88Ean ean = registro88Ean();
  EXPECT_EQ(eans.Add(novo(ean)), 0);
  ean.Codigo = 7;
  EXPECT_EQ(eans.Add(novo(ean)), 1);
  EXPECT_EQ(eans.GetRegistroExiste(7), 1);
  // The code 7 is replaced by a second copy of the first code: 7 is no longer found, and the copy
  // does not hide the record at 0.
  eans.SetObject(1, novo(registro88Ean()));
  EXPECT_EQ(eans.GetRegistroExiste(7), -1);
  EXPECT_EQ(eans.GetRegistroExiste(registro88Ean().Codigo), 0);
}

// Sized so that searching the whole list on every Add would take minutes.
TEST(SintegraRegistroList, AProductTableOfManyCodesIsFilledWithoutSearchingItOnEveryAdd) {
  // Comparing each new code with those already present would take about 200000 * 200000 / 2 = 20
  // billion comparisons.
  constexpr int kProdutos = 200000;
  Registros75 lista;
  Registro75 r = registro75();
  // P, six digits and the closing zero take 8 of the 16 bytes.
  char codigo[16];
  for (int p = 0; p < kProdutos; ++p) {
    std::snprintf(codigo, sizeof codigo, "P%06d", p);
    r.Codigo = codigo;
    // ASSERT_EQ ends the test at the first wrong index instead of reporting up to 200000 of them.
    ASSERT_EQ(lista.Add(novo(r)), p);
  }
  // Adds a sample of the codes again, spread over the whole table. Each must give its old index,
  // and the count below must not grow.
  for (int p = 0; p < kProdutos; p += 997) {
    std::snprintf(codigo, sizeof codigo, "P%06d", p);
    r.Codigo = codigo;
    EXPECT_EQ(lista.Add(novo(r)), p);
  }
  EXPECT_EQ(lista.Count(), kProdutos);
  EXPECT_EQ(lista.GetObject(kProdutos - 1).Codigo, "P199999");
}

}  // namespace
}  // namespace sintegra
