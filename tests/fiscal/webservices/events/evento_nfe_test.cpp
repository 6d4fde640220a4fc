// The envEvento writer: exact texts, identifiers, the author's document, offsets, the groups of
// each type and their alerts, and every handled type signed and valid against the official schemas.

#include <gtest/gtest.h>

#include <filesystem>

#include "fiscal/vocabulary/chave_acesso.h"
#include "tests/fiscal/webservices/events/eventos_teste.h"
#include "tests/fiscal/webservices/pki.h"
#include "tests/support/sefaz_checks.h"

namespace fiscal::webservices {
namespace {

using namespace eventostest;

// gtest builds a new fixture for each test, so batches do not leak between tests. Within one test
// the batch is reused, which is why the tests clear its events, and where needed its alerts,
// between cases.
class EscritorEvento : public testing::Test {
 protected:
  FusoDoEstado fuso;
  EventoNFe lote;

  void SetUp() override {
    // These two values are spelled out in kCabecalho, so the exact-text tests break if only one of
    // the places changes.
    lote.idLote = 1;
    lote.Versao = "1.00";
  }
  // Adds an event filled with the sample values for its type. The reference points into lote and
  // must not be used after lote.Evento.Clear(); until then a test can change the event and write
  // the batch again.
  InfEvento& novo(TpcnTpEvento tipo, const std::string& chave = Chave()) {
    InfEvento& e = lote.Evento.New().InfEvento;
    Preencher(e, tipo, chave);
    return e;
  }
  // Writes the batch from its present state, replacing the earlier text. GerarXml is expected to
  // return true even when it raises alerts, so the tests with a bad key or too many events also go
  // through here and then look at the list.
  std::string gerar() {
    EXPECT_TRUE(lote.GerarXml());
    return lote.XmlEnvio;
  }
  bool temAlerta(const std::string& trecho) const {
    for (const auto& a : lote.ListaDeAlertas)
      if (a.find(trecho) != std::string::npos) return true;
    return false;
  }
};

const std::string kCabecalho = std::string("<envEvento xmlns=\"") + kNs + "\" versao=\"1.00\"><idLote>1</idLote>" +
                               "<evento xmlns=\"" + kNs + "\" versao=\"1.00\">";

TEST_F(EscritorEvento, WritesACancellationExactly) {
  const std::string k = Chave();
  // An authority of 0 is taken from the key, whose first two digits are 35, hence the
  // <cOrgao>35</cOrgao> in the expected text.
  novo(teCancelamento, k).setcOrgao(0);
  EXPECT_EQ(gerar(), kCabecalho + "<infEvento Id=\"ID110111" + k + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb>"
                         "<CNPJ>11222333000181</CNPJ><chNFe>" + k + "</chNFe><dhEvento>2024-05-17T10:30:00-03:00"
                         "</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
                         "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>135240000000001"
                         "</nProt><xJust>Pedido cancelado pelo cliente</xJust></detEvento></infEvento></evento>"
                         "</envEvento>");
  // front() is evaluated only when the check fails, that is, when the list has at least one alert.
  EXPECT_TRUE(lote.ListaDeAlertas.empty()) << lote.ListaDeAlertas.front();
}

TEST_F(EscritorEvento, WritesACorrectionLetterExactlyWithItsLegalText) {
  const std::string k = Chave();
  // The sequence appears in two forms: padded to two digits at the end of the identifier (02) and
  // bare in nSeqEvento (2).
  novo(teCCe, k).nSeqEvento = 2;
  EXPECT_EQ(gerar(), kCabecalho + "<infEvento Id=\"ID110110" + k + "02\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb>"
                         "<CNPJ>11222333000181</CNPJ><chNFe>" + k + "</chNFe><dhEvento>2024-05-17T10:30:00-03:00"
                         "</dhEvento><tpEvento>110110</tpEvento><nSeqEvento>2</nSeqEvento><verEvento>1.00</verEvento>"
                         "<detEvento versao=\"1.00\"><descEvento>Carta de Correcao</descEvento><xCorrecao>Endereco de "
                         "entrega: Rua das Flores, 100</xCorrecao><xCondUso>" + DetEvento::kCondUsoCCe +
                         "</xCondUso></detEvento></infEvento></evento></envEvento>");
}

TEST_F(EscritorEvento, BuildsTheIdentifierFromCodeKeyDigitsAndTwoDigitSequence) {
  const std::string k = Chave();
  struct Caso {
    std::string chave;
    int sequencia;
    std::string id;
  };
  // The same 44 digits with a dash after the second and a point after the twenty-second, 46
  // characters in all. Its identifier must equal the one of the bare key, so the punctuation has
  // to be dropped.
  const std::string pontuada = k.substr(0, 2) + "-" + k.substr(2, 20) + "." + k.substr(22);
  for (const Caso& c : {Caso{k, 3, "ID110110" + k + "03"}, Caso{k, 12, "ID110110" + k + "12"},
                        Caso{pontuada, 1, "ID110110" + k + "01"}}) {
    lote.Evento.Clear();
    novo(teCCe, c.chave).nSeqEvento = c.sequencia;
    gerar();
    EXPECT_EQ(lote.Evento.Items(0).InfEvento.id, c.id);
    // "ID", 6 digits of type, 44 of key and 2 of sequence: 2 + 6 + 44 + 2 = 54.
    EXPECT_EQ(c.id.size(), 54u);
    EXPECT_NE(lote.XmlEnvio.find("Id=\"" + c.id + "\""), std::string::npos);
  }
  lote.Evento.Clear();
  // A four-digit key cannot fill the 54-character identifier, so one mistake raises two alerts,
  // one for the identifier and one for the key.
  novo(teCCe, "3524").nSeqEvento = 1;
  gerar();
  EXPECT_TRUE(temAlerta("HP07/ID() - ID de Evento inválido")) << testing::PrintToString(lote.ListaDeAlertas);
  EXPECT_TRUE(temAlerta("HP12/chNFe() - Chave de NFe inválida"));
}

TEST_F(EscritorEvento, ChoosesTheAuthorsDocumentByTheKeyAndTheType) {
  struct Caso {
    const char* nome;
    std::string cnpj;
    std::string chave;
    TpcnTpEvento tipo;
    std::string esperado;
  };
  // With series 920 the same 14 digits are read in two ways. A cancellation drops the three
  // leading zeros of 00052998224725 and writes the CPF 52998224725, while a manifestation writes
  // the 14 digits as a CNPJ. So neither the key nor the document decides alone; the event type
  // counts too.
  const std::string serie920 = Chave(55, 920);
  const Caso casos[] = {
      {"empty CNPJ takes the key's", "", Chave(55, 1, 1, 35, "11444777000161"), teCancelamento,
       "<CNPJ>11444777000161</CNPJ>"},
      {"series 920 cancellation carries a CPF", "00052998224725", serie920, teCancelamento, "<CPF>52998224725</CPF>"},
      {"series 920 manifestation keeps the CNPJ", "00052998224725", serie920, teManifDestCiencia,
       "<CNPJ>00052998224725</CNPJ>"},
      {"an eleven-digit document is a CPF", "529.982.247-25", Chave(), teCCe, "<CPF>52998224725</CPF>"},
  };
  for (const auto& c : casos) {
    lote.Evento.Clear();
    novo(c.tipo, c.chave).CNPJ = c.cnpj;
    EXPECT_NE(gerar().find(c.esperado), std::string::npos) << c.nome << ": " << lote.XmlEnvio;
  }
}

TEST_F(EscritorEvento, WritesEachDateWithTheOffsetOfItsState) {
  InfEvento& e = novo(teCCe);
  // The key still belongs to state 35, so the offset follows cOrgao and not the key. The clock
  // time stays 10:30 in both texts: the offset is attached to it and the hour is not converted.
  e.setcOrgao(51);  // Mato Grosso, four hours behind UTC
  EXPECT_NE(gerar().find("<dhEvento>2024-05-17T10:30:00-04:00</dhEvento>"), std::string::npos);
  e.setcOrgao(35);
  EXPECT_NE(gerar().find("<dhEvento>2024-05-17T10:30:00-03:00</dhEvento>"), std::string::npos);

  lote.Evento.Clear();
  InfEvento& falha = novo(teInsucessoEntregaNFe);
  // The delivery attempt takes its offset from the detail's own UF, -05:00 for AC, so one event
  // can carry dates with different offsets.
  falha.detEvento.UF = "AC";
  EXPECT_NE(gerar().find("<dhTentativaEntrega>2024-05-17T08:00:00-05:00</dhTentativaEntrega>"), std::string::npos)
      << lote.XmlEnvio;
}

TEST_F(EscritorEvento, WritesTwentyOneEventsAndOneAlertAboutTheMaximum) {
  for (int i = 1; i <= 21; ++i) novo(teCCe).nSeqEvento = i;
  // The limit of 20 produces an alert but cuts nothing off: the twenty-first event is still in the
  // text.
  EXPECT_EQ(Eventos(gerar()).size(), 21u);
  EXPECT_TRUE(temAlerta("#1/evento() - Número de ocorrências maior que o máximo permitido - Máximo 20"));
}

TEST_F(EscritorEvento, RaisesAnAlertForEachListPastItsMaximum) {
  struct Caso {
    TpcnTpEvento tipo;
    int itens;
    const char* alerta;
  };
  for (const Caso& c : {Caso{tePedProrrog1, 991, "itemPedido() - Número de ocorrências maior que o máximo permitido - Máximo 990"},
                        Caso{teAtorInteressadoNFe, 2, "autXML() - Número de ocorrências maior que o máximo permitido - Máximo 1"},
                        Caso{teConcFinanceira, 101, "dePag() - Número de ocorrências maior que o máximo permitido - Máximo 100"}}) {
    lote.Evento.Clear();
    DetEvento& d = novo(c.tipo).detEvento;
    // Starts at 1 because the sample event already has one item: for 991 the loop adds 990, which
    // makes 991 in all, one over the limit.
    for (int i = 1; i < c.itens; ++i) {
      if (c.tipo == tePedProrrog1) d.itemPedido.New() = d.itemPedido.Items(0);
      if (c.tipo == teAtorInteressadoNFe) d.autXML.New().CNPJCPF = "11444777000161";
      if (c.tipo == teConcFinanceira) d.detPag.New() = d.detPag.Items(0);
    }
    gerar();
    EXPECT_TRUE(temAlerta(c.alerta)) << c.alerta;
    // Emptied by hand so that the check after the second writing sees only what that writing
    // raised.
    lote.ListaDeAlertas.clear();
    // One less is within the limit.
    if (c.tipo == tePedProrrog1) d.itemPedido.Delete(0);
    if (c.tipo == teAtorInteressadoNFe) d.autXML.Delete(0);
    if (c.tipo == teConcFinanceira) d.detPag.Delete(0);
    gerar();
    EXPECT_FALSE(temAlerta("máximo permitido")) << c.alerta;
  }
}

TEST_F(EscritorEvento, PlacesTheEPECAmountsByModel) {
  novo(teEPECNFe);
  const std::string nfe = gerar();
  // For a model 55 key the amounts stand inside dest and include vST. For model 65, checked next,
  // they follow the IE or the dest group directly and there is no vST.
  EXPECT_NE(nfe.find("<IE>110042490114</IE><dest><UF>SP</UF><CNPJ>11444777000161</CNPJ><IE>110042490114</IE>"
                     "<vNF>150.50</vNF><vICMS>27.09</vICMS><vST>0.00</vST></dest></detEvento>"),
            std::string::npos)
      << nfe;

  lote.Evento.Clear();
  InfEvento& e = novo(teEPECNFe, Chave(65));
  // An emptied recipient must leave no dest group at all, not an empty one.
  e.detEvento.dest = {};
  const std::string nfce = gerar();
  EXPECT_EQ(nfce.find("<dest>"), std::string::npos);
  EXPECT_NE(nfce.find("<IE>110042490114</IE><vNF>150.50</vNF><vICMS>27.09</vICMS></detEvento>"), std::string::npos)
      << nfce;

  lote.Evento.Clear();
  // With a recipient on model 65, dest holds only the state and the document, and vNF comes after
  // the group closes. The punctuation of the CPF is dropped, and its eleven digits choose the CPF
  // tag.
  novo(teEPECNFe, Chave(65)).detEvento.dest.CNPJCPF = "529.982.247-25";
  EXPECT_NE(gerar().find("<dest><UF>SP</UF><CPF>52998224725</CPF></dest><vNF>"), std::string::npos) << lote.XmlEnvio;
  // validateAgainst gives the list of schema errors, so an empty list means valid. The model goes
  // to SchemaDetalhe because the EPEC detail is laid out differently for 65.
  EXPECT_EQ(testsupport::validateAgainst(DetalheAvulso(Eventos(lote.XmlEnvio).at(0)), SchemaDetalhe(teEPECNFe, "65")),
            std::vector<std::string>{});
}

TEST_F(EscritorEvento, WritesTheInterestedPartysPermissionTextOnlyWhenItMayAuthoriseOthers) {
  novo(teAtorInteressadoNFe);
  const std::string permite = gerar();
  EXPECT_NE(permite.find("<tpAutorizacao>1</tpAutorizacao><xCondUso>O emitente ou destinatário da NF-e, declara que "
                         "permite o transportador"),
            std::string::npos)
      << permite;
  // The accents stay for whatever the writer writes afterwards.
  EXPECT_FALSE(lote.Opcoes().RetirarAcentos);

  lote.Evento.Clear();
  // The closing detEvento comes straight after tpAutorizacao, which shows that the permission text
  // is left out and not written empty.
  novo(teAtorInteressadoNFe).detEvento.tpAutorizacao = taNaoPermite;
  const std::string naoPermite = gerar();
  EXPECT_NE(naoPermite.find("<tpAutorizacao>0</tpAutorizacao></detEvento>"), std::string::npos) << naoPermite;
}

TEST_F(EscritorEvento, LeavesTheCardGroupOutOfAPaymentWithoutTransactionCNPJOrState) {
  // cAut and CNPJIF are set while CNPJPag and UFPag stay empty, and the expected payment ends at
  // dPag: values of the card group are left out of the text without those two.
  auto& pag = novo(teConcFinanceira).detEvento.detPag.Items(0);
  pag.cAut = "123456";
  pag.CNPJIF = "11444777000161";
  const std::string xml = gerar();
  EXPECT_NE(xml.find("<detPag><indPag>0</indPag><tPag>17</tPag><vPag>150.50</vPag><dPag>2024-05-16</dPag></detPag>"),
            std::string::npos)
      << xml;
  // pag still refers to the item in the batch, so filling in the two fields and writing again is
  // enough. The cAut set before the first writing now appears, which shows that it was held back
  // and not lost.
  pag.UFPag = "SP";
  pag.CNPJPag = "11444777000161";
  EXPECT_NE(gerar().find("<CNPJPag>11444777000161</CNPJPag><UFPag>SP</UFPag><CNPJIF>11444777000161</CNPJIF>"),
            std::string::npos);
  EXPECT_NE(lote.XmlEnvio.find("<cAut>123456</cAut>"), std::string::npos);
}

TEST_F(EscritorEvento, EndsTheInfEventoAfterVerEventoForATypeWithoutDetail) {
  // The type has no detail to write, so infEvento closes right after verEvento without even an
  // empty detEvento.
  novo(teNaoMapeado);
  EXPECT_NE(gerar().find("<verEvento>1.00</verEvento></infEvento></evento>"), std::string::npos) << lote.XmlEnvio;
}

TEST_F(EscritorEvento, WritesTheSignatureOfAnEntryThatHasOne) {
  auto& entrada = lote.Evento.New();
  Preencher(entrada.InfEvento, teCCe, Chave());
  // Nothing is signed here: the writer puts the values stored in the entry into a Signature placed
  // after infEvento, inside the same evento.
  entrada.signature.URI = "#ID";
  entrada.signature.DigestValue = "ZGln";
  const std::string xml = gerar();
  EXPECT_NE(xml.find("</infEvento><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"),
            std::string::npos);
  EXPECT_NE(xml.find("<DigestValue>ZGln</DigestValue>"), std::string::npos);
}

TEST(EventoNFe, NamesTheFileOfEachTypeOfBatch) {
  EventoNFe lote;
  lote.idLote = 7;
  // Any text will do as a key here, since it is only expected back as the front of a file name.
  lote.Evento.New().InfEvento.chNFe = "K";
  struct Caso {
    TpcnTpEvento tipo;
    const char* nome;
  };
  // Letters, cancellations and manifestations are named after the batch number (7), the other
  // types listed after the key of the event (K). The two kinds of cancellation share one name, so
  // the name does not tell them apart.
  for (const Caso& c : {Caso{teCCe, "7-cce.xml"}, Caso{teCancelamento, "7-can-eve.xml"},
                        Caso{teCancSubst, "7-can-eve.xml"}, Caso{teManifDestCiencia, "7-man-des.xml"},
                        Caso{teEPECNFe, "K-ped-epec.xml"}, Caso{tePedProrrog2, "K-ped-prorr.xml"},
                        Caso{teCanPedProrrog1, "K-can-prorr.xml"}, Caso{teComprEntregaNFe, "K-comp-entr.xml"},
                        Caso{teCancComprEntregaNFe, "K-can-entr.xml"}, Caso{teAtorInteressadoNFe, "K-ator-inter.xml"}})
    EXPECT_EQ(lote.ObterNomeArquivo(c.tipo), c.nome);
  try {
    lote.ObterNomeArquivo(teConcFinanceira);
    // Reached only if the call above did not throw; without it a missing exception would pass
    // unnoticed.
    FAIL();
  } catch (const EventoException& e) {
    EXPECT_STREQ(e.what(), "Obter nome do arquivo de Evento não Implementado!");
  }
}

// Every handled type, signed as the service signs it, against the batch's schema and its detail's.
class TipoDeEvento : public testing::TestWithParam<TpcnTpEvento> {};

// The order matters: the text is written first, then signed, and the signed text is what gets
// validated. The batch schema is applied to the whole, then the detail is cut out of the first
// event and checked against the schema of its own type.
TEST_P(TipoDeEvento, IsWrittenSignedAndValidAgainstTheOfficialSchemas) {
  FusoDoEstado fuso;
  EventoNFe lote;
  lote.idLote = 42;
  lote.Versao = "1.00";
  Preencher(lote.Evento.New().InfEvento, GetParam(), Chave());
  lote.GerarXml();
  // A sample event that raises an alert fails here, and the alerts are printed, which helps when
  // the schema errors further down come from the same field.
  EXPECT_TRUE(lote.ListaDeAlertas.empty()) << testing::PrintToString(lote.ListaDeAlertas);
  auto ssl = pkitest::Facade();
  const std::string assinado = AssinarEventos(lote.XmlEnvio, *ssl);
  EXPECT_EQ(testsupport::validateAgainst(assinado, Schemas("envEvento_v1.00.xsd")), std::vector<std::string>{});
  const std::string schema = SchemaDetalhe(GetParam());
  // The skip comes after the batch check, so a type whose detail schema is absent has still been
  // validated as part of the batch; only the last check is left out.
  if (!std::filesystem::exists(schema)) GTEST_SKIP() << "schema not published with the program: " << schema;
  EXPECT_EQ(testsupport::validateAgainst(DetalheAvulso(Eventos(assinado).at(0)), schema), std::vector<std::string>{});
}

// The suite runs over the list of types with a detail, so a type added to TiposComDetalhe gets its
// test without a change here. Its text from TpEventoToStr becomes the test's name and must be
// unique.
INSTANTIATE_TEST_SUITE_P(Tipos, TipoDeEvento, testing::ValuesIn(TiposComDetalhe()),
                         [](const auto& caso) { return TpEventoToStr(caso.param); });

}  // namespace
}  // namespace fiscal::webservices
