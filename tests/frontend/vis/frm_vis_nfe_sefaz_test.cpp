// The NF-e browser's fiscal actions against the fake tax authority with the test company's
// certificate: cancellation (the selected row's own note, confirmed, its justification checked,
// the result in the shop's words), correction letter, reprints, event printing and the service
// status. Every request is checked against its schema and its signatures verified; the fake
// refuses an event it registered before (573).

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/vis/vis_notas.h"
#include "tests/frontend/config/estacoes_sem_certificado.h"
#include "tests/frontend/vis/vis_nfe_fixture.h"
#include "tests/support/qt_app_environment.h"

namespace {

// The recipient's name an NF-e of the homologation environment carries.
constexpr const char* kNomeHomologacao = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

// Both notes start authorised, in rows 1 and 2, with their XML written to files that the window
// does not find on its own: a test calls emDocs when the row's file should be in Docs, and
// otherwise a file dialog asks for it. Row 2 carries the value 1234.5, so a test can see its
// formatting. Tests drive the window through the queues ui.confirms and ui.answers, then read
// ui.shown, preview.shown, the rows and the requests the fake received.
class VisNfeSefazTest : public VisNfeFixture {
 protected:
  Arquivo a, b;

  // GoogleTest calls only this override, so the base SetUp has to be called from here, and first,
  // because the helpers below work on what the base fixture sets up.
  void SetUp() override {
    VisNfeFixture::SetUp();
    a = notaEmArquivo(101);
    b = notaEmArquivo(102);
    linha(1, 101, "2026-01-05", "S", a.chave);
    linha(2, 102, "2026-01-06", "S", b.chave, 1, 1234.5);
    autorizadaNaConsulta("135260000000777");
  }
  // A plain substring match on the request text. A fragment with two adjacent elements therefore
  // also checks their order and that no blank stands between them.
  static bool contem(const testsupport::FakeSefaz::Request& p, const std::string& trecho) {
    return p.checks.message.find(trecho) != std::string::npos;
  }
};

// Runs both signing actions at each station setup that lacks a usable certificate. The refusal has
// to come before the first question: the scripted answer must still be in its queue, the only
// message is the one the case names, and nothing reaches the authority.
TEST_F(VisNfeSefazTest, AStationThatCannotSignRefusesTheCancellationAndTheCorrectionLetterInWords) {
  respostaEventos();
  emDocs(b);
  const auto ini = componentes->arquivoIni();
  for (const auto& c : estacoes::semCertificado(ini, pki("empresa.pfx"))) {
    SCOPED_TRACE(c.nome);
    estacoes::preparar(ini, c);
    // Pointers to member functions let one body run both actions. The window is opened after the
    // station's settings are prepared, so each run works under the setup of its own case.
    for (const auto& [acao, rodar] : std::vector<std::pair<std::string, void (FrmVisNFe::*)()>>{
             {"cancel", &FrmVisNFe::cancelarNota}, {"cce", &FrmVisNFe::enviarCartaDeCorrecao}}) {
      SCOPED_TRACE(acao);
      auto& j = abrir();
      selecionar(2);
      // The scripted interface is shared by all the rounds, so what the previous round showed has
      // to go before the messages are compared as a whole list.
      ui.shown.clear();
      // Asked nothing: every answer scripted here would be left over.
      ui.confirms = {true};
      ui.answers = {std::string("7")};
      (j.*rodar)();
      EXPECT_EQ(ui.messages(), std::vector<std::string>{c.mensagem});
      // One answer was queued and one remains, which shows that no box was opened before the
      // refusal.
      EXPECT_EQ(ui.answers.size(), 1u);
      ui.confirms.clear();
      ui.answers.clear();
    }
  }
  // Checked once after the loops, so it covers every station with both actions.
  EXPECT_TRUE(sefaz.requests().empty());
  EXPECT_EQ(coluna(2, "EMITIDA"), "S");
}

// Follows a cancellation from the selected row to the event sent, the reply, the row's new status
// and the final message. Only note 102 has its file in Docs, so a file dialog here would take the
// justification as its answer and the checks below would fail.
TEST_F(VisNfeSefazTest, CancellingUsesTheRowsOwnFileInDocsWithoutADialogAndSaysItInTheShopsWords) {
  respostaEventos();
  emDocs(b);
  auto& j = abrir();
  selecionar(2);
  ui.confirms = {true};
  ui.answers = {std::string("  Venda desfeita a pedido do cliente  ")};
  j.cancelarNota();

  EXPECT_EQ(coluna(2, "EMITIDA"), "C");
  EXPECT_EQ(coluna(2, "CANCELADA"), "S");
  // The other note was authorised too, and must stay so: the update touches the selected row only.
  EXPECT_EQ(coluna(1, "EMITIDA"), "S");

  const auto eventos = pedidos("/ws/evento");
  ASSERT_EQ(eventos.size(), 1u);
  ASSERT_EQ(eventos[0].checks.signatures.size(), 1u);
  // The signed element's identifier is "ID", the event type 110111, the note's key and the
  // sequence in two digits, here 01.
  EXPECT_EQ(eventos[0].checks.signatures[0].id, "ID110111" + b.chave + "01");
  // The batch of the one event carries the default identifier: no question about it.
  EXPECT_TRUE(contem(eventos[0], "<idLote>1</idLote>"));
  EXPECT_TRUE(contem(eventos[0], "<CNPJ>11222333000181</CNPJ><chNFe>" + b.chave + "</chNFe>"));
  // The protocol in the event is the one SetUp scripted in the consultation reply, not a value the
  // operator was asked for.
  EXPECT_TRUE(contem(eventos[0], "<nProt>135260000000777</nProt>"));
  // The justification as typed, the blanks around it gone.
  EXPECT_TRUE(contem(eventos[0], "<xJust>Venda desfeita a pedido do cliente</xJust>"));

  // No file dialog: the confirmation (default "Não") names the number, the customer and the value.
  ASSERT_GE(ui.shown.size(), 3u);
  EXPECT_EQ(ui.shown[0].kind, "confirm");
  EXPECT_TRUE(ui.shown[0].defaultNo);
  EXPECT_EQ(ui.shown[0].text,
            "Cancelar na SEFAZ a NF-e nº 102 de " + std::string(kNomeHomologacao) + ", valor R$ 1.234,50? O cancelamento não pode ser "
            "desfeito.");
  EXPECT_EQ(ui.shown[1].text, "WebServices Eventos: Cancelamento: Justificativa");
  const auto mensagens = ui.messages();
  ASSERT_EQ(mensagens.size(), 1u);
  // rfind with position 0 can match only at the start of the text, so a result of 0 means "begins
  // with". The protocol's digits are left out of the comparison because the fake supplies them.
  EXPECT_EQ(mensagens[0].rfind("Cancelamento homologado, protocolo ", 0), 0u) << mensagens[0];
  // The total length is the prefix plus 15, so a protocol of 15 characters ends the message and
  // nothing follows it.
  EXPECT_EQ(mensagens[0].size(), std::string("Cancelamento homologado, protocolo ").size() + 15);
  const std::string temp = testsupport::readFile(raiz / "temp.xml");
  EXPECT_NE(temp.find("retEnvEvento"), std::string::npos);
  EXPECT_EQ(j.Memo1.back(), b.chave);
}

// With no file in Docs the window asks for one, and compares the key inside it with the key of the
// selected row. Without that comparison, picking note 102's file while row 1 is selected would
// cancel the wrong note.
TEST_F(VisNfeSefazTest, AMissingRowFileOpensTheDialogAndAFileOfAnotherNoteIsRefusedWithNothingSent) {
  respostaEventos();
  auto& j = abrir();
  selecionar(1);
  ui.answers = {b.caminho};
  j.cancelarNota();
  // No confirmation is scripted for this round: the key is compared before the operator is asked
  // to confirm and before any request goes out.
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"O arquivo escolhido é da NF-e " + b.chave +
                                                     ", não da nota selecionada (" + a.chave + "). Nada foi enviado."}));
  EXPECT_TRUE(sefaz.requests().empty());
  EXPECT_EQ(coluna(1, "EMITIDA"), "S");
  EXPECT_EQ(coluna(2, "EMITIDA"), "S");

  // The row's own note picked in the dialog is cancelled; the dialog opened in the save folder.
  ui.shown.clear();
  // Confirmations and typed answers are separate queues. The file dialog takes the first answer
  // and the justification box the second, while the confirmation between them reads from
  // ui.confirms.
  ui.confirms = {true};
  ui.answers = {a.caminho, std::string("Venda desfeita a pedido do cliente")};
  j.cancelarNota();
  EXPECT_EQ(ui.shown[0].text, "Selecione a NFE");
  EXPECT_EQ(coluna(1, "EMITIDA"), "C");
  EXPECT_EQ(coluna(2, "EMITIDA"), "S");
  ASSERT_EQ(pedidos("/ws/evento").size(), 1u);
}

// Each case scripts one reply of the event service and states how the single message begins and
// which status the row ends with. Only a registered event, on time or late, may turn the row to
// "C"; a refusal or an unreadable reply leaves it at "S".
TEST_F(VisNfeSefazTest, EachEndOfACancellationIsOneMessageInTheShopsWords) {
  struct Caso {
    const char* nome;
    std::vector<Reply> respostas;
    std::string inicio;  // the message begins so
    const char* emitida;
  };
  // A successful reply whose body is no event document, so the failure arises in reading it and
  // not in the connection.
  Reply ilegivel{200, {}, "<html>Servico indisponivel</html>"};
  // The outcome is judged at two levels. With batch status 128 the event's own status decides, so
  // 155 counts as registered and 218 as refused; with batch status 215 the batch itself was not
  // processed and the message speaks of the batch.
  const Caso casos[] = {
      {"registered", {vissefaz::eventos()}, "Cancelamento homologado, protocolo 3", "C"},
      {"registered late",
       {vissefaz::eventos("128", "<cStat>155</cStat><xMotivo>Cancelamento homologado fora de prazo</xMotivo>")},
       "Cancelamento homologado fora de prazo, protocolo 3",
       "C"},
      {"the event refused",
       {vissefaz::eventos("128", "<cStat>218</cStat><xMotivo>Rejeicao: NF-e ja esta cancelada</xMotivo>")},
       "Cancelamento não homologado: 218 - Rejeicao: NF-e ja esta cancelada",
       "S"},
      {"the batch not processed", {vissefaz::eventos("215")}, "Lote de evento não processado: 215 - Rejeicao: Lote",
       "S"},
      {"a reply that cannot be read", {ilegivel},
       "Resposta da SEFAZ ilegível: consulte a nota antes de tentar de novo.", "S"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Puts every row back to authorised, so that the "C" left by one case cannot pass for the
    // result of the next.
    db->executarSql("update nfe_dados set EMITIDA = 'S', CANCELADA = 'N'");
    // A new note each time: the fake refuses a second cancellation of one key (573).
    static int numero = 200;
    // The counter goes up before use: the first case makes note 201 in row 301, the second note
    // 202 in row 302. Those numbers stay clear of the fixture's notes 101 and 102 and rows 1 and
    // 2.
    const Arquivo n = notaEmArquivo(++numero);
    emDocs(n);
    linha(100 + numero, numero, "2026-01-07", "S", n.chave);
    sefaz.script("/ws/evento", c.respostas);
    auto& j = abrir();
    selecionar(100 + numero);
    ui.shown.clear();
    ui.confirms = {true};
    ui.answers = {std::string("Venda desfeita a pedido do cliente")};
    j.cancelarNota();
    const auto m = ui.messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].rfind(c.inicio, 0), 0u) << m[0];
    EXPECT_EQ(coluna(100 + numero, "EMITIDA"), c.emitida);
    if (std::string(c.nome) == "a reply that cannot be read") {
      // The raw reply kept in the memo, never an empty message.
      EXPECT_NE(j.Memo1.back().find("Servico indisponivel"), std::string::npos);
    }
  }
}

// Walks the checks a cancellation passes before it is sent: the row's status, then the
// confirmation, then the justification. Each case scripts exactly the answers its path should use,
// so both an extra question and a missing one show up.
TEST_F(VisNfeSefazTest, NothingIsSentWithoutConfirmationAValidJustificationOrARowThatIsAuthorised) {
  emDocs(b);
  respostaEventos();
  struct Caso {
    const char* nome;
    const char* emitida;  // the row's status
    std::deque<bool> confirmacoes;
    // An empty optional is a box the operator cancelled. A refused text opens the box again, so
    // those cases need one after the bad text to end the dialogue.
    std::deque<std::optional<std::string>> respostas;
    std::vector<std::string> mensagens;
  };
  const std::string curta = "Erro.";
  const std::string longa(256, 'x');
  // The limits are 15 to 255 characters, so the 256 of the long text is the first length too many.
  // Blanks around the text are dropped before counting, which is why six blanks are reported as 0
  // typed.
  const Caso casos[] = {
      {"a row not authorised", "N", {}, {}, {"Só uma NF-e autorizada pode ser cancelada."}},
      {"a cancelled row", "C", {}, {}, {"Só uma NF-e autorizada pode ser cancelada."}},
      {"the confirmation answered Não", "S", {false}, {}, {}},
      {"the justification cancelled", "S", {true}, {std::nullopt}, {}},
      {"a justification of 5 characters", "S", {true}, {curta, std::nullopt},
       {"A justificativa deve ter de 15 a 255 caracteres (digitados: 5)."}},
      {"a justification of 256 characters", "S", {true}, {longa, std::nullopt},
       {"A justificativa deve ter de 15 a 255 caracteres (digitados: 256)."}},
      {"a justification of blanks", "S", {true}, {std::string("      "), std::nullopt},
       {"A justificativa deve ter de 15 a 255 caracteres (digitados: 0)."}},
      // The schema's characters only: never its validator's English text.
      {"a justification with a dash the schema refuses", "S", {true},
       {std::string("Cliente desistiu — da compra"), std::nullopt},
       {"A justificativa tem um caractere que a SEFAZ não aceita: '—'."}},
      {"a justification with a sign outside the schema's range", "S", {true},
       {std::string("Cliente desistiu da compra €"), std::nullopt},
       {"A justificativa tem um caractere que a SEFAZ não aceita: '€'."}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Only row 2 changes, and it does so before the window opens and the row is selected.
    db->executarSql("update nfe_dados set EMITIDA = ? where NFE_DADOS_ID = 2", {QString(c.emitida)});
    auto& j = abrir();
    selecionar(2);
    ui.shown.clear();
    ui.confirms = c.confirmacoes;
    ui.answers = c.respostas;
    j.cancelarNota();
    // Both queues must be used up: a leftover would mean that the dialogue stopped earlier than
    // the case says.
    EXPECT_TRUE(ui.answers.empty());
    EXPECT_TRUE(ui.confirms.empty());
    EXPECT_EQ(ui.messages(), c.mensagens);
    EXPECT_EQ(coluna(2, "EMITIDA"), c.emitida);
  }
  EXPECT_TRUE(sefaz.requests().empty());

  // The box opens again with the text typed, and a justification of 15 goes.
  db->executarSql("update nfe_dados set EMITIDA = 'S' where NFE_DADOS_ID = 2");
  auto& j = abrir();
  selecionar(2);
  ui.shown.clear();
  ui.confirms = {true};
  // The five-character text is refused first, then "Quinze letras!!" is accepted: 13 characters
  // with the blank between the words, plus two exclamation marks, give exactly the minimum of 15.
  ui.answers = {curta, std::string("Quinze letras!!")};
  j.cancelarNota();
  EXPECT_EQ(coluna(2, "EMITIDA"), "C");
  const auto eventos = pedidos("/ws/evento");
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_TRUE(contem(eventos[0], "<idLote>1</idLote>"));
  EXPECT_TRUE(contem(eventos[0], "<xJust>Quinze letras!!</xJust>"));
}

// Only note 101 has its file in Docs, so row 1 prints without a question and row 2 goes through
// the file dialog. The dialog's file meets the same key comparison as in a cancellation, and the
// refusal has the same words.
TEST_F(VisNfeSefazTest, AReprintPrintsTheRowsOwnFileAndRefusesAFileOfAnotherNote) {
  emDocs(a);
  auto& j = abrir();
  selecionar(1);
  j.reimprimirDanfe();
  EXPECT_EQ(preview.shown.size(), 1u);
  EXPECT_TRUE(ui.shown.empty());

  selecionar(2);
  ui.answers = {a.caminho};
  j.reimprimirDanfe();
  // Still one preview: the refused file was not printed.
  EXPECT_EQ(preview.shown.size(), 1u);
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"O arquivo escolhido é da NF-e " + a.chave +
                                                     ", não da nota selecionada (" + b.chave + "). Nada foi enviado."}));
  ui.answers = {b.caminho};
  j.reimprimirDanfe();
  EXPECT_EQ(preview.shown.size(), 2u);
}

// A station whose folders hold none of a note's files reprints its DANFE and prints its events
// from the shop's archive in the database, with no file dialog.
TEST_F(VisNfeSefazTest, AReprintAndTheEventPrintReadTheArchiveAtAStationWithoutTheFiles) {
  respostaEventos();
  emDocs(a);
  auto& j = abrir();
  selecionar(1);
  ui.confirms = {true};
  ui.answers = {std::string("Venda desfeita a pedido do cliente")};
  j.cancelarNota();
  ASSERT_EQ(coluna(1, "EMITIDA"), "C");
  std::string evento;
  // Searches the whole test folder for the event file the cancellation wrote, so the test does not
  // depend on the folder it was filed in. Just one event has been registered, so there is a single
  // match.
  for (const auto& e : std::filesystem::recursive_directory_iterator(raiz.path()))
    if (e.path().string().find("-procEventoNFe.xml") != std::string::npos) evento = e.path().string();
  ASSERT_FALSE(evento.empty());
  // The documents as the issuing station keeps them in the archive; this station's files gone.
  namespace arq = frontend::arquivo;
  arq::Documento nota;
  nota.nfeDadosId = 1;
  nota.chave = a.chave;
  nota.tipo = arq::Tipo::Autorizada;
  nota.protocolo = "135260000000777";
  // Both documents are read into memory here, before the folders holding them are deleted below.
  nota.xml = testsupport::readFile(a.caminho);
  arq::Documento cancelamento;
  cancelamento.nfeDadosId = 1;
  cancelamento.chave = a.chave;
  cancelamento.tipo = arq::Tipo::Evento;
  cancelamento.tpEvento = 110111;
  cancelamento.nSeqEvento = 1;
  cancelamento.protocolo = "135260000000888";
  cancelamento.xml = testsupport::readFile(evento);
  // The cancellation may already have put a document into the archive, so finding it there is
  // fine. Only the outcome that the archive holds a different document fails.
  for (const arq::Documento& d : {nota, cancelamento})
    EXPECT_NE(arq::guardar(*db, d).guarda, arq::Guarda::Diferente);
  // Removing something that is already gone is no error for these calls, so the event file can be
  // deleted by name even when its folder went first.
  std::filesystem::remove_all(raiz / "Docs");
  std::filesystem::remove_all(raiz / "eventos");
  std::filesystem::remove_all(raiz / "salvas");
  std::filesystem::remove(evento);

  preview.shown.clear();
  ui.shown.clear();
  selecionar(1);
  j.reimprimirDanfe();
  EXPECT_EQ(preview.shown.size(), 1u);
  EXPECT_GT(j.msLeitura, 0);
  j.imprimirEvento();
  EXPECT_EQ(preview.shown.size(), 2u);
  // The text of the first dialog is read only when the check fails, and then the list has at least
  // one entry.
  EXPECT_TRUE(ui.shown.empty()) << ui.shown[0].text;
}

TEST_F(VisNfeSefazTest, ACorrectionLetterProposesTheKeyTheIssuerAndTheNextSequenceAndStartsEmpty) {
  respostaEventos();
  // Questions answered "=" take the default they propose.
  std::vector<std::string> propostas;
  // Records the default each box offers before passing the question on to the scripted interface,
  // and can answer with that same default.
  class UiPadrao : public testsupport::ScriptedUi {
   public:
    // A pointer, because a local class cannot use the automatic variables of the function around
    // it. It must be set before the first question, as both overrides follow it without a check.
    std::vector<std::string>* propostas = nullptr;
    std::optional<std::string> inputBox(const std::string& caption, const std::string& prompt,
                                        const std::string& value) override {
      propostas->push_back(value);
      auto r = ScriptedUi::inputBox(caption, prompt, value);
      // A cancelled box stays cancelled: the optional is tested before its text is compared with
      // "=".
      return r && *r == "=" ? value : r;
    }
    std::optional<std::string> inputText(const std::string& caption, const std::string& prompt,
                                         const std::string& value) override {
      propostas->push_back(value);
      auto r = ScriptedUi::inputText(caption, prompt, value);
      return r && *r == "=" ? value : r;
    }
  } padrao;
  padrao.propostas = &propostas;
  FrmVisNFe cce(*fctx, padrao);
  cce.FormCreate();
  cce.FormActivate();
  // The window is built by hand with this test's own interface, so its create and activate steps
  // are called here and the current row is found by its identifier.
  cce.linhaAtual = consulta_grade::localizar(cce.DtsModelo, "NFE_DADOS_ID", QVariant(1));
  const std::string correcao = "Endereco do destinatario corrigido para Rua Nova, 10";
  // The first four answers are key, batch, author and sequence, with batch 3 typed over the
  // proposal. The other five all go to the correction box: the empty default, 14 characters, 1001
  // characters, a text with a tab, and at last a valid one.
  padrao.answers = {std::string("="), std::string("3"), std::string("="), std::string("="), std::string("="),
                    std::string(14, 'a'), std::string(1001, 'b'), std::string("Endereco corrigido\tRua Nova, 10"),
                    correcao};
  cce.enviarCartaDeCorrecao();

  // Nine answers make nine proposals. Index 5 is empty because the first try took the empty
  // default, and index 6 shows the 14 letters typed on the try before it.
  ASSERT_EQ(propostas.size(), 9u);
  EXPECT_EQ(propostas[0], a.chave);
  EXPECT_EQ(propostas[1], "1");
  EXPECT_EQ(propostas[2], "11222333000181");
  EXPECT_EQ(propostas[3], "1");
  // The correction box starts empty, and opens again with what was typed.
  EXPECT_EQ(propostas[4], "");
  EXPECT_EQ(propostas[5], "");
  EXPECT_EQ(propostas[6], std::string(14, 'a'));
  EXPECT_EQ(padrao.shown[4].kind, "text");
  EXPECT_EQ(padrao.shown[4].text, "WebServices Eventos: Carta de Correção: Correção a ser considerada");

  const auto eventos = pedidos("/ws/evento");
  ASSERT_EQ(eventos.size(), 1u);
  ASSERT_EQ(eventos[0].checks.signatures.size(), 1u);
  EXPECT_EQ(eventos[0].checks.signatures[0].id, "ID110110" + a.chave + "01");
  EXPECT_TRUE(contem(eventos[0], "<idLote>3</idLote>"));
  EXPECT_TRUE(contem(eventos[0], "<xCorrecao>" + correcao + "</xCorrecao>"));
  const auto m = padrao.messages();
  // Four refusals from the correction box and then the result; no question is counted among the
  // messages.
  ASSERT_EQ(m.size(), 5u);
  EXPECT_EQ(m[0], "A correção deve ter de 15 a 1000 caracteres (digitados: 0).");
  EXPECT_EQ(m[1], "A correção deve ter de 15 a 1000 caracteres (digitados: 14).");
  EXPECT_EQ(m[2], "A correção deve ter de 15 a 1000 caracteres (digitados: 1001).");
  EXPECT_EQ(m[3], "A correção tem um caractere que a SEFAZ não aceita: tabulação.");
  EXPECT_EQ(m[4].rfind("Carta de correção registrada, sequência 1, protocolo 3", 0), 0u) << m[4];
  // Unlike a cancellation, a correction letter leaves the note authorised.
  EXPECT_EQ(coluna(1, "EMITIDA"), "S");
  EXPECT_EQ(preview.shown.size(), 1u);

  // The second letter of the key: sequence 2 proposed (the first is filed) and accepted by the
  // authority, which refuses a sequence it registered already.
  propostas.clear();
  padrao.shown.clear();
  padrao.answers = {std::string("="), std::string("="), std::string("="), std::string("="), correcao + " e CEP"};
  cce.enviarCartaDeCorrecao();
  ASSERT_EQ(propostas.size(), 5u);
  EXPECT_EQ(propostas[3], "2");
  EXPECT_EQ(padrao.messages().back().rfind("Carta de correção registrada, sequência 2, protocolo ", 0), 0u)
      << padrao.messages().back();
  EXPECT_EQ(preview.shown.size(), 2u);

  padrao.shown.clear();
  // Sequence 1 is typed over the proposal although a letter with it is registered. The window
  // sends it all the same, and the refusal 573 comes from the authority.
  padrao.answers = {std::string("="), std::string("="), std::string("="), std::string("1"), correcao};
  cce.enviarCartaDeCorrecao();
  EXPECT_EQ(padrao.messages().back(), "Carta de correção não homologada: 573 - Rejeicao: Duplicidade de Evento");
  // A refused letter is not printed, so the count stays at the two registered ones.
  EXPECT_EQ(preview.shown.size(), 2u);
  EXPECT_EQ(pedidos("/ws/evento").size(), 3u);
}

// The schema's check before sending, on a box the dialog does not check itself, is told in the
// clerk's words naming the box, never in the validator's English.
TEST_F(VisNfeSefazTest, AnAuthorThatIsNoDocumentIsToldNamingItsBoxAndNothingIsSent) {
  // No row is selected and no file is put in Docs: the letter works from the key typed in its
  // first box.
  auto& j = abrir();
  ui.answers = {a.chave, std::string("1"), std::string("123"), std::string("1"),
                std::string("Endereco do destinatario corrigido")};
  std::string erro;
  try {
    j.enviarCartaDeCorrecao();
  } catch (const std::exception& e) {
    erro = e.what();
  }
  // If nothing is thrown the text stays empty and this comparison fails, so no separate check for
  // the exception is needed.
  EXPECT_EQ(erro, "CNPJ ou CPF do autor: valor inválido: '123'");
  // All five boxes were answered before the wrong author was reported: the schema is checked once
  // the whole event has been put together.
  EXPECT_TRUE(ui.answers.empty());
  EXPECT_TRUE(sefaz.requests().empty());
}

// Needs no fixture, as the translation works on the text alone. The element's name picks the box
// to mention, the kind of complaint picks the wording, and the lengths or the value are taken from
// the quotes.
TEST(MensagemDoEsquema, TheValidatorsTextOnAnEventsFieldIsToldNamingTheBox) {
  // The common start of the validator's messages, cut off inside the quoted element name. Each
  // case adds the name and its closing quote; the last case does without it and, not being such a
  // message, gives no translation.
  const std::string ns = "Falha na validação dos dados do Evento: Element '{http://www.portalfiscal.inf.br/nfe}";
  const std::pair<std::string, std::optional<std::string>> casos[] = {
      {ns + "xJust': [facet 'minLength'] The value has a length of '3'; this underruns the allowed minimum length "
            "of '15'.\n",
       "Justificativa: o texto tem 3 caracteres; o mínimo é 15"},
      {ns + "xCorrecao': [facet 'maxLength'] The value has a length of '1001'; this exceeds the allowed maximum "
            "length of '1000'.\n",
       "Correção: o texto tem 1001 caracteres; o máximo é 1000"},
      {ns + "CNPJ': [facet 'pattern'] The value 'abc' is not accepted by the pattern '[0-9]{14}'.\n",
       "CNPJ ou CPF do autor: valor inválido: 'abc'"},
      {ns + "nSeqEvento': 'x' is not a valid value of the atomic type 'xs:string'.\n", "Sequência: valor inválido: 'x'"},
      {"Falha de conexão com a SEFAZ", std::nullopt},
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(frontend::vis::mensagemDoEsquema(texto), esperado) << texto;
}

TEST_F(VisNfeSefazTest, ASequenceOrBatchThatIsNoNumberOrOutOfRangeAsksAgainAndSendsNothing) {
  auto& j = abrir();
  // After the key, "lote" is refused as no number and 1 is taken. After the author, "um" is
  // refused as no number, and 21 and 0 fall outside 1 to 20. The cancelled box then ends the
  // letter, which makes four messages.
  ui.answers = {a.chave,        std::string("lote"), std::string("1"), std::string("11222333000181"),
                std::string("um"), std::string("21"), std::string("0"), std::nullopt};
  j.enviarCartaDeCorrecao();
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"Informe um número.", "Informe um número.",
                                                     "A sequência deve estar entre 1 e 20.",
                                                     "A sequência deve estar entre 1 e 20."}));
  EXPECT_TRUE(ui.answers.empty());
  EXPECT_TRUE(sefaz.requests().empty());
}

TEST_F(VisNfeSefazTest, AReprintOfANoteWhoseRowWasCancelledPrintsTheCancelledMarks) {
  db->executarSql("update nfe_dados set EMITIDA = 'C', CANCELADA = 'S' where NFE_DADOS_ID = 2");
  auto& j = abrir();
  // Neither note has its file in Docs, so each reprint takes its path from the dialog. Nothing was
  // done to the files, so the cancelled mark can come only from the row's status.
  for (const auto& [id, arquivo, cancelada] : {std::tuple{2, b.caminho, true}, std::tuple{1, a.caminho, false}}) {
    selecionar(id);
    ui.answers = {arquivo};
    j.reimprimirDanfe();
    ASSERT_FALSE(preview.texts.empty());
    // One comparison serves both rounds: the mark must be found for row 2 and must be absent for
    // row 1.
    EXPECT_EQ(preview.texts.back().find("NF-e CANCELADA") != std::string::npos, cancelada) << id;
  }
  EXPECT_EQ(preview.texts.size(), 2u);
}

TEST_F(VisNfeSefazTest, TheStatusMessageIsTheRawReplyFollowedByTheElevenLines) {
  // The date 2026-01-12T15:30:40-03:00 has to come out as 12/01/2026 15:30:40, and the fields this
  // reply lacks, dhRetorno and xObs, as lines with nothing after the colon.
  const std::string corpo = std::string("<retConsStatServ versao=\"4.00\" xmlns=\"") + kNs +
                            "\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009</verAplic><cStat>107</cStat><xMotivo>Servico em "
                            "Operacao</xMotivo><cUF>35</cUF><dhRecbto>2026-01-12T15:30:40-03:00</dhRecbto><tMed>1</tMed>"
                            "</retConsStatServ>";
  sefaz.script("/ws/status", {envelope(corpo)});
  auto& j = abrir();
  j.consultarStatusServico();
  const auto status = pedidos("/ws/status");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].checks.root, "consStatServ");
  EXPECT_TRUE(contem(status[0], "<tpAmb>2</tpAmb><cUF>35</cUF>"));

  const auto mensagens = ui.messages();
  ASSERT_EQ(mensagens.size(), 1u);
  const std::string linhas =
      "\r\n\r\nStatus Serviço\r\ntpAmb: 2\r\nverAplic: SP_NFE_PL009\r\ncStat: 107\r\nxMotivo: Servico em Operacao\r\n"
      "cUF: 35\r\ndhRecbto: 12/01/2026 15:30:40\r\ntMed: 1\r\ndhRetorno: \r\nxObs: \r\n";
  // Stops the test when the message is too short, since the unsigned subtraction below would wrap
  // round to a huge position.
  ASSERT_GT(mensagens[0].size(), linhas.size());
  EXPECT_EQ(mensagens[0].substr(mensagens[0].size() - linhas.size()), linhas);
  // What precedes the fixed lines must contain the reply's body as it was sent; it is searched for
  // and not compared, because the raw text may have more around it.
  const std::string bruta = mensagens[0].substr(0, mensagens[0].size() - linhas.size());
  EXPECT_NE(bruta.find(corpo), std::string::npos) << bruta;
  EXPECT_NE(testsupport::readFile(raiz / "temp.xml").find(corpo), std::string::npos);
}

TEST_F(VisNfeSefazTest, APrintedEventIsReadFromItsFileAndAFileThatIsNoEventIsReported) {
  respostaEventos();
  emDocs(a);
  auto& j = abrir();
  selecionar(1);
  ui.confirms = {true};
  ui.answers = {std::string("Venda desfeita a pedido do cliente")};
  j.cancelarNota();
  // The processed event the service filed.
  std::string evento;
  for (const auto& e : std::filesystem::recursive_directory_iterator(raiz.path()))
    if (e.path().string().find("-procEventoNFe.xml") != std::string::npos) evento = e.path().string();
  ASSERT_FALSE(evento.empty());
  // A note of which the archive keeps no event: the dialog.
  selecionar(2);
  preview.shown.clear();
  ui.answers = {evento};
  j.imprimirEvento();
  EXPECT_EQ(preview.shown.size(), 1u);
  EXPECT_EQ(ui.shown.back().text, "Selecione o Evento");

  // A note's file is readable XML but holds no event. The window reports it by throwing, with the
  // path in the text, and prints nothing.
  ui.answers = {std::string(a.caminho)};
  std::string erro;
  try {
    j.imprimirEvento();
  } catch (const std::exception& e) {
    erro = e.what();
  }
  EXPECT_EQ(erro, "Não foi possível ler o evento: " + a.caminho);
  EXPECT_EQ(preview.shown.size(), 1u);

  // Cancelled: nothing.
  ui.answers = {std::nullopt};
  j.imprimirEvento();
  EXPECT_EQ(preview.shown.size(), 1u);
}

}  // namespace

namespace {

// The row still says "N" while the authority holds the note as authorised. Opening it must ask the
// authority first, record the protocol in the row and in the saved file, and not bring up the
// window for editing.
TEST_F(VisNfeSefazTest, ConsultarOnANoteTheAuthorityHoldsAuthorisedRecordsItInsteadOfOpeningIt) {
  // A note sent with its key whose answer never came: its signed file is the one kept in Docs.
  const Arquivo c = notaEmArquivo(103);
  // Signed with the company's certificate, as the version sent was: the one the authority holds.
  {
    auto criada = componentes->criar(frontend::JanelaFiscal::VisNFe);
    fiscal::FyxoNFe& nfe = criada.componente->NFe();
    // The list is emptied so that item 0 is surely the note loaded on the next line.
    nfe.NotasFiscais().Clear();
    ASSERT_TRUE(nfe.NotasFiscais().LoadFromFile(c.caminho));
    nfe.NotasFiscais().Assinar();
    // Signing must leave the key as it was, or the row, the file name and the scripted reply would
    // speak of another note.
    ASSERT_EQ(nfe.NotasFiscais().Items(0).NumID(), c.chave);
    // The signed text replaces the file before it goes to Docs and before its digest is taken
    // below. In another order the digest in the protocol would not belong to the version kept.
    testsupport::writeFile(c.caminho, nfe.NotasFiscais().Items(0).XMLOriginal());
  }
  emDocs(c);
  linha(3, 103, "2026-01-07", "N", c.chave);
  // The authority's protocol names the version it holds by its digest, as the real one does.
  sefaz.script("/ws/consulta", {vissefaz::consulta("135260000000777", 100,
                                                   frontend::arquivo::digestDoDocumento(testsupport::readFile(c.caminho)))});
  auto& j = abrir();
  selecionar(3);
  // Requests are counted from here, so the check below proves that the opening itself asked the
  // authority.
  const size_t antes = sefaz.requests().size();
  j.abrir();
  EXPECT_TRUE(ui.windows.empty());
  ASSERT_EQ(ui.messages().size(), 1u) << testing::PrintToString(ui.messages());
  EXPECT_EQ(ui.messages()[0], "Esta NF-e já foi autorizada pela Sefaz; o registro foi atualizado.");
  EXPECT_GT(sefaz.requests().size(), antes);
  EXPECT_EQ(scalar("select concat(EMITIDA, ' ', PROTOCOLO, ' ', CHAVENFE) from nfe_dados where NFE_DADOS_ID = 3"),
            "S 135260000000777 " + c.chave);
  const std::string salvo = testsupport::readFile(frontend::pastas::Docs() / (c.chave + "-nfe.xml"));
  EXPECT_NE(salvo.find("<nProt>135260000000777</nProt>"), std::string::npos);
}

}  // namespace

namespace {

// The operator who takes every proposal ("=") and records what each question proposed.
class UiPropostas : public testsupport::ScriptedUi {
 public:
  // One entry for each box opened, in order, including a box that opens again after a refused
  // answer.
  std::vector<std::string> propostas;
  std::optional<std::string> inputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& value) override {
    propostas.push_back(value);
    auto r = ScriptedUi::inputBox(caption, prompt, value);
    return r && *r == "=" ? value : r;
  }
  std::optional<std::string> inputText(const std::string& caption, const std::string& prompt,
                                       const std::string& value) override {
    propostas.push_back(value);
    auto r = ScriptedUi::inputText(caption, prompt, value);
    return r && *r == "=" ? value : r;
  }
};

// With event files switched off, the next sequence can come only from the rows of arquivolog. The
// first half registers three letters in a row; the second sets log and files against each other.
TEST_F(VisNfeSefazTest, TheCorrectionLetterSequenceFollowsTheLogOfRegisteredLettersWhenNoEventFileIsKept) {
  // Settings that keep no event file: "Salvar Arqs de Eventos" off, and no files saved at all.
  std::string ini = testsupport::readFile(componentes->arquivoIni());
  // The settings are changed before the window is built. The check that this text is present
  // matters, because a replace at a position not found would throw.
  const std::string arquivos = "[Arquivos]\nSalvar=1\nSalvarPathEvento=1";
  ASSERT_NE(ini.find(arquivos), std::string::npos);
  ini.replace(ini.find(arquivos), arquivos.size(), "[Arquivos]\nSalvar=0\nSalvarPathEvento=0");
  testsupport::writeFile(componentes->arquivoIni(), ini);
  respostaEventos();
  UiPropostas padrao;
  FrmVisNFe cce(*fctx, padrao);
  cce.FormCreate();
  cce.FormActivate();
  cce.linhaAtual = consulta_grade::localizar(cce.DtsModelo, "NFE_DADOS_ID", QVariant(1));
  const std::string correcao = "Endereco do destinatario corrigido para Rua Nova, 10";
  // Each round takes the proposed sequence, so the proposal of round 2 depends on the letter
  // registered in round 1, and so on.
  for (int sequencia : {1, 2, 3}) {
    SCOPED_TRACE(sequencia);
    padrao.propostas.clear();
    padrao.shown.clear();
    padrao.answers = {std::string("="), std::string("="), std::string("="), std::string("="),
                      correcao + " " + std::to_string(sequencia)};
    cce.enviarCartaDeCorrecao();
    ASSERT_EQ(padrao.propostas.size(), 5u);
    EXPECT_EQ(padrao.propostas[3], std::to_string(sequencia));
    ASSERT_FALSE(padrao.messages().empty());
    EXPECT_EQ(padrao.messages().back().rfind("Carta de correção registrada, sequência " + std::to_string(sequencia), 0),
              0u)
        << padrao.messages().back();
  }
  // No event file was kept; each registered letter left its log row, naming the key, the note's row
  // and the authority's protocol.
  std::error_code ec;
  // The folder may not exist when no event is kept. With the error code the iterator then comes
  // out empty instead of throwing, and the loop does nothing.
  for (const auto& f : std::filesystem::recursive_directory_iterator(raiz / "eventos", ec))
    EXPECT_EQ(f.path().filename().string().find("procEventoNFe"), std::string::npos) << f.path();
  // Each row reads sequence, note row, agent 7, key, and 1 for a stored text that is not empty.
  // The sequences must be 1, 2 and 3 in the order the rows were inserted.
  EXPECT_EQ(scalar("select group_concat(concat(VALOR, ' ', CAMPOID, ' ', AGENTE_ID, ' ', CAMPOSTRING, ' ', "
                   "length(CAMPOCHAR) > 0) order by ARQUIVOLOG_ID separator '; ') from arquivolog where ACAO = "
                   "'Carta de Correcao NF-e'"),
            "1 1 7 " + a.chave + " 1; 2 1 7 " + a.chave + " 1; 3 1 7 " + a.chave + " 1");
  EXPECT_EQ(pedidos("/ws/evento").size(), 3u);

  // The higher of the log and the kept files counts; another key's letters do not.
  struct Caso {
    int noLog, emArquivo;
    const char* proposta;
  };
  // The proposal is the higher of the two numbers plus one: 4 in the log and 2 in the files give
  // 5, 2 and 6 give 7, 9 and 9 give 10, and none at all gives 1.
  for (const Caso c : {Caso{0, 0, "1"}, Caso{4, 2, "5"}, Caso{2, 6, "7"}, Caso{9, 9, "10"}}) {
    SCOPED_TRACE(std::to_string(c.noLog) + "/" + std::to_string(c.emArquivo));
    db->executarSql("delete from arquivolog");
    std::filesystem::remove_all(raiz / "eventos");
    // Its 15 is higher than any number of the cases, so a search that ignored the key would
    // propose 16 each time.
    db->InsArquivoLog("Carta de Correcao NF-e", a.chave, "1", 7, 1, 15, 0, {}, {});  // another key's letters
    if (c.noLog > 0) db->InsArquivoLog("Carta de Correcao NF-e", b.chave, "1", 7, 2, c.noLog, 0, {}, {});
    if (c.emArquivo > 0) {
      char nn[3];
      // Two digits with a leading zero, as in the event's identifier; the third place in the
      // buffer is for the terminator.
      std::snprintf(nn, sizeof nn, "%02d", c.emArquivo);
      // The content holds no sequence, so the number can be taken only from the file's name: event
      // type, key and two digits.
      testsupport::writeFile(raiz / "eventos" / "202601" / ("110110" + b.chave + nn + "-procEventoNFe.xml"), "<x/>");
    }
    padrao.propostas.clear();
    // Row 1 is still the current one while note 102's key is typed, so the proposal has to follow
    // the key in the box. Cancelling at the sequence ends the letter after four proposals, before
    // anything is sent.
    padrao.answers = {b.chave, std::string("="), std::string("="), std::nullopt};
    cce.enviarCartaDeCorrecao();
    ASSERT_EQ(padrao.propostas.size(), 4u);
    EXPECT_EQ(padrao.propostas[3], c.proposta);
  }
}

}  // namespace
