/*
 * Checks XmlOriginal on small inline documents: it must find elements and attributes as an XML
 * parser sees them, yet hand back the exact input bytes they were written with. A test builds an
 * object from the text and queries it by element name, then passes the returned pointers back to
 * search below an element or to read its attributes, content and source text. When the input does
 * not parse, ok is false and the lookups come back empty.
 */
#include "fiscal/vocabulary/xml_original.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace fiscal {
namespace {

// An absent element and an empty one are different answers, so the expected value is optional:
// nullopt when nothing is found, an empty string when the element is there without content.
struct CasoValor {
  const char* porque;
  const char* xml;
  const char* nome;
  std::optional<std::string> esperado;
};

// What the text of an element reads as, where a search of the text would find something else.
TEST(XmlOriginal, FindsTheElementTheParserSees) {
  const CasoValor casos[] = {
      {"a commented-out reply field is no field", "<r><!-- <cStat>100</cStat> --><cStat>217</cStat></r>", "cStat",
       "217"},
      {"only in a comment: absent", "<r><!-- <cStat>100</cStat> --><xMotivo>x</xMotivo></r>", "cStat", std::nullopt},
      {"inside CDATA is text, not an element", "<r><xMotivo><![CDATA[<cStat>100</cStat>]]></xMotivo></r>", "cStat",
       std::nullopt},
      {"CDATA reads as its content", "<r><xMotivo><![CDATA[<cStat>100</cStat>]]></xMotivo></r>", "xMotivo",
       "<cStat>100</cStat>"},
      {"a longer name sharing the start is another element", "<r><cStatus>1</cStatus><cStat>104</cStat></r>",
       "cStat", "104"},
      {"a namespace prefix is not part of the name",
       "<s:Envelope xmlns:s='urn:s'><s:Body><n:ret xmlns:n='urn:n'><n:cStat>100</n:cStat></n:ret></s:Body>"
       "</s:Envelope>",
       "cStat", "100"},
      {"letter case counts", "<r><CSTAT>1</CSTAT></r>", "cStat", std::nullopt},
      {"references are resolved", "<r><xMotivo>A &amp; B &#x41;</xMotivo></r>", "xMotivo", "A & B A"},
      {"an empty element is present and empty", "<r><xMsg/></r>", "xMsg", ""},
      {"a DTD is refused, so nothing is found", "<!DOCTYPE r [<!ENTITY v \"100\">]><r><cStat>&v;</cStat></r>",
       "cStat", std::nullopt},
      {"an external DTD is refused as well", "<!DOCTYPE r SYSTEM \"http://127.0.0.1/x.dtd\"><r><cStat>1</cStat></r>",
       "cStat", std::nullopt},
      {"an undeclared entity is not well-formed", "<r><cStat>&v;</cStat></r>", "cStat", std::nullopt},
      {"an end tag missing: not well-formed", "<r><cStat>100</r>", "cStat", std::nullopt},
      {"a reply cut short", "<r><cStat>100</cStat>", "cStat", std::nullopt},
      {"not XML at all", "Service Unavailable <cStat>100</cStat>", "cStat", std::nullopt},
      {"an empty text", "", "cStat", std::nullopt},
  };
  for (const auto& c : casos) {
    const XmlOriginal x(c.xml);
    EXPECT_EQ(x.valor(c.nome), c.esperado) << c.porque;
  }
}

// The batch holds three elements of the same name, one of them inside the first. The list of
// matches skips what lies inside a match, so it has two entries, with n of 1 and 2.
TEST(XmlOriginal, NestedNamesakeBelongsToTheOuterElement) {
  const XmlOriginal x(
      "<lote><prot n='1'><infProt><prot n='inner'/></infProt></prot><prot n='2'><nProt>2</nProt></prot></lote>");
  ASSERT_TRUE(x.ok());
  const auto prots = x.todos("prot");
  ASSERT_EQ(prots.size(), 2u);
  EXPECT_EQ(XmlOriginal::atributo(prots[0], "n"), "1");
  EXPECT_EQ(x.original(prots[0]), "<prot n='1'><infProt><prot n='inner'/></infProt></prot>");
  EXPECT_EQ(XmlOriginal::atributo(prots[1], "n"), "2");
  // The inner namesake is still found below its outer one.
  EXPECT_EQ(XmlOriginal::atributo(x.primeiro("prot", prots[0]), "n"), "inner");
  // With no starting element the children of the root are taken, so infProt, a grandchild, counts
  // zero.
  EXPECT_EQ(x.filhos("prot").size(), 2u);
  EXPECT_EQ(x.filhos("infProt").size(), 0u);
  // A child is a direct child: nProt of the second protocol is not a child of the batch.
  EXPECT_EQ(x.filho("nProt"), nullptr);
  EXPECT_EQ(XmlOriginal::conteudo(x.filho("nProt", prots[1])), "2");
  // Looking below an element never leaves it.
  EXPECT_EQ(x.primeiro("nProt", prots[0]), nullptr);
}

TEST(XmlOriginal, AttributesAsTheParserReadsThem) {
  // versaoX stands before versao and begins with the same letters, so only a comparison of the
  // whole attribute name gives 4.00 and not 9.
  const XmlOriginal x(
      "<r><!-- <infNFe Id=\"NFe000\"> --><infNFe versaoX=\"9\" versao='4.00' a=\"x &gt; y &amp; z\" "
      "b=\"1>2\"><c/></infNFe></r>");
  ASSERT_TRUE(x.ok());
  const auto* inf = x.primeiro("infNFe");
  ASSERT_NE(inf, nullptr);
  EXPECT_EQ(XmlOriginal::atributo(inf, "versao"), "4.00");
  EXPECT_EQ(XmlOriginal::atributo(inf, "a"), "x > y & z");
  EXPECT_EQ(XmlOriginal::atributo(inf, "b"), "1>2");
  EXPECT_EQ(XmlOriginal::atributo(inf, "Id"), std::nullopt);  // only the commented-out tag had it
  EXPECT_EQ(XmlOriginal::atributo(nullptr, "versao"), std::nullopt);
  // A ">" inside a quoted value does not end the tag.
  EXPECT_EQ(x.conteudoOriginal(inf), "<c/>");
}

// The bytes handed on are the bytes received: quotes, spacing, references and prefixes as written.
TEST(XmlOriginal, OriginalBytesAreTheInput) {
  // Mixed quotes, doubled spaces, a CRLF and spaces before closing brackets would not survive
  // writing the element from a parsed tree, so equality proves that the source text itself is cut
  // out.
  const std::string protocolo =
      "<protNFe  versao='4.00'>\r\n <infProt Id=\"ID1\"><xMotivo>Autorizado o uso da NF-e &amp; d&apos;a</xMotivo>"
      "<!-- c --><x:e xmlns:x='urn:x' a = \"1\" /></infProt >\n</protNFe >";
  const std::string texto = "<?xml version='1.0' encoding='UTF-8'?><!-- <protNFe>falso</protNFe> -->"
                            "<ret xmlns='http://www.portalfiscal.inf.br/nfe'><cStat>104</cStat>" +
                            protocolo + "</ret>";
  const XmlOriginal x(texto);
  ASSERT_TRUE(x.ok());
  const auto* p = x.primeiro("protNFe");
  EXPECT_EQ(x.original(p), protocolo);
  EXPECT_EQ(x.tagInicio(p), "<protNFe  versao='4.00'>");
  EXPECT_EQ(x.original(x.primeiro("e")), "<x:e xmlns:x='urn:x' a = \"1\" />");
  EXPECT_EQ(x.conteudoOriginal(x.primeiro("e")), "");
  // The slice starts at the root's own tag, leaving out the declaration and the comment before it,
  // and runs to the end because nothing follows the root.
  EXPECT_EQ(x.original(x.raiz()), texto.substr(texto.find("<ret ")));
  EXPECT_EQ(x.valor("xMotivo"), "Autorizado o uso da NF-e & d'a");
}

TEST(XmlOriginal, AbsentEverywhereWhenNotParsed) {
  // The missing end tag of the root spoils the whole document: even the complete inner element is
  // not offered. The null pointer from a failed search can be handed on to original, which answers
  // with empty text.
  const XmlOriginal x("<r><a>1</a>");
  EXPECT_FALSE(x.ok());
  EXPECT_EQ(x.raiz(), nullptr);
  EXPECT_EQ(x.primeiro("a"), nullptr);
  EXPECT_EQ(x.filho("a"), nullptr);
  EXPECT_TRUE(x.todos("a").empty());
  EXPECT_EQ(x.original(x.primeiro("a")), "");
}

}  // namespace
}  // namespace fiscal
