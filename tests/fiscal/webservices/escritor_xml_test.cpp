// The one-pass writer of signed documents against libxml2's own saving of the same tree, and the
// signer's shortcut of writing the signed text from the text read against writing its tree.

#include "fiscal/webservices/security/escritor_xml.h"

#include "fiscal/webservices/security/c14n_subconjunto.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Output callback for libxml2's saver: contexto is the std::string that referencia hands over, and
// the bytes come in pieces, so each call appends. The return value is the number of bytes taken,
// and a negative one would tell libxml2 that the write failed.
int anexar(void* contexto, const char* buffer, int tamanho) {
  static_cast<std::string*>(contexto)->append(buffer, static_cast<size_t>(tamanho));
  return tamanho;
}

std::string referencia(xmlDoc* doc) {
  std::string r;
  // XML_SAVE_NO_EMPTY makes libxml2 write <vazio></vazio> instead of <vazio/>, so that is the form
  // the one-pass writer is held to. No close callback is given because the string belongs to this
  // function.
  xmlSaveCtxt* ctx = xmlSaveToIO(anexar, nullptr, &r, "UTF-8", XML_SAVE_NO_EMPTY);
  xmlSaveDoc(ctx, doc);
  // Closing flushes what libxml2 still holds in its buffer; reading r before this could miss the
  // end of the document.
  xmlSaveClose(ctx);
  return r;
}

struct Caso {
  // Becomes part of the test's name through the suite's name function, so gtest needs it unique
  // and free of blanks and punctuation.
  const char* nome;
  const char* xml;
  bool rapido;  // written by the one-pass writer (otherwise left to libxml2)
};

class EscritorXml : public ::testing::TestWithParam<Caso> {};

TEST_P(EscritorXml, WritesWhatLibxml2Saves) {
  const char* xml = GetParam().xml;
  // No encoding is passed in, so the parser takes it from the declaration alone. The case without
  // a declared encoding depends on this: naming one here would hide the difference it checks.
  xmlDoc* doc = xmlReadMemory(xml, static_cast<int>(std::strlen(xml)), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR);
  ASSERT_NE(doc, nullptr);
  const auto escrito = fiscal::webservices::EscreverDocumentoUtf8(doc);
  // An empty result is the writer's way of leaving the document to libxml2, so refusing is checked
  // as strictly as writing. The comparison with libxml2's text then runs only for the documents
  // that were written.
  ASSERT_EQ(escrito.has_value(), GetParam().rapido);
  if (escrito) {
    EXPECT_EQ(*escrito, referencia(doc));
  }
  xmlFreeDoc(doc);
}

// The escapes matter for reading back: a raw tab or line break inside an attribute would be
// normalised to a blank by the next parser, so it has to leave as a character reference. A
// lower-case "utf-8" with a standalone value is accepted here, although the text shortcut tested
// further down turns both away.
INSTANTIATE_TEST_SUITE_P(
    Casos, EscritorXml,
    ::testing::Values(
        Caso{"NFeLikeDocument",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
             "<infNFe versao=\"4.00\" Id=\"NFe1\"><xNome>AÇÚCAR &amp; CIA &lt;LTDA&gt;</xNome><vazio/></infNFe></NFe>",
             true},
        Caso{"AttributeEscapes",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a v=\"&lt;&gt;&amp;&quot;&#9;&#10;&#13;'ç\" b='x\"y'>t&#13;</a>", true},
        Caso{"PrefixesCommentsAndProcessingInstructions",
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><?antes dados?><!--c--><p:a xmlns:p=\"urn:p\" "
             "xmlns=\"urn:d\" p:x=\"1\" xml:lang=\"pt\"><?vazio?><b xmlns=\"\"><![CDATA[<texto>]]></b></p:a><!--fim-->",
             true},
        Caso{"StandaloneNo", "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><a/>", true},
        Caso{"DoctypeIsLeftToLibxml2", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
             false},
        Caso{"NoDeclaredEncodingIsLeftToLibxml2", "<a>ç</a>", false}),
    [](const auto& caso) { return std::string(caso.param.nome); });

// What the signer's tree is written as after its edit: the XML-signature `Signature` that follows
// the first `inf` among its parent's children taken out, the new signature added as the last child
// of the first `alvo` (the root when empty); line breaks removed.
std::string escritoPelaArvore(const std::string& xml, const std::string& alvo, const std::string& inf,
                              xmlNode* nova) {
  xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR);
  EXPECT_NE(doc, nullptr);
  if (!doc) return {};
  // Depth-first search in document order over a node, its descendants and its following siblings.
  // The lambda receives itself as self because it has no name to recurse by. An empty nome matches
  // the first element met, which from raiz is the root itself; null means that nothing matched.
  const auto primeiro = [](xmlNode* no, const std::string& nome, auto&& self) -> xmlNode* {
    for (; no; no = no->next) {
      if (no->type != XML_ELEMENT_NODE) continue;
      if (nome.empty() || nome == reinterpret_cast<const char*>(no->name)) return no;
      if (xmlNode* achado = self(no->children, nome, self)) return achado;
    }
    return nullptr;
  };
  xmlNode* raiz = xmlDocGetRootElement(doc);
  // When inf is the root, its parent is the document node and no signature is looked for.
  // Otherwise the walk goes back from the parent's last child and stops at inf, so a signature
  // before inf stays, and of two after it only the last is taken out.
  if (xmlNode* i = primeiro(raiz, inf, primeiro); i && i->parent && i->parent->type == XML_ELEMENT_NODE)
    for (xmlNode* c = i->parent->last; c && c != i; c = c->prev)
      if (c->type == XML_ELEMENT_NODE && std::string_view(reinterpret_cast<const char*>(c->name)) == "Signature" &&
          c->ns && std::string_view(reinterpret_cast<const char*>(c->ns->href)) == "http://www.w3.org/2000/09/xmldsig#") {
        // Unlinking has to come before freeing: xmlFreeNode does not mend the links of the parent
        // and siblings, which would be left pointing at freed memory.
        xmlUnlinkNode(c);
        xmlFreeNode(c);
        break;
      }
  // A deep copy, because nova belongs to another document that the caller still uses and frees.
  // Once added, the copy is freed together with doc.
  xmlNode* copia = xmlDocCopyNode(nova, doc, 1);
  // With no element called alvo the search gives null and xmlAddChild refuses, as in
  // NoTargetElement. The copy then has no owner and is freed here.
  if (!xmlAddChild(primeiro(raiz, alvo, primeiro), copia)) xmlFreeNode(copia);
  // The optional is read without a check: the cases start with kDecl and carry no DOCTYPE, so
  // neither of the two refusals shown in the table above applies.
  std::string r = *fiscal::webservices::EscreverDocumentoUtf8(doc);
  // The tree's text has line breaks around the root that the text shortcut does not produce.
  // Breaks inside values would go too, so a case that is written from the text must not depend on
  // one.
  std::erase_if(r, [](char c) { return c == '\r' || c == '\n'; });
  xmlFreeDoc(doc);
  return r;
}

// Must match the declaration the tree writer produces byte for byte, since the test cuts its 38
// characters off the expected text to get the form without a declaration.
constexpr std::string_view kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

struct CasoTexto {
  const char* nome;
  std::string xml;  // after the declaration
  const char* alvo;
  const char* inf;
  bool doTexto;  // written from the text (otherwise the signer writes its tree)
  // Looked at only when the text was read and inf was found in it; cases that stop earlier can
  // leave the default.
  bool canonicoDoTexto = true;  // the canonical form of `inf` read from the text, when it is
};

// corpo goes inside infNFe and depois after it as a sibling, which is where a signature to be
// replaced stands. The namespace is declared on NFe alone, so infNFe inherits it, and its
// canonical form has to bring it in from outside the element.
std::string nfe(const std::string& corpo, const std::string& depois = "") {
  return "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe1\">" + corpo +
         "</infNFe>" + depois + "</NFe>";
}
// The empty-element tag inside this template does not turn the text away, because the whole
// signature is replaced. The same form inside infNFe does, as AnEmptyElementTag shows.
const std::string kModelo =
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod Algorithm=\"c\"/>"
    "</SignedInfo><SignatureValue></SignatureValue></Signature>";

class TextoAssinado : public ::testing::TestWithParam<CasoTexto> {};

TEST_P(TextoAssinado, IsWhatWritingTheSignersTreeGives) {
  const CasoTexto& c = GetParam();
  const std::string xml = std::string(kDecl) + c.xml;
  // Written without a declaration, line breaks or empty-element tags, so that writing its tree
  // must give back exactly the same characters.
  const std::string novaXml =
      "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#NFe1\">"
      "<DigestValue>q1w2e3==</DigestValue></Reference></SignedInfo><SignatureValue>AbC+/9=</SignatureValue></Signature>";
  // Owns nova, which is both copied into the expected tree and written out as text, so it is freed
  // only at the end of the test.
  xmlDoc* docNova = xmlReadMemory(novaXml.data(), static_cast<int>(novaXml.size()), nullptr, nullptr, XML_PARSE_NONET);
  ASSERT_NE(docNova, nullptr);
  xmlNode* nova = xmlDocGetRootElement(docNova);
  const auto escritaNova = fiscal::webservices::EscreverElementoUtf8(nova);
  ASSERT_TRUE(escritaNova.has_value());
  EXPECT_EQ(*escritaNova, novaXml);

  // Worked out even for cases the shortcut refuses; there it is simply not compared.
  const std::string esperado = escritoPelaArvore(xml, c.alvo, c.inf, nova);
  // Both forms must agree on whether the text can be used. Once its line breaks are gone the
  // expected text starts with kDecl, so dropping that many characters gives the form without the
  // declaration.
  for (const bool comDeclaracao : {true, false}) {
    const auto escrito = fiscal::webservices::EscreverTextoAssinado(xml, c.alvo, c.inf, *escritaNova, comDeclaracao);
    EXPECT_EQ(escrito.has_value(), c.doTexto) << comDeclaracao;
    if (escrito) {
      EXPECT_EQ(*escrito, comDeclaracao ? esperado : esperado.substr(kDecl.size()));
    }
  }

  // The signed element's canonical form, from the text as written and from the tree.
  const auto lido = fiscal::webservices::LerTextoComoEscrito(xml, c.alvo, c.inf, true, 0);
  if (lido && lido->infInicio != std::string::npos) {
    xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    ASSERT_NE(doc, nullptr);
    xmlNode* inf = xmlDocGetRootElement(doc);
    while (inf && std::string_view(reinterpret_cast<const char*>(inf->name)) != c.inf) {
      // Goes down one level through the first element child, skipping text: in "<a> <b>1</b>" the
      // blank is the first child of a and b the second. If the name is not on this path the loop
      // ends with null, which the assertion below catches.
      xmlNode* seguinte = inf->children;
      while (seguinte && seguinte->type != XML_ELEMENT_NODE) seguinte = seguinte->next;
      inf = seguinte;  // the signed elements of these cases are first children
    }
    ASSERT_NE(inf, nullptr);
    // The signed element is the range from infInicio up to, not including, infFim of the text that
    // was read; the view points into lido, which must outlive the call. nsInf goes in separately
    // because the cut piece does not show an xmlns declared on its parent, yet the canonical form
    // must carry it.
    const auto canonico = fiscal::webservices::CanonicoDoEscrito(
        std::string_view(lido->texto).substr(lido->infInicio, lido->infFim - lido->infInicio), lido->nsInf);
    // Being written from the text does not imply being canonicalised from it:
    // ANamespaceBelowTheSignedElement passes the first check as true and is expected to be refused
    // here.
    EXPECT_EQ(canonico.has_value(), c.canonicoDoTexto);
    if (canonico) {
      EXPECT_EQ(*canonico, fiscal::webservices::CanonicoSubconjunto(inf));
    }
    xmlFreeDoc(doc);
  }
  xmlFreeDoc(docNova);
}

// Many refused cases are texts that a tree would write differently: two blanks between attributes
// become one, single quotes become double ones, and a tab in an attribute becomes a blank. Copying
// such text would not match the tree's output, so the signer writes its tree instead. References
// to printable ASCII characters are accepted and come out as the tree has them, &#x41; as A.
INSTANTIATE_TEST_SUITE_P(
    Casos, TextoAssinado,
    ::testing::Values(
        CasoTexto{"TheWritersNoteWithItsTemplate",
                  nfe("<xNome>A &amp; B &quot;C&quot; D&apos;E &gt; F &lt; G</xNome><obs a=\"x&apos;y&quot;z&gt;w&amp;\" "
                      "b=\"1>0 'q'\"></obs><t>1 > 0</t><vazio></vazio>",
                      kModelo),
                  "NFe", "infNFe", true},
        CasoTexto{"ANoteWithoutSignature", nfe("<xNome>AÇÚCAR\t \"e\" 'f'</xNome>"), "NFe", "infNFe", true},
        CasoTexto{"BlanksBetweenElements", "<a> <b>1</b>\t</a>", "a", "b", true},
        CasoTexto{"BlanksAroundTheRoot", " <a>1</a>", "a", "a", false},
        CasoTexto{"TheSignatureOfTheRootWhenNoTargetIsNamed", nfe("<x>1</x>", kModelo), "", "infNFe", true},
        CasoTexto{"AnOldSignatureWithValues",
                  nfe("<x>1</x>", "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"s\"><SignedInfo>"
                                  "<Reference URI=\"#NFe1\"/></SignedInfo><SignatureValue>x/y=</SignatureValue>"
                                  "<KeyInfo><X509Data><X509Certificate>MII=</X509Certificate></X509Data></KeyInfo>"
                                  "</Signature>"),
                  "NFe", "infNFe", true},
        CasoTexto{"TheSignatureOfAnEvent",
                  "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento Id=\"ID1\">"
                  "<xJust>a</xJust></infEvento></evento>",
                  "evento", "infEvento", true},
        CasoTexto{"AnEmptyElementTag", nfe("<vazio/>"), "NFe", "infNFe", false},
        CasoTexto{"ReferencesToAsciiCharacters",
                  nfe("<x a=\"&#39;&#x3C;&#62;&#38;&#34;&#x41;\">&#39;&#62;&#60;&#38;&#34;&#x7e;&#32;</x>"), "NFe",
                  "infNFe", true},
        CasoTexto{"AttributesOutOfOrderWithEscapes",
                  nfe("<x c=\"&quot;&lt;&amp;\" a=\"1&gt;0 &#62;\" b=\"2\"><y z=\"1\" y=\"2\">t &gt; u</y></x>"), "NFe",
                  "infNFe", true},
        CasoTexto{"TheSignedElementDeclaresItsNamespace",
                  "<a xmlns=\"urn:a\"><b xmlns=\"urn:b\" z=\"1\" y=\"2\"><c>1</c></b></a>", "a", "b", true},
        CasoTexto{"TheSignedElementInNoNamespace", "<a><b versao=\"1\" Id=\"ID1\">1</b></a>", "a", "b", true},
        CasoTexto{"TheSignedElementTakesOutTheDefaultNamespace", "<a xmlns=\"urn:a\"><b xmlns=\"\">1</b></a>", "a",
                  "b", true},
        CasoTexto{"ANamespaceBelowTheSignedElement", nfe("<x xmlns=\"urn:x\">1</x>"), "NFe", "infNFe", true, false},
        CasoTexto{"AReferenceBeyondAscii", nfe("<x>&#233;</x>"), "NFe", "infNFe", false},
        CasoTexto{"AReferenceToATab", nfe("<x a=\"&#9;\">1</x>"), "NFe", "infNFe", false},
        CasoTexto{"AReferenceToALineBreak", nfe("<x>&#10;</x>"), "NFe", "infNFe", false},
        CasoTexto{"AComment", nfe("<!--c--><x>1</x>"), "NFe", "infNFe", false},
        CasoTexto{"AProcessingInstruction", nfe("<?p d?>"), "NFe", "infNFe", false},
        CasoTexto{"CData", nfe("<x><![CDATA[a]]></x>"), "NFe", "infNFe", false},
        CasoTexto{"APrefixedName", nfe("<p:x xmlns:p=\"urn:p\">1</p:x>"), "NFe", "infNFe", false},
        CasoTexto{"ASingleQuotedAttribute", nfe("<x a='1'>1</x>"), "NFe", "infNFe", false},
        CasoTexto{"TwoBlanksBetweenAttributes", nfe("<x a=\"1\"  b=\"2\">1</x>"), "NFe", "infNFe", false},
        CasoTexto{"ABlankBeforeTheTagEnds", nfe("<x a=\"1\" >1</x>"), "NFe", "infNFe", false},
        CasoTexto{"TheNamespaceAfterAnAttribute", "<a b=\"1\" xmlns=\"urn:a\"><c>1</c></a>", "a", "c", false},
        CasoTexto{"ATabInAnAttribute", nfe("<x a=\"1\t2\">1</x>"), "NFe", "infNFe", false},
        CasoTexto{"AReferenceInANamespaceName", "<a xmlns=\"urn:a?b=1&amp;c=2\"><c>1</c></a>", "a", "c", false},
        CasoTexto{"BlanksAfterTheRoot", nfe("<x>1</x>") + "  ", "NFe", "infNFe", false},
        CasoTexto{"ASignatureInsideTheSignedElement", nfe("<x>1</x>" + kModelo), "NFe", "infNFe", false},
        CasoTexto{"ASignatureOutsideTheXmlSignatureNamespace", nfe("<x>1</x>", "<Signature><a>1</a></Signature>"), "NFe",
                  "infNFe", false},
        CasoTexto{"TwoSignatures", nfe("<x>1</x>", kModelo + kModelo), "NFe", "infNFe", false},
        CasoTexto{"APrefixedSignature",
                  nfe("<x>1</x>", "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"></ds:Signature>"), "NFe",
                  "infNFe", false},
        CasoTexto{"NoElementToSign", nfe("<x>1</x>"), "NFe", "outro", true},
        CasoTexto{"NoTargetElement", nfe("<x>1</x>"), "outro", "infNFe", false}),
    [](const auto& caso) { return std::string(caso.param.nome); });

// The body is a plain note, so the declaration alone decides. Even a lower-case "utf-8", which the
// tree writer accepts, is refused, as is a text with no declaration at all. Parameterised cases
// register under "Casos/TextoAssinado", so this plain test can share the suite's name.
TEST(TextoAssinado, OnlyTheUtf8DeclarationAsTheWriterWritesItIsRead) {
  for (const char* decl : {"<?xml version=\"1.0\" encoding=\"utf-8\"?>",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", "<?xml version=\"1.0\"?>", ""})
    EXPECT_FALSE(fiscal::webservices::EscreverTextoAssinado(std::string(decl) + nfe("<x>1</x>"), "NFe", "infNFe",
                                                            "<Signature></Signature>", true))
        << decl;
}

}  // namespace
