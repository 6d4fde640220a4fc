// Schema validation through the facade: the verdicts and messages of libxml2's last error, the
// schema kept between calls until its file changes, and a signed note validated as it comes
// from signing.

#include <gtest/gtest.h>

#include <thread>

#include "fiscal/webservices/security/dfe_ssl.h"
#include "pki.h"
#include "tests/support/temp_dir.h"

using namespace fiscal;
using namespace fiscal::webservices;

namespace {

const std::string kSchemaNFe = std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/nfe_v4.00.xsd";

std::string fixture(const std::string& nome) {
  return testsupport::readFile(std::filesystem::path(VONDREL_SOURCE_ROOT) / "tests/fixtures/nfe" / nome);
}

// The integer type is declared inline and has no name, which is why libxml2 calls it a "local
// atomic type" when it rejects "doze". "12" passes.
const char* kSchemaSimples =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"a\">"
    "<xs:simpleType><xs:restriction base=\"xs:integer\"/></xs:simpleType></xs:element></xs:schema>";

TEST(Validar, ASignedNoteIsValidAgainstTheNFeSchema) {
  auto ssl = pkitest::Facade();
  const std::string assinado =
      ssl->Assinar("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + fixture("nfe_w_nota.xml"), "NFe", "infNFe");
  // Starts with text in it, so the empty message expected below shows that a successful call
  // clears what an earlier one left.
  std::string msg = "anterior";
  EXPECT_TRUE(ssl->Validar(assinado, kSchemaNFe, msg)) << msg;
  EXPECT_EQ(msg, "");
  // The same text changed after signing is parsed again, not taken from the signing.
  std::string alterado = assinado;
  // 13 is the length of "<mod>55</mod>". If the note had no such element, find would give npos and
  // replace would throw, so the test cannot go on with an unchanged text.
  alterado.replace(alterado.find("<mod>55</mod>"), 13, "<mod>99</mod>");
  EXPECT_FALSE(ssl->Validar(alterado, kSchemaNFe, msg));
  EXPECT_EQ(msg, " --> 1840 - Element '{http://www.portalfiscal.inf.br/nfe}mod': [facet 'enumeration'] The value '99' is not "
                       "an element of the set {'55', '65'}.\n");
}

// One row of the table. nome becomes part of the test's name, so it must be unique and hold only
// letters, digits or underscores.
struct CasoValidar {
  std::string nome;
  std::string xml;
  std::string schema;  // text of the schema file; "@" in the message stands for its path
  bool valido;
  std::string mensagem;
};

class Validacao : public ::testing::TestWithParam<CasoValidar> {};

TEST_P(Validacao, GivesTheVerdictAndLibxml2sLastError) {
  const CasoValidar& c = GetParam();
  testsupport::TempDir tmp;
  testsupport::writeFile(tmp / "s.xsd", c.schema);
  auto ssl = pkitest::Facade();
  std::string msg;
  EXPECT_EQ(ssl->Validar(c.xml, (tmp / "s.xsd").string(), msg), c.valido);
  std::string esperado = c.mensagem;
  // The schema's path is known only once the temporary directory exists, so it goes into the
  // expected message here. Only the first "@" is replaced, and a message without one is compared
  // as it stands.
  if (const size_t p = esperado.find('@'); p != std::string::npos) esperado.replace(p, 1, (tmp / "s.xsd").string());
  EXPECT_EQ(msg, esperado);
  // Asked again, the schema kept from the first call gives the same answer.
  EXPECT_EQ(ssl->Validar(c.xml, (tmp / "s.xsd").string(), msg), c.valido);
  EXPECT_EQ(msg, esperado);
}

// The first two rows vary the document's value, the third breaks the document's XML and the last
// two break the schema. Each kind of failure has its own opening: none for a validation error,
// "Falha ao interpretar o XML" for parsing, "Schema inválido" for the schema.
INSTANTIATE_TEST_SUITE_P(
    LibXml2, Validacao,
    ::testing::Values(
        CasoValidar{"Valid", "<a>12</a>", kSchemaSimples, true, ""},
        CasoValidar{"InvalidValue", "<a>doze</a>", kSchemaSimples, false,
                    " --> 1824 - Element 'a': 'doze' is not a valid value of the local atomic type.\n"},
        CasoValidar{"NotXml", "<a>12", kSchemaSimples, false,
                    "Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> 77 - Premature end of data in tag a line 1\n"},
        CasoValidar{"SchemaThatIsNoSchema", "<a>12</a>", "<a>isto não é um schema</a>", false,
                    "Erro: Schema inválido --> 1772 - The XML document '@' is not a schema document.\n"},
        CasoValidar{"SchemaThatIsNotXml", "<a>12</a>", "texto solto", false,
                    "Erro: Schema inválido --> 3067 - Failed to parse the XML resource '@'.\n"}),
    [](const auto& caso) { return caso.param.nome; });

TEST(Validar, AChangedSchemaFileIsReadAgain) {
  testsupport::TempDir tmp;
  const auto arquivo = tmp / "s.xsd";
  testsupport::writeFile(arquivo, kSchemaSimples);
  // One facade serves both calls, so the second meets whatever the first one kept.
  auto ssl = pkitest::Facade();
  std::string msg;
  EXPECT_FALSE(ssl->Validar("<a>doze</a>", arquivo.string(), msg));
  std::string texto = kSchemaSimples;
  texto.replace(texto.find("xs:integer"), 10, "xs:string");
  testsupport::writeFile(arquivo, texto);
  // Both writes can fall within one tick of the file system's clock. Moving the time two seconds
  // on makes the change visible to a check that goes by modification time.
  std::filesystem::last_write_time(arquivo, std::filesystem::last_write_time(arquivo) + std::chrono::seconds(2));
  EXPECT_TRUE(ssl->Validar("<a>doze</a>", arquivo.string(), msg)) << msg;
}

}  // namespace
