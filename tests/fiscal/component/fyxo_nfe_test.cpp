/*
 * Checks the decisions FyxoNFe takes without contacting a service: model names, status classes,
 * which schema a text belongs to, which schema file is used, and when a status change is
 * announced. Rules with many cases are tables run through parameterised suites. The schema tests
 * redirect the install root, and in one case the program's own path, through guards that are set
 * before the component is built and undone when the test ends.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "platform/paths.h"
#include "tests/support/case_name.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fiscal {
namespace {

TEST(FyxoNFeModelo, TheModelPrefixFollowsTheSettingsAndTheNamespaceIsTheNationalOne) {
  FyxoNFe nfe;
  EXPECT_EQ(nfe.GetNomeModeloDFe(), "NFe");
  nfe.Configuracoes().Geral().setModeloDF(moNFCe);
  EXPECT_EQ(nfe.GetNomeModeloDFe(), "NFCe");
  EXPECT_EQ(nfe.GetNameSpaceURI(), "http://www.portalfiscal.inf.br/nfe");
  EXPECT_EQ(nfe.Configuracoes().WebServices().ResourceName(), "FyxoNFeServicos");
}

// A row of the table; nome also supplies the test's name through nomeDoCaso.
struct CasoAutorizacao {
  const char* nome;
  TpcnVersaoDF versao;
  TpcnModeloDF modelo;
  int uf;
  bool esperado;
};

class EhAutorizacao : public testing::TestWithParam<CasoAutorizacao> {};

TEST_P(EhAutorizacao, TellsWhetherTheAuthorisationServiceApplies) {
  FyxoNFe nfe;
  const auto& c = GetParam();
  EXPECT_EQ(nfe.EhAutorizacao(c.versao, c.modelo, c.uf), c.esperado);
}

// At 3.10 the one refused combination is NFCe in state 13: changing the state, the model or the
// version to 4.00 makes it true. The 3.00 and 2.00 rows are false.
INSTANTIATE_TEST_SUITE_P(Casos, EhAutorizacao,
                         testing::Values(CasoAutorizacao{"NFCe 3.10 in AM", ve310, moNFCe, 13, false},
                                         CasoAutorizacao{"NFCe 3.10 in SP", ve310, moNFCe, 35, true},
                                         CasoAutorizacao{"NFe 3.10 in AM", ve310, moNFe, 13, true},
                                         CasoAutorizacao{"NFCe 4.00 in AM", ve400, moNFCe, 13, true},
                                         CasoAutorizacao{"3.00", ve300, moNFe, 35, false},
                                         CasoAutorizacao{"2.00", ve200, moNFe, 35, false}),
                         testsupport::nomeDoCaso<CasoAutorizacao>);

TEST(FyxoNFeCstat, StatusClassesAreTheAuthorisedAndCancelledCodes) {
  FyxoNFe nfe;
  // Sweeps every code from 0 to 999 instead of sampling, so a code added to a class by mistake
  // also fails. The streamed c names the code in the failure text.
  for (int c = 0; c < 1000; ++c) {
    EXPECT_EQ(nfe.CstatConfirmada(c), c == 100 || c == 150) << c;
    // Processed is expected to be the same set as confirmed, so a cancelled code such as 101 is
    // not in it.
    EXPECT_EQ(nfe.CstatProcessado(c), c == 100 || c == 150) << c;
    EXPECT_EQ(nfe.CstatCancelada(c), c == 101 || c == 135 || c == 151 || c == 155) << c;
  }
}

struct CasoSchema {
  const char* nome;
  std::string xml;
  TSchemaNFe esperado;
};

class IdentificaSchema : public testing::TestWithParam<CasoSchema> {};

TEST_P(IdentificaSchema, PicksTheSchemaOfTheText) {
  FyxoNFe nfe;
  EXPECT_EQ(nfe.IdentificaSchema(GetParam().xml), GetParam().esperado);
}

// The blanks around the code require it to be trimmed before comparison. The fragment leaves
// elements open, so the schema has to be found by searching the text and not by parsing complete
// XML.
std::string evento(const char* tp) { return std::string("<evento><infEvento><tpEvento> ") + tp + " </tpEvento>"; }

// The last three rows fix the precedence and the fallback: a note marker wins over an event in the
// same text, element names are case-sensitive, and unrecognised text counts as a note.
INSTANTIATE_TEST_SUITE_P(
    Casos, IdentificaSchema,
    testing::Values(CasoSchema{"note", "<NFe><infNFe Id=\"x\">", schNfe},
                    CasoSchema{"cancellation", "<cancNFe><infCanc>", schcancNFe},
                    CasoSchema{"voiding", "<inutNFe><infInut>", schInutNFe},
                    CasoSchema{"correction letter", evento("110110"), schEnvCCe},
                    CasoSchema{"cancellation event", evento("110111"), schEnvEventoCancNFe},
                    CasoSchema{"recipient confirmation", evento("210210"), schEnvConfRecebto},
                    CasoSchema{"recipient unknown", evento("210220"), schEnvConfRecebto},
                    CasoSchema{"EPEC", evento("110140"), schEnvEPEC},
                    CasoSchema{"note and event", "<infNFe/>" + evento("110111"), schNfe},
                    CasoSchema{"upper case marker is not the element", "<INFEVENTO>", schNfe},
                    CasoSchema{"nothing", "<x/>", schNfe}),
    testsupport::nomeDoCaso<CasoSchema>);

TEST(FyxoNFeSchemas, WithoutASchemaFolderTheProgramsBundledSchemasAreUsed) {
  testsupport::TempDir raiz;
  // The install root points at an empty folder, so no schema can be found there.
  testsupport::ScopedEnv env{"CORVANEX_ROOT", raiz.path().c_str()};
  FyxoNFe nfe;
  const std::string bundled = PastaSchemasDoPrograma() + "/";
  // The configured path still names the install folder although it does not exist. The fallback
  // happens in the lookup and does not change the setting.
  EXPECT_EQ(nfe.Configuracoes().Arquivos().PathSchemas(), (raiz / "Schemas/").string());
  // The number 4.0 is written with two decimals, giving "nfe_v4.00.xsd".
  EXPECT_EQ(nfe.GerarNomeArqSchema(LayNfeAutorizacao, 4.0), bundled + "nfe_v4.00.xsd");
  EXPECT_EQ(nfe.GerarNomeArqSchemaEvento(schcancNFe, 1), bundled + "e110111_v1.00.xsd");
  EXPECT_TRUE(std::filesystem::exists(bundled + "nfe_v4.00.xsd"));

  // The install folder's own schemas, once there, are the ones read.
  std::filesystem::create_directories(raiz / "Schemas");
  std::filesystem::copy_file(bundled + "nfe_v4.00.xsd", raiz / "Schemas" / "nfe_v4.00.xsd");
  // A new component is used after the file has been put in place, so the result does not depend on
  // anything the first one may have kept.
  FyxoNFe outro;
  EXPECT_EQ(outro.GerarNomeArqSchema(LayNfeAutorizacao, 4.0), (raiz / "Schemas" / "nfe_v4.00.xsd").string());
}

// An installed program (<prefix>/bin/vondrel) reads <prefix>/share/vondrel/schemas/nfe; without
// it, the search names that folder.
TEST(FyxoNFeSchemas, TheProgramsSchemasLieBesideTheProgramAndAMissingFolderIsNamed) {
  testsupport::TempDir d;
  testsupport::ScopedEnv env{"CORVANEX_ROOT", (d / "raiz").c_str()};
  // The executable path is process-wide, so a destructor restores it even when the test leaves
  // early; otherwise later tests would look for schemas under this temporary folder.
  struct Programa {
    explicit Programa(const std::filesystem::path& p) { platform::paths::setExecutablePathForTesting(p); }
    ~Programa() { platform::paths::setExecutablePathForTesting({}); }
  } programa(d / "prefixo" / "bin" / "vondrel");
  const std::string instaladas = (d / "prefixo" / "share" / "vondrel" / "schemas" / "nfe").string();
  // The folder is derived from the program's path, bin/vondrel giving ../share/vondrel, and is
  // returned even though it does not exist yet.
  EXPECT_EQ(PastaSchemasDoPrograma(), instaladas);
  const auto semSchemas = [&](const char* caso) {
    SCOPED_TRACE(caso);
    FyxoNFe nfe;
    try {
      nfe.GerarNomeArqSchema(LayNfeAutorizacao, 4.0);
      ADD_FAILURE() << "no exception";
    } catch (const EFyxoDFeException& e) {
      EXPECT_EQ(std::string(e.what()), "Nenhum arquivo de Schema encontrado na pasta: \r\n" + instaladas + "/");
    }
  };
  semSchemas("no data folder at all");
  // Creates share/vondrel but not its schemas. The search must still name the schemas folder and
  // not settle for another place.
  std::filesystem::create_directories(d / "prefixo" / "share" / "vondrel" / "db");
  semSchemas("a data folder without its schemas");

  // One letter is enough as content because the lookup goes by the file's name and does not read
  // it.
  testsupport::writeFile(std::filesystem::path(instaladas) / "nfe_v4.00.xsd", "x");
  FyxoNFe nfe;
  EXPECT_EQ(nfe.GerarNomeArqSchema(LayNfeAutorizacao, 4.0), instaladas + "/nfe_v4.00.xsd");
}

TEST(FyxoNFeSchemas, EventSchemaNamesCarryTheModelOnlyForEPEC) {
  FyxoNFe nfe;
  // No schema files are placed under this path, so the expected event names are composed from the
  // folder, event code and version.
  nfe.Configuracoes().Arquivos().setPathSchemas("/esquemas");
  nfe.Configuracoes().Geral().setModeloDF(moNFCe);
  // For the same NFCe setting, EPEC gets the model inserted, e110140NFCe, while the cancellation
  // stays e110111.
  EXPECT_EQ(nfe.GerarNomeArqSchemaEvento(schEnvEPEC, 1), "/esquemas/e110140NFCe_v1.00.xsd");
  EXPECT_EQ(nfe.GerarNomeArqSchemaEvento(schcancNFe, 1), "/esquemas/e110111_v1.00.xsd");
  // Version 0 yields an empty name instead of a path ending in v0.00.
  EXPECT_EQ(nfe.GerarNomeArqSchemaEvento(schEnvCCe, 0), "");
  // The lower-case spelling shows that service names are matched without regard to case. A service
  // with no schema gives an empty text.
  EXPECT_EQ(nfe.NomeServicoToNomeSchema("nfeautorizacao"), "Nfe");
  EXPECT_EQ(nfe.NomeServicoToNomeSchema("RecepcaoEvento"), "envEvento");
  EXPECT_EQ(nfe.NomeServicoToNomeSchema("URL-QRCode"), "");
}

TEST(FyxoNFeSchemas, GerarNomeArqSchemaFindsTheFileOfTheLayout) {
  FyxoNFe nfe;
  // The macro must expand to a string literal, since it is joined to the rest of the path at
  // compile time.
  nfe.Configuracoes().Arquivos().setPathSchemas(VONDREL_SOURCE_ROOT "/schemas/nfe");
  EXPECT_EQ(nfe.GerarNomeArqSchema(LayNfeStatusServico, 4), VONDREL_SOURCE_ROOT "/schemas/nfe/consStatServ_v4.00.xsd");
  // This layout has no schema file, and that is answered with an empty name, not with the
  // exception raised when a folder lacks the file.
  EXPECT_EQ(nfe.GerarNomeArqSchema(LayNFeURLQRCode, 4), "");
}

TEST(FyxoNFeStatus, EachChangeFiresOnStatusChangeOnce) {
  FyxoNFe nfe;
  int vezes = 0;
  nfe.OnStatusChange = [&](FyxoDFe& c) {
    // The handler receives the base class type; comparing addresses proves it is this very
    // component and not a copy.
    EXPECT_EQ(&c, &nfe);
    ++vezes;
  };
  nfe.SetStatus(stNFeRecepcao);
  // Setting the current status again must stay silent, so the count is still 1 here and reaches 2
  // with the change to stIdle.
  nfe.SetStatus(stNFeRecepcao);
  EXPECT_EQ(vezes, 1);
  nfe.SetStatus(stIdle);
  EXPECT_EQ(vezes, 2);
}

}  // namespace
}  // namespace fiscal
