// The one-pass writer of signed documents against libxml2's own saving of the same tree.

#include "fiscal/webservices/security/escritor_xml.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <cstring>

namespace {

int anexar(void* contexto, const char* buffer, int tamanho) {
  static_cast<std::string*>(contexto)->append(buffer, static_cast<size_t>(tamanho));
  return tamanho;
}

std::string referencia(xmlDoc* doc) {
  std::string r;
  xmlSaveCtxt* ctx = xmlSaveToIO(anexar, nullptr, &r, "UTF-8", XML_SAVE_NO_EMPTY);
  xmlSaveDoc(ctx, doc);
  xmlSaveClose(ctx);
  return r;
}

struct Caso {
  const char* nome;
  const char* xml;
  bool rapido;  // written by the one-pass writer (otherwise left to libxml2)
};

class EscritorXml : public ::testing::TestWithParam<Caso> {};

TEST_P(EscritorXml, WritesWhatLibxml2Saves) {
  const char* xml = GetParam().xml;
  xmlDoc* doc = xmlReadMemory(xml, static_cast<int>(std::strlen(xml)), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR);
  ASSERT_NE(doc, nullptr);
  const auto escrito = fiscal::webservices::EscreverDocumentoUtf8(doc);
  ASSERT_EQ(escrito.has_value(), GetParam().rapido);
  if (escrito) {
    EXPECT_EQ(*escrito, referencia(doc));
  }
  xmlFreeDoc(doc);
}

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
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
