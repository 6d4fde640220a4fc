// The tree writer and the node readers of the event messages.

#include "fiscal/nfe/fyxo_xml_writer.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>

#include "fiscal/vocabulary/fyxo_exception.h"

using namespace fiscal::xmlbase;
using fiscal::nfe::XmlDocument;
using fiscal::nfe::XmlNode;

namespace {

// A bare writer for driving AddNode directly: GerarXml reports success without building anything,
// so a document holds only the nodes a test passes to comRaiz.
class Escritor : public FyxoXmlWriter {
 public:
  std::unique_ptr<FyxoXmlWriterOptions> CreateOptions() override { return std::make_unique<FyxoXmlWriterOptions>(); }
  bool GerarXml() override { return true; }

  // Attaches what AddNode returns under a root and gives the document text.
  std::string comRaiz(std::initializer_list<XmlNode> nos) {
    // The nodes in the argument list are built before this body runs, so AddNode must be able to
    // make them without a root. Attaching them here gives them to the document.
    XmlNode raiz = CreateElement("r", "urn:teste");
    Document.SetRoot(raiz);
    for (XmlNode n : nos) XmlDocument::AppendChild(raiz, n);
    return Document.Xml();
  }
};

TEST(FyxoXmlWriter, FormatsLikeTheTextWriterAndEscapesOnce) {
  Escritor w;
  // "opcional" is empty with occurrence 0 and leaves no element, while "vazio" is required and
  // gives an open and close pair. The double 1.005 lies slightly below its decimal form, yet it
  // must give 1.01, so rounding follows the decimal digits. The integer 7 is filled to its minimum
  // size of 3 as 007.
  const std::string xml = w.comRaiz({
      w.AddNode(tcStr, "A", "texto", 0, 50, 1, "  a  &  <b>  "),
      w.AddNode(tcStr, "A", "opcional", 0, 50, 0, ""),
      w.AddNode(tcStr, "A", "vazio", 0, 50, 1, ""),
      w.AddNode(tcDe2, "A", "zero", 1, 15, 1, 0.0),
      w.AddNode(tcDe2, "A", "arred", 1, 15, 1, 1.005),
      w.AddNode(tcDatUSA, "A", "usa", 0, 10, 1, platform::Date(2024, 3, 9)),
      w.AddNode(tcBool, "A", "b", 0, 5, 1, true),
      w.AddNode(tcInt, "A", "n", 3, 3, 1, 7, "", true, "tipo=\"a&b\""),
  });
  EXPECT_EQ(xml,
            "<r xmlns=\"urn:teste\"><texto>a &amp; &lt;b&gt;</texto><vazio></vazio><zero>0.00</zero>"
            "<arred>1.01</arred><usa>03/09/2024</usa><b>true</b><n tipo=\"a&amp;b\">007</n></r>");
  EXPECT_TRUE(w.ListaDeAlertas.empty());
}

TEST(FyxoXmlWriter, AlertsHaveAnEmptyTagPath) {
  Escritor w;
  XmlNode n = w.AddNode(tcStr, "B01", "x", 2, 5, 1, "a", "Desc");
  // This node was never attached to a document, so the test has to release it itself.
  XmlDocument::FreeNode(n);
  ASSERT_EQ(w.ListaDeAlertas.size(), 1u);
  EXPECT_EQ(w.ListaDeAlertas[0], "TAG: ID:B01/x(Desc) - Tamanho menor que o mínimo permitido [a].");
}

TEST(FyxoXmlWriter, OnlyValidatingReturnsNothingButAlerts) {
  Escritor w;
  w.Opcoes().SomenteValidar = true;
  // With a null result there is no node to free; the alert comes from an empty required value
  // whose minimum size is 1.
  EXPECT_EQ(w.AddNode(tcStr, "B01", "x", 1, 5, 1, ""), nullptr);
  EXPECT_EQ(w.ListaDeAlertas.size(), 1u);
}

TEST(FyxoXmlWriter, CnpjOrCpfNode) {
  Escritor w;
  // Punctuation is removed before the choice is made: 11 digits give a CPF element and 14 give a
  // CNPJ.
  const std::string xml = w.comRaiz({w.AddNodeCNPJCPF("C1", "C2", "529.982.247-25"),
                                      w.AddNodeCNPJCPF("C1", "C2", "11222333000181")});
  EXPECT_EQ(xml, "<r xmlns=\"urn:teste\"><CPF>52998224725</CPF><CNPJ>11222333000181</CNPJ></r>");
  EXPECT_TRUE(w.ListaDeAlertas.empty());
}

// Parses one small document per test. The nodes belong to doc_, so tests only borrow them and
// TearDown frees the whole tree at once.
class LeituraDeNos : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string xml =
        "<r><s> texto </s><i>-1.234</i><d>12,5</d><dt>2024-02-09T10:11:12-03:00</dt><dc>20240209</dc>"
        "<h>07:08:09</h><v>09/02/2024</v><b>TRUE</b><g><CNPJ> </CNPJ><CPF>52998224725</CPF></g></r>";
    doc_ = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "r.xml", nullptr, XML_PARSE_NONET);
    raiz_ = xmlDocGetRootElement(doc_);
  }
  void TearDown() override { xmlFreeDoc(doc_); }
  XmlNode no(const char* nome) { return ObterFilho(raiz_, nome); }
  xmlDocPtr doc_ = nullptr;
  XmlNode raiz_ = nullptr;
};

TEST_F(LeituraDeNos, ConvertsByKind) {
  EXPECT_EQ(ObterConteudoTag(no("s"), tcStr).AsString(), "texto");
  // Only the digits count for an integer, so "-1.234" loses its sign and its dot and reads as
  // 1234.
  EXPECT_EQ(ObterConteudoTag(no("i"), tcInt).AsInteger(), 1234);
  EXPECT_DOUBLE_EQ(ObterConteudoTag(no("d"), tcDe2).AsFloat(), 12.5);
  EXPECT_EQ(ObterConteudoTag(no("dt"), tcDatHor).AsDateTime(), platform::DateTime(2024, 2, 9, 10, 11, 12));
  EXPECT_EQ(ObterConteudoTag(no("dc"), tcDatCFe).AsDateTime(), platform::DateTime(2024, 2, 9));
  EXPECT_EQ(ObterConteudoTag(no("h"), tcHor).AsDateTime().time, (platform::Time{7, 8, 9, 0}));
  EXPECT_EQ(ObterConteudoTag(no("v"), tcDatVcto).AsDateTime(), platform::DateTime(2024, 2, 9));
  EXPECT_TRUE(ObterConteudoTag(no("b"), tcBool).AsBoolean());
  // The CNPJ holds a single blank, which counts as empty, so the reader goes on to the CPF.
  EXPECT_EQ(ObterConteudoTagCNPJCPF(no("g")), "52998224725");
}

TEST_F(LeituraDeNos, AbsentNodesGiveEmptyValues) {
  EXPECT_EQ(ObterConteudoTag(nullptr, tcInt).AsInteger(), 0);
  EXPECT_EQ(ObterConteudoTag(nullptr, tcStr).AsString(), "");
  EXPECT_TRUE(ObterConteudoTag(nullptr, tcDat).AsDateTime().isNull());
  // The cast picks the overload that takes an attribute instead of the one that takes a node.
  EXPECT_EQ(ObterConteudoTag(static_cast<const xmlAttr*>(nullptr)), "");
  EXPECT_THROW(ObterConteudoTag(no("s"), static_cast<TFyxoTipoCampo>(99)), fiscal::EFyxoException);
}

TEST(FyxoXmlBase, ParallelTablesAndEnvironmentCodes) {
  bool ok = false;
  EXPECT_EQ(StrToTipoAmbiente(ok, "2"), taHomologacao);
  EXPECT_TRUE(ok);
  // An unknown code still returns taProducao, so a caller must look at ok before relying on the
  // result.
  EXPECT_EQ(StrToTipoAmbiente(ok, "3"), taProducao);
  EXPECT_FALSE(ok);
  EXPECT_EQ(TipoAmbienteToStr(taHomologacao), "2");
  EXPECT_EQ(NormatizarBoolean("TrUe"), "True");
  EXPECT_EQ(NormatizarBoolean("1"), "False");
}

}  // namespace
