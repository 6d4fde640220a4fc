// Enveloped signatures made by the libxml2 back-end, compared with xmlsec1 (an independent signer
// and verifier, used only here): the values must be byte for byte those xmlsec1 writes into the
// same template, and xmlsec1 must accept the result. Then the rules of signing and checking.

#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include <libxml/globals.h>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/xml_dfe.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "fiscal/webservices/security/dfe_ssl_xml_sign_class.h"
#include "pki.h"
#include "tests/support/temp_dir.h"

using namespace fiscal;
using namespace fiscal::webservices;

namespace {

// Must equal the default namespace written in the documents below, since xmlsec1 gets it as part
// of the qualified name of the element that carries the Id.
constexpr const char* kNs = "http://www.portalfiscal.inf.br/nfe";
constexpr const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

std::string fixture(const std::string& nome) {
  return testsupport::readFile(std::filesystem::path(VONDREL_SOURCE_ROOT) / "tests/fixtures/nfe" / nome);
}

// Both searches take the first match, which is the outer element because its tag comes before
// SignatureValue and the others that start the same way. The 12 is the length of the closing tag,
// so that goes too. A text without a signature comes back unchanged.
std::string semAssinatura(std::string xml) {
  const size_t p = xml.find("<Signature");
  const size_t f = xml.find("</Signature>");
  if (p != std::string::npos && f != std::string::npos) xml.erase(p, f + 12 - p);
  return xml;
}

// Mirrors what signing does to the input: carriage returns and line feeds go, while spaces and
// tabs stay because they belong to the signed text.
std::string semQuebras(std::string s) {
  std::erase_if(s, [](char c) { return c == '\r' || c == '\n'; });
  return s;
}

std::string semBrancos(std::string s) {
  std::erase_if(s, [](char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t'; });
  return s;
}

// The content of the first element `tag` (with or without attributes).
std::string valor(const std::string& xml, const std::string& tag) {
  // The name is matched as a prefix, so a tag with attributes is found too, and the caller must
  // choose names whose first match is the wanted element. Absent, unclosed and empty elements all
  // give an empty string.
  const size_t p = xml.find("<" + tag);
  if (p == std::string::npos) return {};
  const size_t i = xml.find('>', p) + 1;
  const size_t f = xml.find("</" + tag + ">", i);
  return f == std::string::npos ? std::string() : xml.substr(i, f - i);
}

// The document with the signature template put before the closing tag of its root.
std::string comModelo(const std::string& xml, const std::string& modelo) {
  std::string r = xml;
  // The last closing tag is that of the root, as the documents used here have at most a line break
  // after it. The template therefore becomes the last child of the root.
  const size_t fim = r.rfind("</");
  r.insert(fim, modelo);
  return r;
}

// One document and how to sign it: docElement names the root, infElement the element under the
// signature. Where the cases feed the parameterized test, nome becomes part of the test name, so
// it must be unique and free of spaces and punctuation.
struct CasoDocumento {
  std::string nome;
  std::string xml;
  std::string docElement, infElement;
  TSSLDgst digest;
};

std::string nfe(const std::string& arquivo) { return std::string(kDecl) + "\n" + semAssinatura(fixture(arquivo)) + "\n"; }

// The justification text has accented letters and escaped characters, so its digest depends on
// UTF-8 bytes and on references being written in canonical form.
const std::string kEvento =
    std::string(kDecl) + "\n<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
    "<infEvento Id=\"ID1101113524011122233300018155001000000123112345678001\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb>"
    "<CNPJ>11222333000181</CNPJ><chNFe>35240111222333000181550010000001231123456780</chNFe>"
    "<dhEvento>2024-01-15T10:30:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
    "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"
    "<nProt>135240000000001</nProt><xJust>Cancelamento por erro de digitação &amp; &lt;valor&gt;</xJust>"
    "</detEvento></infEvento></evento>";

// More in scope than the document's own namespace: a prefixed declaration and an xml: attribute
// on the root, which Canonical XML carries onto the signed element and onto SignedInfo.
const std::string kEventoComEscopo =
    std::string(kDecl) + "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xml:lang=\"pt-BR\" versao=\"1.00\">"
    "<infEvento Id=\"ID110110\" b=\"2\" a=\"1\"><xCorrecao>Texto com \"aspas\" e tab\tfim</xCorrecao>"
    "<vazio></vazio></infEvento></evento>";

const std::string kInutilizacao =
    std::string(kDecl) + "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
    "<infInut Id=\"ID35241122233300018155001000000001000000010\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ>"
    "<cUF>35</cUF><ano>24</ano><CNPJ>11222333000181</CNPJ><mod>55</mod><serie>1</serie><nNFIni>1</nNFIni>"
    "<nNFFin>10</nNFFin><xJust>Numeracao pulada por falha no sistema</xJust></infInut></inutNFe>";

class AssinaturaComoXmlsec : public ::testing::TestWithParam<CasoDocumento> {};

TEST_P(AssinaturaComoXmlsec, HasTheValuesXmlsecWritesAndXmlsecAcceptsIt) {
  const CasoDocumento& c = GetParam();
  testsupport::TempDir tmp;
  auto ssl = pkitest::Facade();
  ssl->SSLDgst = c.digest;
  const std::string assinado = ssl->Assinar(c.xml, c.docElement, c.infElement);

  // The same template signed by xmlsec1.
  const std::string uri = EncontrarURI(c.xml, c.docElement);
  // The template goes into the untouched input, line breaks included, while our signer removes
  // them. The two digests can agree only if the signed element itself has no line breaks, so new
  // cases need that too.
  testsupport::writeFile(tmp / "modelo.xml", comModelo(c.xml, SignatureElement(uri, true, {}, c.digest)));
  // Without a DTD nothing tells xmlsec1 that Id is an identifier, so the reference to the signed
  // element could not be resolved unless this option names the element and its namespace.
  const std::string idAttr = std::string(" --id-attr:Id ") + kNs + ":" + c.infElement;
  const auto sign = pkitest::Executar("xmlsec1 --sign --pkcs12 '" + pkitest::Arquivo("empresa.pfx") +
                                      "' --pwd senha123" + idAttr + " '" + (tmp / "modelo.xml").string() + "'");
  ASSERT_EQ(sign.status, 0) << sign.texto;
  std::string referencia = sign.texto;
  // xmlsec1 wraps Base64 at 64 columns, also inside the DigestValue it then signs: a SHA-512 digest
  // (88 characters) gets a line break there, so its SignatureValue covers other bytes than a one-line
  // SignedInfo. For that digest the SignatureValue is checked by xmlsec1's verification below.
  if (valor(referencia, "DigestValue").find('\n') != std::string::npos) {
    const std::string nosso = "<SignatureValue>" + valor(assinado, "SignatureValue") + "</SignatureValue>";
    const size_t p = referencia.find("<SignatureValue>");
    // 17 is the length of the closing tag, so the whole element is swapped for ours, on one line.
    referencia.replace(p, referencia.find("</SignatureValue>") + 17 - p, nosso);
  }
  for (const char* tag : {"DigestValue", "SignatureValue", "X509Certificate"})
    EXPECT_EQ(valor(assinado, tag), semBrancos(valor(referencia, tag))) << tag;

  // Exact form: the input without line breaks, the one-line Signature as the last child of the root.
  std::string assinatura = SignatureElement(uri, true, {}, c.digest);
  // The template writes its algorithm elements in the self-closing form, but the signed output has
  // a start tag and an end tag with nothing between them, because Canonical XML has no
  // self-closing form. The pattern keeps the element name and the Algorithm value and rewrites the
  // rest.
  assinatura = std::regex_replace(assinatura, std::regex("<(\\w+) Algorithm=\"([^\"]*)\" />"),
                                  "<$1 Algorithm=\"$2\"></$1>");
  // Fills the three empty elements of the template with the values from xmlsec1. Each must occur
  // in its empty form, since replace throws when the search finds nothing.
  for (const char* tag : {"DigestValue", "SignatureValue", "X509Certificate"}) {
    const std::string vazio = std::string("<") + tag + "></" + tag + ">";
    assinatura.replace(assinatura.find(vazio), vazio.size(),
                       std::string("<") + tag + ">" + semBrancos(valor(referencia, tag)) + "</" + tag + ">");
  }
  // Comparing the whole text also catches changes that the three values alone would not show, such
  // as a lost declaration or reordered attributes.
  EXPECT_EQ(assinado, comModelo(semQuebras(c.xml), assinatura));

  testsupport::writeFile(tmp / "assinado.xml", assinado);
  const auto verify = pkitest::Executar("xmlsec1 --verify --trusted-pem '" + pkitest::Arquivo("ca-rfb.pem") + "'" +
                                        idAttr + " '" + (tmp / "assinado.xml").string() + "' 2>&1");
  EXPECT_EQ(verify.status, 0) << verify.texto;

  std::string msg;
  EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, c.infElement)) << msg;
  EXPECT_EQ(msg, "");
}

// Only the SHA-512 case enters the branch that swaps SignatureValue: digests of 20 and 32 bytes
// take 28 and 44 Base64 characters and fit a 64-column line, while 64 bytes take 88.
INSTANTIATE_TEST_SUITE_P(
    LibXml2, AssinaturaComoXmlsec,
    ::testing::Values(CasoDocumento{"NFe", nfe("nfe_w_nota.xml"), "NFe", "infNFe", dgstSHA1},
                      CasoDocumento{"NFeWithEveryGroup", nfe("nfe_w_maxima.xml"), "NFe", "infNFe", dgstSHA1},
                      CasoDocumento{"NFCeWithInfNFeSuplBeforeTheSignature", nfe("nfe_w_nfce.xml"), "NFe", "infNFe",
                                    dgstSHA1},
                      CasoDocumento{"Evento", kEvento, "evento", "infEvento", dgstSHA1},
                      CasoDocumento{"EventoWithMoreInScope", kEventoComEscopo, "evento", "infEvento", dgstSHA1},
                      CasoDocumento{"EventoInSHA256", kEvento, "evento", "infEvento", dgstSHA256},
                      CasoDocumento{"InutNFeInSHA512", kInutilizacao, "inutNFe", "infInut", dgstSHA512}),
    [](const auto& caso) { return caso.param.nome; });

TEST(LibXml2, TheNFCeSignatureComesAfterInfNFeSupl) {
  auto ssl = pkitest::Facade();
  const std::string assinado = ssl->Assinar(nfe("nfe_w_nfce.xml"), "NFe", "infNFe");
  EXPECT_NE(assinado.find("</infNFeSupl><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"), std::string::npos);
}

TEST(LibXml2, ResigningReplacesTheOldSignature) {
  auto ssl = pkitest::Facade();
  const std::string comStandIn = std::string(kDecl) + fixture("nfe_w_nota.xml");
  const std::string uma = ssl->Assinar(comStandIn, "NFe", "infNFe");
  const std::string duas = ssl->Assinar(uma, "NFe", "infNFe");
  for (const std::string& s : {uma, duas}) {
    size_t n = 0;
    // The space after the name leaves SignatureValue and SignatureMethod out of the count.
    for (size_t p = s.find("<Signature "); p != std::string::npos; p = s.find("<Signature ", p + 1)) ++n;
    EXPECT_EQ(n, 1u);
  }
  // RSA signatures with this padding are deterministic, so equal bytes also show that the old
  // signature was not part of what was signed.
  EXPECT_EQ(uma, duas);
}

// The signer writes the signed note from the text it read when that text reads back unchanged, and
// writes its tree otherwise: the same note spelled either way must come out byte for byte the same.
TEST(LibXml2, ANoteIsSignedToTheSameBytesWhetherItsTextIsReusedOrItsTreeWritten) {
  auto ssl = pkitest::Facade();
  const std::string nota = fixture("nfe_w_nota.xml");  // as the writer writes it, with its stand-in signature
  // Guards for the replacements below: a fixture that no longer has these texts would make find
  // return npos and replace throw.
  ASSERT_NE(nota.find("versao=\"4.00\""), std::string::npos);
  ASSERT_NE(nota.find("VENDA DE MERCADORIA<"), std::string::npos);
  for (const std::string& declaracao : {std::string(kDecl), std::string()}) {
    const std::string lido = ssl->Assinar(declaracao + nota, "NFe", "infNFe");
    std::string aspasSimples = nota;
    // 13 is the length of the attribute with its quotes. Single and double quotes mean the same to
    // a parser, but the text no longer reads back unchanged.
    aspasSimples.replace(aspasSimples.find("versao=\"4.00\""), 13, "versao='4.00'");
    std::string referencia = nota;
    // Only the 19 characters of the value are replaced and the bracket stays. Character 65 is the
    // letter A, so the value is the same once parsed.
    referencia.replace(referencia.find("VENDA DE MERCADORIA<"), 19, "VENDA DE MERCADORI&#65;");
    // The third spelling cuts the first five characters, the root's opening and one space, and
    // puts them back with two spaces.
    for (const std::string& outra : {aspasSimples, referencia, "<NFe  " + nota.substr(5)})
      EXPECT_EQ(ssl->Assinar(declaracao + outra, "NFe", "infNFe"), lido) << outra.substr(0, 120);
  }
}

// One facade signs document after document with what it kept from the previous ones (the template
// of the last signature options): each must come out as a facade of its own signs it.
TEST(LibXml2, ASequenceOfDocumentsAndDigestsIsSignedAsEachAlone) {
  // Neighbours differ in digest, in element or in both, one has no Id, and the last repeats the
  // first, so anything left over from an earlier document would show.
  const std::vector<CasoDocumento> sequencia = {
      {"", nfe("nfe_w_nota.xml"), "NFe", "infNFe", dgstSHA1},
      {"", kEvento, "evento", "infEvento", dgstSHA256},
      {"", nfe("nfe_w_nfce.xml"), "NFe", "infNFe", dgstSHA256},
      {"", kInutilizacao, "inutNFe", "infInut", dgstSHA1},
      {"", std::string(kDecl) + "<consulta><dados>1</dados></consulta>", "consulta", "dados", dgstSHA1},
      {"", nfe("nfe_w_nota.xml"), "NFe", "infNFe", dgstSHA1}};
  auto ssl = pkitest::Facade();
  for (const CasoDocumento& c : sequencia) {
    ssl->SSLDgst = c.digest;
    auto sozinho = pkitest::Facade();
    sozinho->SSLDgst = c.digest;
    EXPECT_EQ(ssl->Assinar(c.xml, c.docElement, c.infElement), sozinho->Assinar(c.xml, c.docElement, c.infElement))
        << c.docElement << " " << static_cast<int>(c.digest);
  }
}

TEST(LibXml2, WithoutADeclarationInThereIsNoneOut) {
  auto ssl = pkitest::Facade();
  const std::string assinado = ssl->Assinar(semAssinatura(fixture("nfe_w_nota.xml")), "NFe", "infNFe");
  // Searching backwards from position 0 tests the start of the text: the root comes first, with no
  // declaration added.
  EXPECT_EQ(assinado.rfind("<NFe xmlns=", 0), 0u) << assinado.substr(0, 80);
  std::string msg;
  EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, "infNFe")) << msg;
}

TEST(LibXml2, ADocumentInAnotherEncodingIsConvertedToUtf8BeforeSigning) {
  auto ssl = pkitest::Facade();
  // C7 and DA are Ç and Ú in ISO-8859-1. The literal is split before CAR because C and A are hex
  // digits and would be read as part of the escape.
  const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><evento><infEvento Id=\"ID1\">"
                             "<xJust>A\xC7\xDA" "CAR</xJust></infEvento></evento>";
  const std::string assinado = ssl->Assinar(latin1, "evento", "infEvento");
  // The expected letters are UTF-8, two bytes each, so finding them shows a conversion and not a
  // copy of the input bytes.
  EXPECT_NE(assinado.find("<xJust>AÇÚCAR</xJust>"), std::string::npos) << assinado;
  std::string msg;
  EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, "infEvento")) << msg;
  try {
    ssl->Assinar("<?xml version=\"1.0\" encoding=\"X-NAO-EXISTE\"?><a Id=\"1\"/>", "a", "a");
    ADD_FAILURE() << "an unknown encoding was accepted";
  } catch (const EFyxoDFeException& e) {
    EXPECT_STREQ(e.what(), "Erro: Codificação \"X-NAO-EXISTE\" do XML não suportada");
  }
}

TEST(LibXml2, LineBreaksInsideTheSignedElementStillGiveASignatureThatVerifies) {
  auto ssl = pkitest::Facade();
  // Breaks stand before the root, between elements and within a text, where the two lines end up
  // joined with no space between them.
  const std::string indentado = std::string(kDecl) +
                                "\r\n<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\">\r\n  <infEvento Id=\"ID7\">\n"
                                "    <xJust>linha um\nlinha dois</xJust>\n  </infEvento>\n</evento>\n";
  const std::string assinado = ssl->Assinar(indentado, "evento", "infEvento");
  EXPECT_EQ(assinado.find('\n'), std::string::npos);
  EXPECT_EQ(assinado.find('\r'), std::string::npos);
  std::string msg;
  EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, "infEvento")) << msg;
  testsupport::TempDir tmp;
  testsupport::writeFile(tmp / "a.xml", assinado);
  // xmlsec1 reads only the result, so its digest can match only if ours was taken after the breaks
  // were removed.
  const auto verify = pkitest::Executar("xmlsec1 --verify --trusted-pem '" + pkitest::Arquivo("ca-rfb.pem") +
                                        "' --id-attr:Id " + kNs + ":infEvento '" + (tmp / "a.xml").string() + "' 2>&1");
  EXPECT_EQ(verify.status, 0) << verify.texto;
}

TEST(LibXml2, ADocumentWithoutIdIsSignedWithAnEmptyUriOverTheWholeDocument) {
  auto ssl = pkitest::Facade();
  const std::string assinado = ssl->Assinar(std::string(kDecl) + "<consulta><dados>1</dados></consulta>", "consulta",
                                            "dados");
  // An empty URI refers to the whole document that holds the signature, so xmlsec1 needs no Id
  // option below.
  EXPECT_NE(assinado.find("<Reference URI=\"\">"), std::string::npos);
  std::string msg;
  EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, "dados")) << msg;
  testsupport::TempDir tmp;
  testsupport::writeFile(tmp / "a.xml", assinado);
  const auto verify = pkitest::Executar("xmlsec1 --verify --trusted-pem '" + pkitest::Arquivo("ca-rfb.pem") + "' '" +
                                        (tmp / "a.xml").string() + "' 2>&1");
  EXPECT_EQ(verify.status, 0) << verify.texto;
}

TEST(LibXml2, VerificarAssinaturaTellsAChangedContentFromAChangedSignatureValue) {
  auto ssl = pkitest::Facade();
  const std::string assinado = ssl->Assinar(nfe("nfe_w_nota.xml"), "NFe", "infNFe");
  std::string msg;

  std::string alterado = assinado;
  const size_t p = alterado.find("<nNF>1234</nNF>");
  ASSERT_NE(p, std::string::npos);
  // The offset 5 skips the opening tag, so 1234 becomes 9234: the digest of the content changes
  // while the signature over SignedInfo stays intact.
  alterado[p + 5] = '9';
  EXPECT_FALSE(ssl->VerificarAssinatura(alterado, msg, "infNFe"));
  EXPECT_EQ(msg, "DigestValue não confere. Conteúdo de \"infNFe\" foi alterado");

  std::string outroValor = assinado;
  // 16 is the length of the opening tag. The first Base64 character is exchanged for another valid
  // one, so the text still decodes and only the RSA check fails.
  const size_t v = outroValor.find("<SignatureValue>") + 16;
  outroValor[v] = outroValor[v] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(ssl->VerificarAssinatura(outroValor, msg, "infNFe"));
  // The digest still matches, so the answer is false without a message. The text left by the
  // previous check must have been cleared.
  EXPECT_EQ(msg, "");

  // A digest that merely contains the right one is not the right one.
  std::string digestMaior = assinado;
  const size_t d = digestMaior.find("</DigestValue>");
  digestMaior.insert(d, "AAAA");
  EXPECT_FALSE(ssl->VerificarAssinatura(digestMaior, msg, "infNFe"));
  EXPECT_EQ(msg, "DigestValue não confere. Conteúdo de \"infNFe\" foi alterado");
}

TEST(LibXml2, CheckingASignatureUnloadsTheCompanyCertificate) {
  auto ssl = pkitest::Facade();
  const std::string assinado = ssl->Assinar(kEvento, "evento", "infEvento");
  // Signing loads the company certificate, which the check below then drops: callers cannot count
  // on it staying loaded after verifying.
  ASSERT_TRUE(ssl->CertificadoLido());
  std::string msg;
  EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, "infEvento"));
  EXPECT_FALSE(ssl->CertificadoLido());
  // The next signature loads the company certificate again.
  EXPECT_EQ(ssl->Assinar(kEvento, "evento", "infEvento"), assinado);
}

TEST(LibXml2, SignatureMethodsOtherThanRsaShaAreRefused) {
  auto ssl = pkitest::Facade();
  std::string assinado = ssl->Assinar(kEvento, "evento", "infEvento");
  const std::string sha1 = "xmldsig#rsa-sha1";
  // Only the algorithm name changes. The call must throw and not just return false, and the
  // message quotes the part after the number sign.
  assinado.replace(assinado.find(sha1), sha1.size(), "xmldsig#rsa-md5");
  std::string msg;
  try {
    ssl->VerificarAssinatura(assinado, msg, "infEvento");
    ADD_FAILURE() << "rsa-md5 accepted";
  } catch (const EFyxoDFeException& e) {
    EXPECT_STREQ(e.what(), "Digest Algorithm, \"rsa-md5\" não suportado");
  }
  EXPECT_EQ(DFeSSLXmlSignClass::GetSignDigestAlgorithm(
                "<SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>"),
            dgstSHA256);
  EXPECT_THROW(DFeSSLXmlSignClass::GetSignDigestAlgorithm("<a/>"), EFyxoDFeException);
}

struct CasoErro {
  std::string nome;
  std::string xml, docElement, infElement;
  std::string mensagem;  // the start of the message
};

class ErrosDeAssinatura : public ::testing::TestWithParam<CasoErro> {};

TEST_P(ErrosDeAssinatura, RaiseTheirMessages) {
  auto ssl = pkitest::Facade();
  try {
    ssl->Assinar(GetParam().xml, GetParam().docElement, GetParam().infElement);
    ADD_FAILURE() << "signed";
  } catch (const EFyxoDFeException& e) {
    // Searching backwards from position 0 compares the beginning only, because the parser adds its
    // own detail after the arrow.
    EXPECT_EQ(std::string(e.what()).rfind(GetParam().mensagem, 0), 0u) << e.what();
  }
}

// The cases stop at successive steps: text that does not parse, a parsed tree without the document
// element, and a tree that has it but not the element to sign.
INSTANTIATE_TEST_SUITE_P(
    LibXml2, ErrosDeAssinatura,
    ::testing::Values(
        CasoErro{"NotXml", "<NFe><infNFe Id=\"NFe1\">", "NFe", "infNFe",
                 "Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> "},
        CasoErro{"NoDocElement", "<outro><infNFe Id=\"NFe1\">x</infNFe></outro>", "NFe", "infNFe",
                 "Nenhum elemento encontrado"},
        CasoErro{"NoInfElement", "<NFe><outro Id=\"NFe1\">x</outro></NFe>", "NFe", "infNFe",
                 "Erro: Falha ao localizar o nó de Assinatura"}),
    [](const auto& caso) { return caso.param.nome; });

TEST(LibXml2, EntitiesAreNeitherExpandedNorFetched) {
  auto ssl = pkitest::Facade();
  testsupport::TempDir tmp;
  testsupport::writeFile(tmp / "segredo.txt", "SEGREDO-LOCAL");
  std::string bomba = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE evento [<!ENTITY a \"aaaaaaaaaa\">";
  // Each entity refers ten times to the one before it: 10^11 characters when expanded.
  for (char e = 'b'; e <= 'k'; ++e) {
    // Entity a has 10 characters, b expands to 100, c to 1,000 and so on up to k with 10^11. The
    // outer loop runs ten times, from b to k.
    bomba += std::string("<!ENTITY ") + e + " \"";
    for (int i = 0; i < 10; ++i) bomba += std::string("&") + static_cast<char>(e - 1) + ";";
    bomba += "\">";
  }
  bomba += "<!ENTITY ext SYSTEM \"file://" + (tmp / "segredo.txt").string() + "\">]>"
           "<evento><infEvento Id=\"ID1\"><x>&k;</x><y>&ext;</y></infEvento></evento>";
  // The parser refuses the bomb itself (its expansion would loop past any limit); references that
  // stay unexpanded have no canonical form here. Either way the document is refused, and nothing
  // was read from the file or multiplied.
  for (const std::string& doc :
       {bomba, std::string("<!DOCTYPE evento [<!ENTITY a \"aaaaaaaaaa\">]><evento><infEvento Id=\"ID1\">&a;</infEvento></evento>")}) {
    try {
      ssl->Assinar(doc, "evento", "infEvento");
      ADD_FAILURE() << "a document with entity references in the signed element was signed";
    } catch (const EFyxoDFeException& e) {
      const std::string msg = e.what();
      // Which message comes depends on where the document is stopped: at parsing or, for
      // references left in the tree, at canonicalization.
      EXPECT_TRUE(msg == "Erro ao aplicar transformação C14N" ||
                  msg == "Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> 89 - Detected an entity reference loop\n")
          << msg;
    }
  }
  // Outside the signed element they are written back as references.
  const std::string fora = ssl->Assinar(
      "<!DOCTYPE evento [<!ENTITY e SYSTEM \"file://" + (tmp / "segredo.txt").string() +
          "\">]><evento><infEvento Id=\"ID1\">x</infEvento><extra>&e;</extra></evento>",
      "evento", "infEvento");
  // This document is signed, so the output itself can be searched: the file's text must be missing
  // and the reference must still be there.
  EXPECT_EQ(fora.find("SEGREDO-LOCAL"), std::string::npos);
  EXPECT_NE(fora.find("<extra>&e;</extra>"), std::string::npos);
  // The process-wide parser defaults are left as they were, so later parses stay safe too.
  EXPECT_EQ(xmlSubstituteEntitiesDefaultValue, 0);
  EXPECT_EQ(xmlLoadExtDtdDefaultValue, 0);
}

struct CasoHostil {
  std::string nome;
  std::string xml;
  std::string mensagem;  // the start of MsgErro
};

// The result is well-formed, so a refusal comes from depth alone. At 100,000 levels it is far past
// the default limit of libxml2.
std::string aninhado(int niveis) {
  std::string s;
  for (int i = 0; i < niveis; ++i) s += "<a>";
  for (int i = 0; i < niveis; ++i) s += "</a>";
  return s;
}

class DocumentosHostis : public ::testing::TestWithParam<CasoHostil> {};

TEST_P(DocumentosHostis, AreAnsweredWithAMessageWhenCheckedAndValidated) {
  auto ssl = pkitest::Facade();
  std::string msg;
  // Both calls must answer false instead of throwing: an exception that escaped would end the test
  // as failed.
  EXPECT_FALSE(ssl->VerificarAssinatura(GetParam().xml, msg, "infNFe"));
  EXPECT_EQ(msg.rfind(GetParam().mensagem, 0), 0u) << msg.substr(0, 200);
  EXPECT_FALSE(ssl->Validar(GetParam().xml, std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/nfe_v4.00.xsd", msg));
  EXPECT_FALSE(msg.empty());
}

// Truncated leaves elements open. C3 announces a two-byte UTF-8 character, but 28 is no
// continuation byte. Unsigned parses well and fails only when the signature is looked for.
INSTANTIATE_TEST_SUITE_P(
    LibXml2, DocumentosHostis,
    ::testing::Values(
        CasoHostil{"Truncated", nfe("nfe_w_nota.xml").substr(0, 2000), "Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> "},
        CasoHostil{"NestedPastAnyRealDepth", aninhado(100000), "Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> "},
        CasoHostil{"BytesThatAreNotUtf8", std::string(kDecl) + "<NFe>\xC3\x28</NFe>",
                   "Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> "},
        CasoHostil{"Unsigned", nfe("nfe_w_nota.xml"), "Erro: Falha ao localizar o nó de Assinatura"}),
    [](const auto& caso) { return caso.param.nome; });

}  // namespace
