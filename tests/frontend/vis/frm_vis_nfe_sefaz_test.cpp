// The NF-e browser's fiscal actions against the fake tax authority with the test company's
// certificate: cancellation (the row of the note cancelled, only when the authority registered
// the event), correction letter, reprints, event printing and the service status. Every request is
// checked against its schema and its signatures verified.

#include <gtest/gtest.h>

#include <tuple>

#include "tests/frontend/vis/vis_nfe_fixture.h"
#include "tests/support/qt_app_environment.h"

namespace {

class VisNfeSefazTest : public VisNfeFixture {
 protected:
  Arquivo a, b;

  void SetUp() override {
    VisNfeFixture::SetUp();
    a = notaEmArquivo(101);
    b = notaEmArquivo(102);
    linha(1, 101, "2026-01-05", "S", a.chave);
    linha(2, 102, "2026-01-06", "S", b.chave);
    autorizadaNaConsulta("135260000000777");
  }
  static bool contem(const testsupport::FakeSefaz::Request& p, const std::string& trecho) {
    return p.checks.message.find(trecho) != std::string::npos;
  }
};

TEST_F(VisNfeSefazTest, CancellingMarksTheRowOfTheNoteWhoseFileWasChosenNotTheSelectedOne) {
  respostaEventos();
  auto& j = abrir();
  selecionar(1);
  ui.answers = {b.caminho, std::string("7"), std::string("Venda desfeita a pedido do cliente")};
  j.C1Click();

  EXPECT_EQ(coluna(2, "EMITIDA"), "C");
  EXPECT_EQ(coluna(2, "CANCELADA"), "S");
  EXPECT_EQ(coluna(1, "EMITIDA"), "S");
  EXPECT_EQ(coluna(1, "CANCELADA"), "N");

  const auto eventos = pedidos("/ws/evento");
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_EQ(eventos[0].checks.root, "envEvento");
  ASSERT_EQ(eventos[0].checks.signatures.size(), 1u);
  EXPECT_EQ(eventos[0].checks.signatures[0].id, "ID110111" + b.chave + "01");
  EXPECT_TRUE(contem(eventos[0], "<idLote>7</idLote>"));
  EXPECT_TRUE(contem(eventos[0], "<CNPJ>11222333000181</CNPJ><chNFe>" + b.chave + "</chNFe>"));
  // The file carries no protocol: the component asked the authority for it.
  EXPECT_TRUE(contem(eventos[0], "<nProt>135260000000777</nProt>"));
  EXPECT_TRUE(contem(eventos[0], "<xJust>Venda desfeita a pedido do cliente</xJust>"));
  EXPECT_EQ(pedidos("/ws/consulta").size(), 1u);

  const std::vector<std::string> perguntas = {
      "Selecione a NFE", "WebServices Eventos: Cancelamento: Identificador de controle do Lote de envio do Evento",
      "WebServices Eventos: Cancelamento: Justificativa"};
  for (size_t i = 0; i < perguntas.size(); ++i) EXPECT_EQ(ui.shown[i].text, perguntas[i]);
  const auto mensagens = ui.messages();
  ASSERT_EQ(mensagens.size(), 2u);
  EXPECT_EQ(mensagens[0], "128");
  EXPECT_EQ(mensagens[1].size(), 15u);
  // The reply shown, with its declaration, and the loaded note's key in the memo.
  const std::string temp = testsupport::readFile(raiz / "temp.xml");
  EXPECT_EQ(temp.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
  EXPECT_NE(temp.find("retEnvEvento"), std::string::npos);
  EXPECT_EQ(j.respostaXml, temp);
  EXPECT_EQ(j.Memo1.back(), b.chave);
}

TEST_F(VisNfeSefazTest, AnEventRefusedInsideAProcessedBatchMarksNothingAndShowsItsReason) {
  respostaEventos("128", "<cStat>573</cStat><xMotivo>Rejeicao: Duplicidade de evento</xMotivo>");
  auto& j = abrir();
  selecionar(2);
  ui.answers = {b.caminho, std::string("1"), std::string("Venda desfeita a pedido do cliente")};
  j.C1Click();
  EXPECT_EQ(coluna(2, "EMITIDA"), "S");
  EXPECT_EQ(coluna(2, "CANCELADA"), "N");
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"128", "573 - Rejeicao: Duplicidade de evento"}));
  EXPECT_EQ(pedidos("/ws/evento").size(), 1u);
}

TEST_F(VisNfeSefazTest, ACancellationStoppedBeforeOrAtTheAuthorityChangesNoRow) {
  struct Caso {
    const char* nome;
    std::deque<std::optional<std::string>> respostas;
    const char* loteStatus;  // the batch's status; empty: nothing must reach the event service
    const char* mensagem;    // the error that stops it; empty: none
  };
  const Caso casos[] = {
      {"the file dialog cancelled", {std::nullopt}, "", ""},
      {"the batch question cancelled", {b.caminho, std::nullopt}, "", ""},
      {"the justification cancelled", {b.caminho, std::string("1"), std::nullopt}, "", ""},
      {"a batch that is no integer", {b.caminho, std::string("1a"), std::string("Venda desfeita a pedido do cliente")},
       "", "'1a' não é um valor inteiro válido"},
      {"a missing file", {(raiz / "nada-nfe.xml").string()}, "", "Não foi possível ler o arquivo: "},
      {"a batch the authority refuses", {b.caminho, std::string("1"), std::string("Venda desfeita a pedido do cliente")},
       "215", "Rejeicao"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    sefaz.script("/ws/evento", {});
    if (*c.loteStatus) respostaEventos(c.loteStatus);
    auto& j = abrir();
    selecionar(2);
    ui.answers = c.respostas;
    std::string erro;
    try {
      j.C1Click();
    } catch (const std::exception& e) {
      erro = e.what();
    }
    EXPECT_EQ(erro.rfind(c.mensagem, 0), 0u) << erro;
    EXPECT_EQ(*c.mensagem == 0, erro.empty()) << erro;
    EXPECT_TRUE(ui.answers.empty());
    EXPECT_EQ(coluna(2, "EMITIDA"), "S");
    EXPECT_EQ(coluna(2, "CANCELADA"), "N");
  }
  // Only the refused batch reached the event service.
  EXPECT_EQ(pedidos("/ws/evento").size(), 1u);
}

TEST_F(VisNfeSefazTest, ACorrectionLetterProposesTheSelectedKeyAndItsIssuerThenSendsAndPrintsTheEvent) {
  respostaEventos();
  // Questions answered "=" take the default they propose.
  std::vector<std::string> propostas;
  class UiPadrao : public testsupport::ScriptedUi {
   public:
    std::vector<std::string>* propostas = nullptr;
    std::optional<std::string> inputBox(const std::string& caption, const std::string& prompt,
                                        const std::string& value) override {
      propostas->push_back(value);
      auto r = ScriptedUi::inputBox(caption, prompt, value);
      return r && *r == "=" ? value : r;
    }
  } padrao;
  padrao.propostas = &propostas;
  FrmVisNFe cce(*fctx, padrao);
  cce.FormCreate();
  cce.FormActivate();
  cce.linhaAtual = consulta_grade::localizar(cce.DtsModelo, "NFE_DADOS_ID", QVariant(1));
  padrao.answers = {std::string("="), std::string("3"), std::string("="), std::string("2"),
                    std::string("Endereco do destinatario corrigido para Rua Nova, 10")};
  cce.CartadeCorreo1Click();

  ASSERT_EQ(propostas.size(), 5u);
  EXPECT_EQ(propostas[0], a.chave);
  EXPECT_EQ(propostas[1], "1");
  EXPECT_EQ(propostas[2], "11222333000181");
  EXPECT_EQ(propostas[3], "1");
  EXPECT_EQ(propostas[4], "Correção a ser considerada, texto livre. A correção mais recente substitui as anteriores.");
  EXPECT_EQ(padrao.shown[0].text, "deseja emitir carta Carta de Correção para nota?: Chave da NF-e");
  EXPECT_EQ(padrao.shown[1].text,
            "WebServices Eventos: Carta de Correção: Identificador de controle do Lote de envio do Evento");

  const auto eventos = pedidos("/ws/evento");
  ASSERT_EQ(eventos.size(), 1u);
  ASSERT_EQ(eventos[0].checks.signatures.size(), 1u);
  EXPECT_EQ(eventos[0].checks.signatures[0].id, "ID110110" + a.chave + "02");
  EXPECT_TRUE(contem(eventos[0], "<idLote>3</idLote>"));
  EXPECT_TRUE(contem(eventos[0], "<xCorrecao>Endereco do destinatario corrigido para Rua Nova, 10</xCorrecao>"));
  // Nothing in the database changes; the event report is printed.
  EXPECT_EQ(coluna(1, "EMITIDA"), "S");
  EXPECT_EQ(preview.shown.size(), 1u);
  EXPECT_TRUE(padrao.messages().empty());
}

TEST_F(VisNfeSefazTest, ACorrectionLetterForAnotherNoteThanTheOneReprintedIsRefusedByTheComponent) {
  respostaEventos();
  auto& j = abrir();
  selecionar(1);
  ui.answers = {b.caminho};
  j.r1Click();
  EXPECT_EQ(preview.shown.size(), 1u);

  ui.answers = {a.chave, std::string("1"), std::string("11222333000181"), std::string("1"),
                std::string("Endereco do destinatario corrigido")};
  std::string erro;
  try {
    j.CartadeCorreo1Click();
  } catch (const std::exception& e) {
    erro = e.what();
  }
  EXPECT_EQ(erro, "Não existe NFe com a chave [" + a.chave + "] carregada");
  EXPECT_TRUE(pedidos("/ws/evento").empty());
}

TEST_F(VisNfeSefazTest, AReprintOfANoteWhoseRowWasCancelledPrintsTheCancelledMarks) {
  db->executarSql("update nfe_dados set EMITIDA = 'C', CANCELADA = 'S' where NFE_DADOS_ID = 2");
  auto& j = abrir();
  for (const auto& [id, arquivo, cancelada] : {std::tuple{2, b.caminho, true}, std::tuple{1, a.caminho, false}}) {
    selecionar(id);
    ui.answers = {arquivo};
    j.r1Click();
    ASSERT_FALSE(preview.texts.empty());
    EXPECT_EQ(preview.texts.back().find("NF-e CANCELADA") != std::string::npos, cancelada) << id;
  }
  EXPECT_EQ(preview.texts.size(), 2u);
}

TEST_F(VisNfeSefazTest, ASequenceThatIsNoIntegerStopsTheLetterBeforeAnythingIsSent) {
  auto& j = abrir();
  ui.answers = {a.chave, std::string("1"), std::string("11222333000181"), std::string("um"), std::string("texto")};
  EXPECT_THROW(j.CartadeCorreo1Click(), std::exception);
  EXPECT_TRUE(sefaz.requests().empty());
}

TEST_F(VisNfeSefazTest, TheStatusMessageIsTheRawReplyFollowedByTheElevenLines) {
  const std::string corpo = std::string("<retConsStatServ versao=\"4.00\" xmlns=\"") + kNs +
                            "\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009</verAplic><cStat>107</cStat><xMotivo>Servico em "
                            "Operacao</xMotivo><cUF>35</cUF><dhRecbto>2026-01-12T15:30:40-03:00</dhRecbto><tMed>1</tMed>"
                            "</retConsStatServ>";
  sefaz.script("/ws/status", {envelope(corpo)});
  auto& j = abrir();
  j.s1Click();
  const auto status = pedidos("/ws/status");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].checks.root, "consStatServ");
  EXPECT_TRUE(contem(status[0], "<tpAmb>2</tpAmb><cUF>35</cUF>"));

  const auto mensagens = ui.messages();
  ASSERT_EQ(mensagens.size(), 1u);
  const std::string linhas =
      "\r\n\r\nStatus Serviço\r\ntpAmb: 2\r\nverAplic: SP_NFE_PL009\r\ncStat: 107\r\nxMotivo: Servico em Operacao\r\n"
      "cUF: 35\r\ndhRecbto: 12/01/2026 15:30:40\r\ntMed: 1\r\ndhRetorno: \r\nxObs: \r\n";
  ASSERT_GT(mensagens[0].size(), linhas.size());
  EXPECT_EQ(mensagens[0].substr(mensagens[0].size() - linhas.size()), linhas);
  const std::string bruta = mensagens[0].substr(0, mensagens[0].size() - linhas.size());
  EXPECT_NE(bruta.find(corpo), std::string::npos) << bruta;
  EXPECT_NE(testsupport::readFile(raiz / "temp.xml").find(corpo), std::string::npos);
}

TEST_F(VisNfeSefazTest, APrintedEventIsReadFromItsFileAndAFileThatIsNoEventIsReported) {
  respostaEventos();
  auto& j = abrir();
  ui.answers = {a.caminho, std::string("1"), std::string("Venda desfeita a pedido do cliente")};
  j.C1Click();
  // The processed event the service filed.
  std::string evento;
  for (const auto& e : std::filesystem::recursive_directory_iterator(raiz.path()))
    if (e.path().string().find("-procEventoNFe.xml") != std::string::npos) evento = e.path().string();
  ASSERT_FALSE(evento.empty());
  preview.shown.clear();
  ui.answers = {evento};
  j.ImprimirEvento1Click();
  EXPECT_EQ(preview.shown.size(), 1u);
  EXPECT_EQ(ui.shown.back().text, "Selecione o Evento");

  ui.answers = {std::string(a.caminho)};
  std::string erro;
  try {
    j.ImprimirEvento1Click();
  } catch (const std::exception& e) {
    erro = e.what();
  }
  EXPECT_EQ(erro, "Não foi possível ler o evento: " + a.caminho);
  EXPECT_EQ(preview.shown.size(), 1u);

  // Cancelled: nothing.
  ui.answers = {std::nullopt};
  j.ImprimirEvento1Click();
  EXPECT_EQ(preview.shown.size(), 1u);
}

}  // namespace
