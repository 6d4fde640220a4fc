// The event reply reader: replies, processed events, batches and lone events, its lenient typed
// reads, and hostile texts that must come back false without raising.

#include <gtest/gtest.h>

#include "fiscal/webservices/events/ret_evento_nfe.h"

namespace fiscal::webservices {
namespace {

// Forty-four digits, and the texts and expected values below are built from it. kInfEvento and
// kAssinatura concatenate it during static initialisation, which runs in order of definition
// within a file, so it has to stay above them.
const std::string kChave = "35240511222333000181550010000000011123456786";

// Builds one retEvento. The protocol number goes in twice, as the Id after "ID" and as nProt, so
// each result can be recognised by either. The text of extra lands between nSeqEvento and
// dhRegEvento; everything else is the same whatever cStat says, including the xMotivo of a
// success.
std::string resultado(const std::string& cStat, const std::string& nProt, const std::string& extra = {}) {
  return "<retEvento versao=\"1.00\"><infEvento Id=\"ID" + nProt + "\"><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_1.0"
         "</verAplic><cOrgao>35</cOrgao><cStat>" + cStat + "</cStat><xMotivo>Evento registrado e vinculado a NF-e"
         "</xMotivo><chNFe>" + kChave + "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento registrado"
         "</xEvento><nSeqEvento>1</nSeqEvento>" + extra + "<dhRegEvento>2024-05-17T10:31:02-03:00</dhRegEvento>"
         "<nProt>" + nProt + "</nProt></infEvento></retEvento>";
}

// The Id is "ID", the event type 110111, the key and the sequence "01". The nProt inside the
// detail ends in 001 while the results built by resultado use other numbers, so a reader that
// confused the two protocols would fail the comparisons.
const std::string kInfEvento =
    "<infEvento Id=\"ID110111" + kChave + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ>"
    "<chNFe>" + kChave + "</chNFe><dhEvento>2024-05-17T10:30:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
    "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento"
    "</descEvento><nProt>135240000000001</nProt><xJust>Pedido cancelado pelo cliente</xJust></detEvento>"
    "</infEvento>";

// The Reference URI is "#" followed by the Id of kInfEvento; change both together. Digest,
// signature value and certificate hold three different texts, so fields filled from the wrong
// element would show.
const std::string kAssinatura =
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#ID110111" + kChave +
    "01\"><DigestValue>ZGlnZXN0</DigestValue></Reference></SignedInfo><SignatureValue>c2ln</SignatureValue>"
    "<KeyInfo><X509Data><X509Certificate>Y2VydA==</X509Certificate></X509Data></KeyInfo></Signature>";

// Leaves the reader as it is before parsing: only XmlRetorno is replaced. The test of a second
// read depends on that, and the caller keeps the reader to inspect what was filled in.
bool ler(RetEventoNFe& r, const std::string& xml) {
  r.XmlRetorno = xml;
  return r.LerXml();
}

TEST(RetEventoNFe, ReadsEveryResultOfABatchReply) {
  RetEventoNFe r;
  // One full key and two short texts, so both the number of pending keys and their order can be
  // checked.
  const std::string pendentes = "<chNFePend>" + kChave + "</chNFePend><chNFePend>2</chNFePend><chNFePend>3</chNFePend>";
  ASSERT_TRUE(ler(r, "<retEnvEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><idLote>77</idLote>"
                     "<tpAmb>2</tpAmb><verAplic>SP_EVENTOS_1.0</verAplic><cOrgao>35</cOrgao><cStat>128</cStat>"
                     "<xMotivo>Lote de Evento Processado</xMotivo>" +
                         resultado("135", "135240000000011", "<CPFDest>52998224725</CPFDest>" + pendentes) +
                         resultado("573", "135240000000012", "<CNPJDest>11444777000161</CNPJDest>") +
                         "</retEnvEvento>"));
  EXPECT_EQ(r.versao, "1.00");
  EXPECT_EQ(r.idLote, 77);
  EXPECT_EQ(r.tpAmb, taHomologacao);
  EXPECT_EQ(r.cStat, 128);
  EXPECT_EQ(r.cOrgao, 35);
  EXPECT_EQ(r.xMotivo, "Lote de Evento Processado");
  ASSERT_EQ(r.retEvento.Count(), 2);
  const RetInfEvento& a = r.retEvento.Items(0).RetInfEvento;
  const RetInfEvento& b = r.retEvento.Items(1).RetInfEvento;
  EXPECT_EQ(a.cStat, 135);
  EXPECT_EQ(b.cStat, 573);
  EXPECT_EQ(a.nProt, "135240000000011");
  EXPECT_EQ(b.nProt, "135240000000012");
  // The expected time is the clock time written in the text: 10:31:02-03:00 is compared with
  // 10:31:02, without the offset being added or subtracted.
  EXPECT_EQ(a.dhRegEvento, platform::DateTime(2024, 5, 17, 10, 31, 2));
  EXPECT_EQ(a.tpEvento, teCancelamento);
  EXPECT_EQ(a.chNFe, kChave);
  EXPECT_EQ(a.xEvento, "Cancelamento registrado");
  // The first result names its recipient in CPFDest and the second in CNPJDest, yet both are read
  // into the one field CNPJDest.
  EXPECT_EQ(a.CNPJDest, "52998224725");
  EXPECT_EQ(b.CNPJDest, "11444777000161");
  // An rfind from position 0 that returns 0 means "starts with". The kept XML thus begins at
  // infEvento, not at the retEvento around it, and the next check wants it to run to the closing
  // tag of the same result.
  EXPECT_EQ(a.XML.rfind("<infEvento Id=\"ID135240000000011\">", 0), 0u) << a.XML;
  EXPECT_NE(b.XML.find("<nProt>135240000000012</nProt></infEvento>"), std::string::npos) << b.XML;
  ASSERT_EQ(a.chNFePend.Count(), 3);
  EXPECT_EQ(a.chNFePend.Items(0).ChavePend, kChave);
  EXPECT_EQ(a.chNFePend.Items(2).ChavePend, "3");
  // The second result has no chNFePend, so a count above zero would mean that keys of the first
  // had leaked into it.
  EXPECT_EQ(b.chNFePend.Count(), 0);
}

TEST(RetEventoNFe, ReadsAProcessedEventWithoutTakingTheInnerSignature) {
  RetEventoNFe r;
  // Here the signature sits inside evento, below the root procEventoNFe, and the result follows as
  // a sibling of evento.
  ASSERT_TRUE(ler(r, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe versao=\"1.00\" "
                     "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><evento versao=\"1.00\">" + kInfEvento + kAssinatura +
                         "</evento>" + resultado("135", "135240000000011") + "</procEventoNFe>"));
  EXPECT_EQ(r.versao, "1.00");
  const InfEvento& e = r.InfEvento;
  EXPECT_EQ(e.id, "ID110111" + kChave + "01");
  EXPECT_EQ(e.chNFe, kChave);
  EXPECT_EQ(e.cOrgao(), 35);
  EXPECT_EQ(e.CNPJ, "11222333000181");
  EXPECT_EQ(e.tpEvento, teCancelamento);
  EXPECT_EQ(e.nSeqEvento, 1);
  EXPECT_EQ(e.versaoEvento, "1.00");
  EXPECT_EQ(e.dhEvento, platform::DateTime(2024, 5, 17, 10, 30, 0));
  EXPECT_EQ(e.detEvento.nProt, "135240000000001");
  EXPECT_EQ(e.detEvento.xJust, "Pedido cancelado pelo cliente");
  EXPECT_EQ(e.detEvento.descEvento, "Cancelamento");
  // A detail without conditions of use takes the legal text through the setter.
  EXPECT_EQ(e.detEvento.xCondUso(), DetEvento::kCondUsoCCe);
  ASSERT_EQ(r.retEvento.Count(), 1);
  EXPECT_EQ(r.retEvento.Items(0).RetInfEvento.nProt, "135240000000011");
  // The text does hold a signature with a URI, but it belongs to the inner evento. The lone-event
  // test reads the same signature with evento as the root and expects it to be filled.
  EXPECT_TRUE(r.signature.URI.empty());
}

TEST(RetEventoNFe, ReadsALoneEventWithItsSignatureAndNoResult) {
  RetEventoNFe r;
  ASSERT_TRUE(ler(r, "<evento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + kInfEvento + kAssinatura +
                         "</evento>"));
  EXPECT_EQ(r.InfEvento.chNFe, kChave);
  EXPECT_EQ(r.signature.URI, "#ID110111" + kChave + "01");
  EXPECT_EQ(r.signature.DigestValue, "ZGlnZXN0");
  EXPECT_EQ(r.signature.SignatureValue, "c2ln");
  EXPECT_EQ(r.signature.X509Certificate, "Y2VydA==");
  EXPECT_EQ(r.retEvento.Count(), 0);
}

TEST(RetEventoNFe, ReadsTheEPECRecipientAndItsAmountsOnlyInsideDest) {
  // Opening shared by both texts, cut off inside detEvento so that each can add its amounts with
  // or without a dest around them. The batch root also shows that idLote and the event are read
  // from an envEvento.
  const std::string inicio = "<envEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><idLote>5</idLote>"
                             "<evento versao=\"1.00\"><infEvento Id=\"x\"><chNFe>1</chNFe><tpEvento>110140</tpEvento>"
                             "<detEvento versao=\"1.00\"><tpAutor>1</tpAutor><tpNF>1</tpNF><IE>110042490114</IE>";
  const std::string fim = "</detEvento></infEvento></evento></envEvento>";
  RetEventoNFe nfe;
  ASSERT_TRUE(ler(nfe, inicio + "<dest><UF>SP</UF><CPF>52998224725</CPF><vNF>150.50</vNF><vICMS>27.09</vICMS>"
                                "<vST>1.00</vST></dest>" + fim));
  EXPECT_EQ(nfe.idLote, 5);
  const DetEvento& d = nfe.InfEvento.detEvento;
  EXPECT_EQ(d.dest.UF, "SP");
  EXPECT_EQ(d.dest.CNPJCPF, "52998224725");
  EXPECT_EQ(d.vNF, platform::Currency::fromDouble(150.5));
  EXPECT_EQ(d.vST, platform::Currency::fromDouble(1));
  EXPECT_EQ(d.tpNF, tnSaida);
  EXPECT_EQ(d.tpAutor, taEmpresaEmitente);
  EXPECT_EQ(nfe.InfEvento.tpEvento, teEPECNFe);

  RetEventoNFe nfce;
  // The same vNF of 150.50 now stands directly under detEvento. Without dest it is not taken, so
  // the amount stays at zero.
  ASSERT_TRUE(ler(nfce, inicio + "<vNF>150.50</vNF><vICMS>27.09</vICMS>" + fim));
  EXPECT_EQ(nfce.InfEvento.detEvento.vNF.raw(), 0);
}

TEST(RetEventoNFe, TurnsCodesOutsideTheTablesIntoTheirFirstMembers) {
  RetEventoNFe r;
  // Each code is one its table does not hold, and nSeqEvento is not a number at all. The read
  // still succeeds: an unknown code is no reason to return false.
  ASSERT_TRUE(ler(r, "<evento><infEvento><tpAmb>7</tpAmb><tpEvento>999999</tpEvento><nSeqEvento>x</nSeqEvento>"
                     "<detEvento><tpAutor>7</tpAutor><tpNF>5</tpNF><tpAutorizacao>8</tpAutorizacao><tpMotivo>9"
                     "</tpMotivo><autXML><CPF>52998224725</CPF></autXML><autXML><CNPJ>1</CNPJ></autXML></detEvento>"
                     "</infEvento></evento>"));
  const InfEvento& e = r.InfEvento;
  EXPECT_EQ(e.tpAmb, taProducao);
  EXPECT_EQ(e.tpEvento, teNaoMapeado);
  EXPECT_EQ(e.nSeqEvento, 0);
  EXPECT_EQ(e.detEvento.tpAutor, taEmpresaEmitente);
  EXPECT_EQ(e.detEvento.tpNF, tnEntrada);
  EXPECT_EQ(e.detEvento.tpAutorizacao, taNaoPermite);
  EXPECT_EQ(e.detEvento.tpMotivo, tmNaoEncontrado);
  // Two autXML entries go in and one comes out: the one with the CPF is kept, the one with CNPJ 1
  // adds nothing.
  ASSERT_EQ(e.detEvento.autXML.Count(), 1);
  EXPECT_EQ(e.detEvento.autXML.Items(0).CNPJCPF, "52998224725");
}

TEST(RetEventoNFe, AnswersFalseWithoutRaisingForTextsItCannotRead) {
  struct Caso {
    const char* nome;
    std::string texto;
  };
  const Caso casos[] = {
      {"empty", ""},
      {"not XML", "Servico indisponivel"},
      {"cut short", "<retEnvEvento><cStat>128</cStat><retEvento><infEvento>"},
      {"a processed event without evento", "<procEventoNFe versao=\"1.00\"><retEvento/></procEventoNFe>"},
      {"bytes outside UTF-8", "<retEnvEvento><xMotivo>\xC3\x28\xFF</xMotivo></retEnvEvento>"},
      {"nested far past any reply", std::string(100000, '<') + "a>"},
      {"deep nesting of real elements", [] {
         // Unlike the run of bare "<" above, these are 20000 well-formed opening tags, none of
         // them closed, so the parser really has to go down level by level.
         std::string s;
         for (int i = 0; i < 20000; ++i) s += "<a>";
         return s;
       }()},
      {"a signature without its groups", "<evento><infEvento/><Signature></Signature></evento>"},
  };
  for (const auto& c : casos) {
    // A fresh reader for each case, so nothing read from one text can affect the next.
    RetEventoNFe r;
    r.XmlRetorno = c.texto;
    // Starts as true so that only a value returned by LerXml can satisfy the check for false; a
    // call that raised would fail both expectations.
    bool lido = true;
    EXPECT_NO_THROW(lido = r.LerXml()) << c.nome;
    EXPECT_FALSE(lido) << c.nome;
  }
  // What was read before the failure stays.
  RetEventoNFe r;
  // The root's versao attribute is read before the absent evento makes the read fail, which is why
  // it is still there afterwards.
  EXPECT_FALSE(ler(r, "<procEventoNFe versao=\"1.00\"></procEventoNFe>"));
  EXPECT_EQ(r.versao, "1.00");
}

TEST(RetEventoNFe, RefusesATextFarPastAnyReplyBeforeParsingIt) {
  std::string enorme = "<retEnvEvento><xMotivo>";
  // The filler alone has kTamanhoMaximo characters, so with the tags around it the text is over
  // the limit.
  enorme.append(RetEventoNFe::kTamanhoMaximo, 'a');
  enorme += "</xMotivo></retEnvEvento>";
  RetEventoNFe r;
  r.XmlRetorno = std::move(enorme);
  EXPECT_FALSE(r.LerXml());
  // The text is well formed, so parsing it would have filled xMotivo. An empty field shows that
  // the size was checked first.
  EXPECT_TRUE(r.xMotivo.empty());
}

TEST(RetEventoNFe, AppendsTheResultsOfASecondRead) {
  RetEventoNFe r;
  const std::string xml = "<retEnvEvento><cStat>128</cStat>" + resultado("135", "1") + "</retEnvEvento>";
  ASSERT_TRUE(ler(r, xml));
  // The same text twice gives two results: the list is neither cleared between reads nor searched
  // for duplicates. Code that reuses a reader has to expect the earlier results in front.
  ASSERT_TRUE(ler(r, xml));
  EXPECT_EQ(r.retEvento.Count(), 2);
}

}  // namespace
}  // namespace fiscal::webservices
