// The Signature element in its two byte forms: the text writer's (self-closed algorithm elements)
// and the tree writer's (every element opened and closed), and reading it back from a tree.

#include "fiscal/nfe/signature.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>

#include "fiscal/nfe/fyxo_xml_writer.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "schema_validation.h"

using namespace fiscal::nfe;

namespace {

// esperado pastes this URI in unescaped, so it must hold no character that XML escapes; the
// escaping case sets a URI of its own.
constexpr const char* kUri = "#NFe35240111222333000181550010000001231123456780";

// Spells out the expected bytes apart from the writers, so that a change in element order,
// namespace or algorithm shows as a mismatch. The two forms differ only in the elements made by
// vazio; an empty value gives an open tag followed at once by its close tag in both.
std::string esperado(const std::string& digest, const std::string& valor, const std::string& certificado,
                     bool arvore) {
  auto vazio = [&](const char* nome, const char* algoritmo) {
    std::string s = std::string("<") + nome + " Algorithm=\"" + algoritmo + "\"";
    return arvore ? s + "></" + nome + ">" : s + "/>";
  };
  return std::string("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>") +
         vazio("CanonicalizationMethod", "http://www.w3.org/TR/2001/REC-xml-c14n-20010315") +
         vazio("SignatureMethod", "http://www.w3.org/2000/09/xmldsig#rsa-sha1") + "<Reference URI=\"" + kUri +
         "\"><Transforms>" + vazio("Transform", "http://www.w3.org/2000/09/xmldsig#enveloped-signature") +
         vazio("Transform", "http://www.w3.org/TR/2001/REC-xml-c14n-20010315") + "</Transforms>" +
         vazio("DigestMethod", "http://www.w3.org/2000/09/xmldsig#sha1") + "<DigestValue>" + digest +
         "</DigestValue></Reference></SignedInfo><SignatureValue>" + valor +
         "</SignatureValue><KeyInfo><X509Data><X509Certificate>" + certificado +
         "</X509Certificate></X509Data></KeyInfo></Signature>";
}

// Supplies just the overrides and builds nothing itself, so that the tree test can call
// GerarSignature directly.
class EscritorDeTeste : public fiscal::xmlbase::FyxoXmlWriter {
 public:
  std::unique_ptr<fiscal::xmlbase::FyxoXmlWriterOptions> CreateOptions() override {
    return std::make_unique<fiscal::xmlbase::FyxoXmlWriterOptions>();
  }
  bool GerarXml() override { return true; }
};

TEST(Signature, UnsignedElementHasEmptyValuesAsOpenAndCloseTags) {
  Signature s;
  s.URI = kUri;
  EXPECT_TRUE(s.GerarXML());
  EXPECT_EQ(s.Gerador.ArquivoFormatoXML, esperado("", "", "", false));
}

TEST(Signature, TextFormMatchesTheSignedNoteFixture) {
  Signature s;
  s.URI = kUri;
  s.DigestValue = "q5Fj7Zc1sJ1+m0pG8iQhZ2X3a4E=";
  s.SignatureValue = "c2lnbmF0dXJl";
  s.X509Certificate = "Y2VydGlmaWNhdGU=";
  EXPECT_TRUE(s.GerarXML());
  EXPECT_EQ(s.Gerador.ArquivoFormatoXML, esperado(s.DigestValue, s.SignatureValue, s.X509Certificate, false));
  // Finding the whole element in a signed note on disk ties esperado and the writer to a third
  // source; the three values above must therefore stay equal to those in the fixture.
  EXPECT_NE(nfetest::lerFixture("nfe_assinada.xml").find(s.Gerador.ArquivoFormatoXML), std::string::npos);
}

TEST(Signature, TreeFormWritesEveryElementOpenAndClosed) {
  Signature s;
  s.URI = kUri;
  s.DigestValue = "ZGc=";
  s.SignatureValue = "c3Y=";
  s.X509Certificate = "Y2U=";
  EscritorDeTeste w;
  XmlNode raiz = w.GerarSignature(s);
  // The text is read from the document, not from the node, so the node has to be made its root
  // first.
  w.Document.SetRoot(raiz);
  EXPECT_EQ(w.Document.Xml(), esperado("ZGc=", "c3Y=", "Y2U=", true));
}

TEST(Signature, UriIsEscapedInTheAttribute) {
  Signature s;
  s.URI = "#a&b";
  s.GerarXML();
  // A bare ampersand in the attribute would make the XML malformed.
  EXPECT_NE(s.Gerador.ArquivoFormatoXML.find("<Reference URI=\"#a&amp;b\">"), std::string::npos);
}

TEST(Signature, OverlongValueRaisesAnAlertAndIsWrittenInFull) {
  Signature s;
  s.URI = kUri;
  s.X509Certificate = std::string(1000, 'A');
  // False reports the alert, not missing output: the text is still generated, and the last search
  // finds all 1000 characters in it.
  EXPECT_FALSE(s.GerarXML());
  ASSERT_EQ(s.Gerador.ListaDeAlertas.size(), 1u);
  // The alert gives the groups open at that point, the field's id and description, the reason and
  // the whole offending value in brackets.
  EXPECT_EQ(s.Gerador.ListaDeAlertas[0], "TAG:<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><KeyInfo>"
                                         "<X509Data> ID:XS21/X509Certificate(X509 Certificate) - Tamanho maior que o "
                                         "máximo permitido [" + std::string(1000, 'A') + "].");
  EXPECT_NE(s.Gerador.ArquivoFormatoXML.find(std::string(1000, 'A')), std::string::npos);
  // A later generation starts from a clean alert list.
  s.X509Certificate = "Y2U=";
  EXPECT_TRUE(s.GerarXML());
}

TEST(Signature, IndentedFormReturnsToLevelZero) {
  Signature s;
  s.URI = kUri;
  s.Gerador.Opcoes.IdentarXML = true;
  s.GerarXML();
  // Any other level would mean a group left open, and would shift whatever the same Gerador writes
  // next.
  EXPECT_EQ(s.Gerador.NivelIdentacao(), 0);
  EXPECT_TRUE(s.Gerador.ArquivoFormatoXML.starts_with("<Signature"));
  // Lines end in CR LF, and one level of nesting is three spaces.
  EXPECT_NE(s.Gerador.ArquivoFormatoXML.find("\r\n   <SignedInfo>\r\n"), std::string::npos);
}

TEST(LerSignature, ReadsTheFourValuesWhateverThePrefix) {
  // The prefix stands on every element, and blanks surround the URI and the signature value, so
  // the reader has to match local names and trim what it reads.
  const std::string xml =
      "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignedInfo><ds:Reference URI=\" #x \">"
      "<ds:DigestValue>dg</ds:DigestValue></ds:Reference></ds:SignedInfo><ds:SignatureValue> sv "
      "</ds:SignatureValue><ds:KeyInfo><ds:X509Data><ds:X509Certificate>ce</ds:X509Certificate></ds:X509Data>"
      "</ds:KeyInfo></ds:Signature>";
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "s.xml", nullptr, XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr);
  Signature s;
  fiscal::xmlbase::LerSignature(xmlDocGetRootElement(doc), s);
  EXPECT_EQ(s.URI, "#x");
  EXPECT_EQ(s.DigestValue, "dg");
  EXPECT_EQ(s.SignatureValue, "sv");
  EXPECT_EQ(s.X509Certificate, "ce");
  // The test owns the tree made by xmlReadMemory; the ASSERT above leaves early only when there is
  // nothing to free.
  xmlFreeDoc(doc);
}

TEST(LerSignature, MissingGroupRaisesAndNullDoesNothing) {
  // SignedInfo is present but holds no Reference, and KeyInfo is absent as well. A null node, by
  // contrast, is accepted without an exception.
  const std::string xml = "<Signature><SignedInfo/></Signature>";
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "s.xml", nullptr, XML_PARSE_NONET);
  Signature s;
  EXPECT_THROW(fiscal::xmlbase::LerSignature(xmlDocGetRootElement(doc), s), fiscal::EFyxoDFeException);
  EXPECT_NO_THROW(fiscal::xmlbase::LerSignature(nullptr, s));
  xmlFreeDoc(doc);
}

}  // namespace
