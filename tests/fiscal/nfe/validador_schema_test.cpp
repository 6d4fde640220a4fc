// The schema validator: one parse of the official schema serving many documents, offline.

#include "fiscal/nfe/validador_schema.h"

#include <gtest/gtest.h>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "nfe_factory.h"

using namespace fiscal;
using namespace fiscal::nfe;
using namespace nfetest;

namespace {

TEST(ValidadorSchema, AcceptsAValidNoteAndNamesWhatIsWrongInAnother) {
  NFe n = NotaValida();
  const Escrita e = Escrever(n);
  // Starts with text in it to show that a successful validation clears what an earlier one left.
  std::string erros = "anterior";
  EXPECT_TRUE(SchemaNFe().Validar(e.xml, erros));
  EXPECT_EQ(erros, "");

  std::string invalida = e.xml;
  // Seven and eight are the lengths of the two tags. Both are renamed so that the document stays
  // well formed and fails on the schema, not in the parser.
  invalida.replace(invalida.find("<natOp>"), 7, "<natOpX>");
  invalida.replace(invalida.find("</natOp>"), 8, "</natOpX>");
  EXPECT_FALSE(SchemaNFe().Validar(invalida, erros));
  EXPECT_NE(erros.find("natOpX"), std::string::npos) << erros;
}

TEST(ValidadorSchema, MalformedTextIsReportedNotRaised) {
  std::string erros;
  // Neither element is closed, so parsing itself fails; the caller gets false and a message with
  // its own prefix.
  EXPECT_FALSE(SchemaNFe().Validar("<NFe><infNFe>", erros));
  EXPECT_TRUE(erros.starts_with("Documento XML mal formado")) << erros;
}

TEST(ValidadorSchema, EntitiesAreNeitherExpandedNorFetched) {
  const std::string xml =
      "<!DOCTYPE NFe [<!ENTITY x SYSTEM \"http://127.0.0.1:9/x\">]><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
      "&x;</NFe>";
  std::string erros;
  EXPECT_FALSE(SchemaNFe().Validar(xml, erros));
}

TEST(ValidadorSchema, AMissingSchemaFileRaises) {
  // The constructor loads the schema, so the failure comes before any document is given.
  EXPECT_THROW(ValidadorSchema("/nao/existe/nfe_v4.00.xsd"), EFyxoDFeException);
}

}  // namespace
