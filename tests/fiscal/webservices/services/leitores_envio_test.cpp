// The readers and the request writer of sending and polling, on their own:
// hostile replies stay bounded and answer false or empty fields, and a receipt
// number of the wrong length is an alert.

#include <gtest/gtest.h>

#include <string>

#include "fiscal/webservices/services/cons_reci_dfe.h"
#include "fiscal/webservices/services/ret_cons_reci_dfe.h"
#include "fiscal/webservices/services/ret_cons_sit_nfe.h"
#include "fiscal/webservices/services/ret_env_nfe.h"

namespace fiscal::webservices {
namespace {

// Holds the whole attribute and not just the address, so it is pasted as it stands into an opening
// tag, both here and by the request writer.
const std::string kNs = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";

// The number becomes the Id and the key, so entries can be told apart; the rest is constant. One
// test compares the stored text with this byte for byte.
std::string protocolo(int i) {
  return "<protNFe versao=\"4.00\"><infProt Id=\"ID" + std::to_string(i) +
         "\"><chNFe>" + std::to_string(i) +
         "</chNFe><cStat>100</cStat><nProt>1</nProt></infProt></protNFe>";
}

// The three protocols are a full one, one without infProt and one holding only cMsg and xMsg. That
// last 7 must land in its own entry while the batch's cMsg stays 0.
TEST(RetConsReciDFeReader, ReadsTheBatchFieldsApartFromTheProtocolsNamesakes) {
  RetConsReciDFe r("NFe");
  r.Leitor.setArquivo(
      "<retConsReciNFe " + kNs +
      " versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP</verAplic><nRec>"
      "351000000000001</nRec><cStat>104</cStat><xMotivo>Lote "
      "processado</xMotivo><cUF>35</cUF>" +
      protocolo(1) + "<protNFe versao=\"4.00\"></protNFe>" +
      "<protNFe "
      "versao=\"4.00\"><infProt><cMsg>7</cMsg><xMsg>aviso</xMsg></infProt></"
      "protNFe>"
      "</retConsReciNFe>");
  ASSERT_TRUE(r.LerXML());
  EXPECT_EQ(r.versao, "4.00");
  EXPECT_EQ(r.tpAmb, taHomologacao);
  EXPECT_EQ(r.nRec, "351000000000001");
  EXPECT_EQ(r.cStat, 104);
  EXPECT_EQ(r.cMsg, 0);
  EXPECT_EQ(r.xMsg, "");
  ASSERT_EQ(r.ProtDFe.Count(), 3);
  EXPECT_EQ(r.ProtDFe.Items(0).Id, "ID1");
  EXPECT_EQ(r.ProtDFe.Items(0).XMLprotDFe, protocolo(1));
  // A protocol element without infProt still gives an entry, with empty fields.
  EXPECT_EQ(r.ProtDFe.Items(1).cStat, 0);
  EXPECT_EQ(r.ProtDFe.Items(2).cMSg, 7);
  EXPECT_EQ(r.ProtDFe.Items(2).xMsg, "aviso");
}

// The protocols are the elements the parser sees, kept as the authority wrote them: one in a
// comment is none, and a reply that is not well-formed gives false, so nothing is authorised.
TEST(RetConsReciDFeReader, TakesTheParsedProtocolsAsWritten) {
  // Single quotes, line breaks and entities would all change if the element were written out again
  // from the parsed tree, so an equal text proves that the original characters were kept.
  const std::string escrito =
      "<protNFe versao='4.00'>\r\n  <infProt Id='ID2'><chNFe>2</chNFe><nProt>135</nProt>"
      "<digVal>AbC=</digVal><cStat>100</cStat><xMotivo>Autorizado &amp; d&apos;a</xMotivo></infProt>\n"
      "</protNFe>";
  const std::string resposta =
      "<retConsReciNFe " + kNs + " versao=\"4.00\"><cStat>104</cStat><!-- " + protocolo(9) +
      " --><xMotivo><![CDATA[<protNFe>falso</protNFe>]]></xMotivo>" + escrito + "</retConsReciNFe>";
  RetConsReciDFe r("NFe");
  r.Leitor.setArquivo(resposta);
  ASSERT_TRUE(r.LerXML());
  ASSERT_EQ(r.ProtDFe.Count(), 1);
  EXPECT_EQ(r.ProtDFe.Items(0).XMLprotDFe, escrito);
  EXPECT_EQ(r.ProtDFe.Items(0).Id, "ID2");
  EXPECT_EQ(r.ProtDFe.Items(0).nProt, "135");
  EXPECT_EQ(r.ProtDFe.Items(0).digVal, "AbC=");

  // The first reply is cut three characters short, which leaves its root unclosed after a complete
  // protocol; the second has a DOCTYPE. Protocols seen before the error must not survive in the
  // list.
  for (const std::string &ruim :
       {resposta.substr(0, resposta.size() - 3),
        "<!DOCTYPE retConsReciNFe [<!ENTITY p \"" + protocolo(1) + "\">]>" +
            "<retConsReciNFe><cStat>104</cStat>&p;</retConsReciNFe>"}) {
    RetConsReciDFe h("NFe");
    h.Leitor.setArquivo(ruim);
    EXPECT_FALSE(h.LerXML()) << ruim;
    EXPECT_EQ(h.ProtDFe.Count(), 0) << ruim;
  }
}

// Past kMaximoProtocolos the entries are dropped and the reading still answers true, so the result
// does not tell a caller that the list was cut.
TEST(RetConsReciDFeReader, HostileRepliesStayBounded) {
  std::string muitos = "<retConsReciNFe><cStat>104</cStat>";
  for (int i = 0; i < 100000; ++i)
    muitos += protocolo(i);
  muitos += "</retConsReciNFe>";
  RetConsReciDFe r("NFe");
  r.Leitor.setArquivo(muitos);
  EXPECT_TRUE(r.LerXML());
  EXPECT_EQ(r.ProtDFe.Count(), RetConsReciDFe::kMaximoProtocolos);

  // Only the entry count is checked, not the answer of LerXML. The third text is given its length
  // of 5 because it contains a zero byte, at which the constructor without a length would stop.
  for (const std::string &texto :
       {std::string("<retConsReciNFe><cStat>104</cStat><protNFe><infProt>"),
        std::string("<retConsReciNFe"), std::string("\xff\xfe<\x00r", 5),
        std::string(100000, '<')}) {
    RetConsReciDFe h("NFe");
    h.Leitor.setArquivo(texto);
    h.LerXML();
    EXPECT_EQ(h.ProtDFe.Count(), 0);
  }
}

TEST(RetConsSitNFeReader, HostileRepliesReadAsFalse) {
  // Deep nesting is tried apart from sheer size: 100000 elements opened and none closed. The next
  // text goes over the limit because its xMotivo alone already has kTamanhoMaximo characters.
  std::string fundo;
  for (int i = 0; i < 100000; ++i)
    fundo += "<a>";
  const std::string grande = "<retConsSitNFe><xMotivo>" +
                             std::string(RetConsSitNFe::kTamanhoMaximo, 'x') +
                             "</xMotivo></retConsSitNFe>";
  for (const std::string &texto :
       {std::string(), fundo, grande, std::string("<retConsSitNFe><cStat>100"),
        std::string("<!DOCTYPE r [<!ENTITY e "
                    "\"x\">]><retConsSitNFe>&e;</retConsSitNFe>")}) {
    RetConsSitNFe r("4.00");
    r.XmlRetorno = texto;
    // Either a false answer or a zero status passes here; the next line then requires the zero in
    // both cases, so no status may be left from a reply that failed.
    EXPECT_FALSE(r.LerXml() && r.cStat != 0) << texto.substr(0, 40);
    EXPECT_EQ(r.cStat, 0);
  }
}

TEST(RetConsSitNFeReader, ReadsTheReceiptOfABatchOnlyReceived) {
  RetConsSitNFe r("4.00");
  r.XmlRetorno =
      "<retConsSitNFe " + kNs +
      " versao=\"4.00\"><cStat>103</cStat><infRec><nRec>351000000000009</nRec>"
      "</infRec></retConsSitNFe>";
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.nRec, "351000000000009");
  EXPECT_TRUE(r.XMLprotNFe.empty());
  // The event list exists even when the reply has no events, and it is tested as a pointer before
  // being used.
  ASSERT_TRUE(r.procEventoNFe);
  EXPECT_EQ(r.procEventoNFe->Count(), 0);
}

// The last text is truncated after a readable 103, which must not be left in cStat.
TEST(RetEnvNFeReader, AReplyWithoutItsRootReadsNothing) {
  for (const char *texto :
       {"", "<outro><cStat>103</cStat></outro>", "<retEnviNFe><cStat>103"}) {
    RetEnvNFe r;
    r.Leitor.setArquivo(texto);
    EXPECT_FALSE(r.LerXml()) << texto;
    EXPECT_EQ(r.cStat, 0);
  }
}

// GerarXML answers false for a receipt that does not have 15 digits but still writes the request,
// so a caller has to look at the answer and not at whether there is text.
TEST(ConsReciDFeRequest,
     AReceiptOfTheWrongLengthIsAnAlertAndTheTextIsWrittenAnyway) {
  ConsReciDFe c("4.00", kNs, "NFe");
  c.tpAmb = taHomologacao;
  c.nRec = "351000000000001";
  EXPECT_TRUE(c.GerarXML());
  EXPECT_EQ(c.Gerador.ArquivoFormatoXML,
            "<consReciNFe " + kNs +
                " versao=\"4.00\"><tpAmb>2</tpAmb><nRec>"
                "351000000000001</nRec></consReciNFe>");
  EXPECT_EQ(c.ObterNomeArquivo(), "351000000000001-ped-rec.xml");
  c.nRec = "123";
  EXPECT_FALSE(c.GerarXML());
  EXPECT_NE(c.Gerador.ArquivoFormatoXML.find("<nRec>123</nRec>"),
            std::string::npos);
}

} // namespace
} // namespace fiscal::webservices
