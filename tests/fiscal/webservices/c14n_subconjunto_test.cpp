// The single-pass canonicaliser of a signed element against libxml2's own Canonical XML 1.0 of the
// same document subset, over documents with the namespace and attribute cases that decide bytes.

#include "fiscal/webservices/security/c14n_subconjunto.h"

#include <gtest/gtest.h>

#include <libxml/c14n.h>
#include <libxml/parser.h>

#include <cstring>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"

namespace {

// Visibility callback for xmlC14NExecute: a node belongs to the subset when raiz is the node
// itself or one of its ancestors. libxml2 passes namespaces as xmlNs cast to xmlNode, which has no
// parent field, so for those, and for a null node, the walk starts at pai.
int visivel(void* raiz, xmlNode* no, xmlNode* pai) {
  const xmlNode* atual = (no && no->type != XML_NAMESPACE_DECL) ? no : pai;
  for (; atual; atual = atual->parent)
    if (atual == raiz) return 1;
  return 0;
}

// Yields an empty string when libxml2 reports failure, which the caller has to rule out before
// comparing.
std::string referencia(xmlDoc* doc, xmlNode* no) {
  std::string r;
  xmlOutputBuffer* buf = xmlAllocOutputBuffer(nullptr);
  if (xmlC14NExecute(doc, visivel, no, XML_C14N_1_0, nullptr, 0, buf) >= 0)
    r.assign(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buf)), xmlOutputBufferGetSize(buf));
  // Closing frees the buffer, so its content must already be copied into r.
  xmlOutputBufferClose(buf);
  return r;
}

// Depth-first search in document order over no, its following siblings and their descendants; null
// when nothing matches.
xmlNode* procurar(xmlNode* no, const char* nome) {
  for (; no; no = no->next) {
    if (no->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(no->name), nome) == 0) return no;
    if (xmlNode* r = procurar(no->children, nome)) return r;
  }
  return nullptr;
}

struct Caso {
  const char* nome;
  const char* xml;
};

class CanonicoSubconjunto : public ::testing::TestWithParam<Caso> {};

TEST_P(CanonicoSubconjunto, EqualsLibxml2sCanonicalFormOfTheSubset) {
  // Without the NOENT and NOCDATA options the tree keeps CDATA sections as nodes of their own, so
  // the canonicaliser has to escape them as text itself.
  xmlDoc* doc = xmlReadMemory(GetParam().xml, static_cast<int>(std::strlen(GetParam().xml)), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR);
  ASSERT_NE(doc, nullptr);
  xmlNode* alvo = procurar(xmlDocGetRootElement(doc), "alvo");
  ASSERT_NE(alvo, nullptr);
  const std::string esperado = referencia(doc, alvo);
  // Without this check a failed reference could match an equally empty result.
  ASSERT_FALSE(esperado.empty());
  // The qualified name is needed because the unqualified one means the fixture class here.
  EXPECT_EQ(fiscal::webservices::CanonicoSubconjunto(alvo), esperado);
  xmlFreeDoc(doc);
}

// In AttributesSortByNamespaceThenName the expected order is a, z, a:a, a:y, b:y: attributes
// without a namespace first, then by URI, not by prefix. In the redeclaration case a renders
// nothing new, b renders urn:e but not p again, c renders the empty default and d nothing. In the
// inheritance case alvo takes xml:lang "en" from the nearest ancestor and keeps its own xml:space.
INSTANTIATE_TEST_SUITE_P(
    Casos, CanonicoSubconjunto,
    ::testing::Values(
        Caso{"DefaultNamespaceOfTheRoot", "<r xmlns=\"urn:a\"><alvo Id=\"1\"><b>x</b></alvo></r>"},
        Caso{"PrefixesInScopeAreSortedOnTheApex",
             "<r xmlns:z=\"urn:z\" xmlns:a=\"urn:a\" xmlns=\"urn:d\"><m xmlns:q=\"urn:q\"><alvo/></m></r>"},
        Caso{"InnerRedeclarationsRenderOnlyWhenTheyChange",
             "<r xmlns=\"urn:d\" xmlns:p=\"urn:p\"><alvo><a xmlns=\"urn:d\"><b xmlns=\"urn:e\" xmlns:p=\"urn:p\">"
             "<c xmlns=\"\"><d xmlns=\"\"/></c></b></a></alvo></r>"},
        Caso{"EmptyDefaultOnTheApexIsNotRendered", "<r xmlns=\"urn:d\"><alvo xmlns=\"\"><b/></alvo></r>"},
        Caso{"AttributesSortByNamespaceThenName",
             "<r xmlns:b=\"urn:b\" xmlns:a=\"urn:a\"><alvo z=\"1\" b:y=\"2\" a:y=\"3\" a=\"4\" a:a=\"5\"/></r>"},
        Caso{"XmlAttributesOfAncestorsAreInherited",
             "<r xml:lang=\"pt\" xml:space=\"preserve\"><m xml:lang=\"en\"><alvo xml:space=\"default\"/></m></r>"},
        Caso{"TextAndAttributeEscapes",
             "<r><alvo v=\"&lt;&amp;&quot;&#9;&#10;&#13;'&gt;\">a &lt; b &amp;&amp; c &gt; d &#13; \"q\" 'p'"
             "<![CDATA[<cdata & mais>]]></alvo></r>"},
        Caso{"CommentsAreDroppedAndProcessingInstructionsKept",
             "<r><alvo><!-- nota --><?pi dados?><?vazio?>x</alvo></r>"},
        Caso{"AccentedText", "<r xmlns=\"http://www.portalfiscal.inf.br/nfe\"><alvo Id=\"ID1\">AÇÚCAR ação</alvo></r>"}),
    [](const auto& caso) { return std::string(caso.param.nome); });

TEST(CanonicoSubconjunto, AnUnexpandedEntityReferenceIsRefused) {
  const char* xml = "<!DOCTYPE r [<!ENTITY e \"texto\">]><r><alvo>&e;</alvo></r>";
  // NOENT is left out on purpose of the case: the parser then leaves an entity reference node
  // under alvo instead of its text.
  xmlDoc* doc = xmlReadMemory(xml, static_cast<int>(std::strlen(xml)), nullptr, nullptr, XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr);
  EXPECT_THROW(fiscal::webservices::CanonicoSubconjunto(procurar(xmlDocGetRootElement(doc), "alvo")),
               fiscal::EFyxoDFeException);
  xmlFreeDoc(doc);
}

}  // namespace
