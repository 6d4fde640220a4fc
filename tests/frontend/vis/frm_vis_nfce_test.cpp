// The NFC-e list driven as the operator drives it, against the test database and the fake tax
// authority: the rows it marks, the log rows, the files it writes and the requests it sends.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "app/finance/dm_financeiro.h"
#include "tests/support/linhas_financeiro.h"

#include "app/consulta_grade.h"
#include "app/janelas.h"
#include "frontend/dados/arquivo_xml.h"
#include "platform/report/pdf_pages.h"
#include "platform/report/preview/preview_port.h"
#include "platform/text.h"
#include "tests/frontend/config/estacoes_sem_certificado.h"
#include "tests/frontend/fotografia_nota.h"
#include "tests/frontend/importacao/nota_assinada.h"
#include "tests/frontend/nivel_no_banco.h"
#include "tests/frontend/vis/vis_nfce_fixture.h"
#include "tests/support/run_command.h"

namespace {

using visnfce::VisNfceFixture;

// The list tests run under this name; NfceEstornoTest further down derives from it to add stock
// and finance to the sales.
class FrmVisNfceTest : public VisNfceFixture {};

TEST_F(FrmVisNfceTest, TheListShowsTheMonthsNfceRowsAndTheSearchKeepsThePeriodOfEveryStatus) {
  linha(1, 10, "S", "A", "2026-01-02");
  linha(2, 11, "E", "B", "2026-01-05");
  linha(3, 12, "", "", "2026-01-30");
  // Row 3 is dated inside January, so TIPOIMPRESSAO is what has to keep it out; row 4 is left out
  // by its date. Rows 1 and 2 remain.
  db->executarSql("update nfe_dados set TIPOIMPRESSAO = 1 where NFE_DADOS_ID = 3");
  linha(4, 13, "S", "C", "2025-12-31");  // the month before
  auto& j = lista();
  EXPECT_EQ(j.lblCaptionForm, " Notas Fiscais Eletrônica ao Consumidor geradas no sistema");
  ASSERT_EQ(j.DtsModelo.rowCount(), 2);
  // campo reads the current row, which on opening is the first: number 11 of 5 January stands
  // before number 10 of the 2nd.
  EXPECT_EQ(j.campo("NUMERO").toInt(), 11);  // newest first
  EXPECT_EQ(j.dataini, platform::Date(2026, 1, 1));
  EXPECT_EQ(j.datafim, platform::Date(2026, 1, 31));

  ui.windowResults.push_back({true, {{"DateEdit1", "01/01/2026"}, {"DateEdit2", "03/01/2026"}}});
  j.pesquisar();
  ASSERT_EQ(ui.windows.size(), 1u);
  // The dialog is offered the period the list is showing, 1 to 31 January, and the list takes the
  // new one only from its result. Ending on the 3rd leaves number 10 alone.
  EXPECT_EQ(ui.windows[0].args.text("DateEdit1"), "01/01/2026");
  EXPECT_EQ(ui.windows[0].args.text("DateEdit2"), "31/01/2026");
  ASSERT_EQ(j.DtsModelo.rowCount(), 1);
  EXPECT_EQ(j.campo("NUMERO").toInt(), 10);
  EXPECT_EQ(j.datafim, platform::Date(2026, 1, 3));

  // A cancelled period dialog changes nothing.
  j.pesquisar();
  EXPECT_EQ(j.DtsModelo.rowCount(), 1);
}

TEST_F(FrmVisNfceTest, TheMonthIsReadAPageAtATimeAndAReloadKeepsTheRowsHeldAndTheSelectedRow) {
  // 250 sales of the fixed clock's January, row i the i-th newest (later days first, then the
  // higher number), a sale of December and an NF-e of January.
  std::string valores;
  // Nine sales share a day and the numbers fall as i grows: row 1 is number 999 of the 31st, row
  // 10 is number 990 of the 30th, row 250 is number 750 of the 4th. The id of a sale is therefore
  // its place in the list, which lets ids be compared with a plain 1 to n.
  for (int i = 1; i <= 250; ++i)
    valores += (i > 1 ? "," : "") + std::string("(") + std::to_string(i) + ", " + std::to_string(1000 - i) +
               ", 65, 1, '2026-01-" + std::to_string(31 - (i - 1) / 9) + "', 'S', 'N', '', 4, 1, 1, 3, 3)";
  db->executarSql("insert into nfe_dados (NFE_DADOS_ID, NUMERO, MODELO, SERIE, DATA_EMI, EMITIDA, CANCELADA, "
                  "CHAVENFE, TIPOIMPRESSAO, NFE_EMITENTE_ID, CADASTRO_ID, VALOR_NF, VALOR_PRODUTOS) values " +
                  valores);
  linha(300, 2000, "S", "", "2025-12-31");
  // On the last day and with the highest number, this row would head the list if its model 55 were
  // not filtered out; row 300 would do so if December were let in.
  linha(301, 2001, "S", "", "2026-01-31");
  db->executarSql("update nfe_dados set TIPOIMPRESSAO = 1, MODELO = 55 where NFE_DADOS_ID = 301");

  const auto ids = [&] {
    std::vector<int> r;
    for (int i = 0; i < janela->DtsModelo.rowCount(); ++i)
      r.push_back(consulta_grade::valor(janela->DtsModelo, i, "NFE_DADOS_ID").toInt());
    return r;
  };
  const auto primeiros = [](int n) {
    std::vector<int> r;
    for (int i = 1; i <= n; ++i) r.push_back(i);
    return r;
  };
  auto& j = lista();
  EXPECT_EQ(ids(), primeiros(100));
  EXPECT_TRUE(j.maisLinhas);
  // A page is 100 rows and is added to those held: 100, 200, then 250. The last page brings only
  // 50, and maisLinhas turns false.
  j.carregarMais();
  EXPECT_EQ(ids(), primeiros(200));
  j.carregarMais();
  EXPECT_EQ(ids(), primeiros(250));
  EXPECT_FALSE(j.maisLinhas);

  // The sale of row 180 changed at another till; the recovery window records notes: the list is
  // read again whole as held, the grid on the same sale.
  selecionar(180);
  // Changed directly in the database, behind the list's back, so the letter the list shows tells
  // whether it has read again.
  db->executarSql("update nfe_dados set EMITIDA = 'C', CANCELADA = 'S' where NFE_DADOS_ID = 180");
  j.FormActivate();
  EXPECT_EQ(j.campo("EMITIDA").toString(), "S");  // a plain activation reads nothing
  j.resgatarXml();
  // The reload brings back as many rows as were held, not just the first page. The selected sale
  // lies beyond row 100, so a reload of one page would have lost it.
  EXPECT_EQ(ids(), primeiros(250));
  EXPECT_EQ(j.campo("NFE_DADOS_ID").toInt(), 180);
  EXPECT_EQ(j.campo("EMITIDA").toString(), "C");

  // A search is a new list: its first page, on its first row.
  ui.windowResults.push_back({true, {{"DateEdit1", "01/01/2026"}, {"DateEdit2", "31/01/2026"}}});
  j.pesquisar();
  EXPECT_EQ(ids(), primeiros(100));
  EXPECT_EQ(j.linhaAtual, 0);
  EXPECT_TRUE(j.maisLinhas);
}

TEST_F(FrmVisNfceTest, TheResendIsOfferedOnlyOnRowsNotAuthorised) {
  // Only the letter S withholds the resend. The other letters offer it, C and the empty one
  // included.
  const struct {
    const char* emitida;
    bool oferecido;
  } casos[] = {{"S", false}, {"E", true}, {"N", true}, {"C", true}, {"", true}};
  int id = 0;
  for (const auto& c : casos) {
    ++id;
    linha(id, id, c.emitida, "");
  }
  auto& j = lista();
  // Ids were given in the order of the table, so walking it again from zero pairs each row with
  // its expected answer. The menu is prepared after each selection because its visibility depends
  // on the current row.
  id = 0;
  for (const auto& c : casos) {
    selecionar(++id);
    j.prepararMenuDaGrade();
    EXPECT_EQ(j.TrSefazVisible, c.oferecido) << "'" << c.emitida << "'";
  }
}

TEST_F(FrmVisNfceTest, NovoAndAlterarOpenThePointOfSaleAndExcluirDeletesNothing) {
  auto& vazia = lista();
  // With no row to act on, both excluir and abrir throw before any window is opened.
  try {
    vazia.excluir();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Não foi encontrado nenhum registro para ser excluído");
  }
  EXPECT_THROW(vazia.abrir(), std::runtime_error);
  EXPECT_TRUE(ui.windows.empty());

  linha(7, 70, "E", "");
  auto& j = lista(7);
  // Even with a row selected nothing is deleted: the row count stays at one and no message is
  // shown.
  j.excluir();
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "1");
  j.novo();
  j.abrir();
  // Both calls open the same kind of window and differ in their arguments: a new sale goes with
  // modoNovo and the issuer's id, an existing one with modoNovo off and the id of its row, 7.
  ASSERT_EQ(ui.windows.size(), 2u);
  EXPECT_EQ(ui.windows[0].window, janela::FrmCadNFCeDados);
  EXPECT_TRUE(ui.windows[0].args.flag("modoNovo"));
  EXPECT_EQ(ui.windows[0].args.integer("emit_nfce_id"), 1);
  EXPECT_FALSE(ui.windows[1].args.flag("modoNovo", true));
  EXPECT_EQ(ui.windows[1].args.integer("idnfe"), 7);
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(FrmVisNfceTest, AStationThatCannotSignRefusesEverySendInWordsAndSendsNothing) {
  const std::string chave = notaArquivada(120, true);
  const size_t antes = sefaz.requests().size();
  linha(1, 120, "S", chave);
  linha(2, 121, "E", "");
  const auto ini = componentes->arquivoIni();
  // The pointer to member lets one loop drive the four operations. Each is paired with a row it
  // could act on, the authorised one for the cancellation and the refused one for the rest, so
  // that the refusal can be put down to the certificate and not to the row.
  struct Envio {
    const char* nome;
    int id;
    void (FrmVisNFCe::*rodar)();
  } envios[] = {{"Cancelar NFC-e", 1, &FrmVisNFCe::cancelarNFCe},
                {"Inutilizar Numeração", 2, &FrmVisNFCe::inutilizarNumeracao},
                {"Transmitir para SEFAZ", 2, &FrmVisNFCe::transmitirParaSefaz},
                {"reenviar por xml", 2, &FrmVisNFCe::reenviarNota}};
  for (const auto& c : estacoes::semCertificado(ini, visnfce::pki("empresa.pfx"))) {
    SCOPED_TRACE(c.nome);
    estacoes::preparar(ini, c);
    for (const auto& e : envios) {
      SCOPED_TRACE(e.nome);
      auto& j = lista(e.id);
      ui.shown.clear();
      ui.windows.clear();
      (j.*e.rodar)();
      // Nothing asked, no dialog opened: the station's words alone.
      EXPECT_EQ(ui.messages(), std::vector<std::string>{c.mensagem});
      // The voiding and the resends must also stop before their own dialogs: the operator is not
      // asked for numbers or a justification that could not be used.
      EXPECT_TRUE(ui.windows.empty());
    }
  }
  // Counted once at the end, over every operation under every certificate case.
  EXPECT_EQ(sefaz.requests().size(), antes);
  EXPECT_EQ(coluna(1, "EMITIDA"), "S");
  EXPECT_EQ(coluna(2, "EMITIDA"), "E");
  EXPECT_EQ(coluna(2, "NUMERO"), "121");
}

// ---- cancellation ----
// ---- cancellation ----

TEST_F(FrmVisNfceTest, ANoteWhoseFileIsInDocsIsCancelledWithoutAskingForAFile) {
  const std::string chave = notaArquivada(120, true);
  linha(1, 120, "S", chave);
  auto& j = lista(1);
  const size_t antes = sefaz.requests().size();
  // The reply, the confirmation and the justification are queued beforehand, since the call runs
  // to its end without returning to the test.
  sefaz.script(kEvento, {visnfce::eventos()});
  ui.confirms = {true};
  ui.answers = {std::string("Venda cancelada a pedido do cliente")};
  j.cancelarNFCe();

  // When the file is found in Docs both the letter and the flag change. The path through a chosen
  // file, tested next, sets the flag and leaves the letter.
  EXPECT_EQ(coluna(1, "EMITIDA"), "C");
  EXPECT_EQ(coluna(1, "CANCELADA"), "S");
  // An entry of kind open would mean that the operator was asked for a file.
  for (const auto& s : ui.shown) EXPECT_NE(s.kind, "open");
  ASSERT_FALSE(ui.shown.empty());
  EXPECT_EQ(ui.shown[0].kind, "confirm");
  EXPECT_TRUE(ui.shown[0].defaultNo);
  EXPECT_EQ(ui.shown[0].text,
            "Cancelar na SEFAZ a NFC-e nº 120 de consumidor, valor R$ 3,00? O cancelamento não pode ser desfeito.");
  const auto m = ui.messages();
  ASSERT_EQ(m.size(), 1u);
  // The confirmation as the clerk reads it, the protocol on a second line.
  EXPECT_EQ(m[0].rfind("Cancelamento Confirmado nota: 120\r\nprotocolo ", 0), 0u) << m[0];
  // After the fixed words come exactly 15 characters, the length of a protocol number.
  EXPECT_EQ(m[0].size(), std::string("Cancelamento Confirmado nota: 120\r\nprotocolo ").size() + 15);
  const auto p = pedidos(kEvento, antes);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].checks.root, "envEvento");
  valido(p[0]);
  ASSERT_EQ(p[0].checks.signatures.size(), 1u);
  // The batch of the one event carries the default identifier: no question about it.
  EXPECT_NE(p[0].checks.message.find("<idLote>1</idLote>"), std::string::npos);
  for (const auto& s : ui.shown) EXPECT_EQ(s.text.find("Lote"), std::string::npos) << s.text;
  EXPECT_NE(p[0].checks.message.find("<chNFe>" + chave + "</chNFe>"), std::string::npos);
  EXPECT_NE(p[0].checks.message.find("<xJust>Venda cancelada a pedido do cliente</xJust>"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(raiz / "temp.xml"));
}

TEST_F(FrmVisNfceTest, AChosenFileOfAnotherNoteIsRefusedWithNothingSentAndTheRowsOwnFileCancelsIt) {
  // Row A's file is not in Docs; the operator picks note B's file: refused before anything is sent.
  const std::string chaveA = notaArquivada(130, true, raiz / "outra");
  // Makes sure Docs holds no file of note A, so the file dialog has to open. Removing a file that
  // is not there is no error.
  std::filesystem::remove(raiz / "Docs" / (chaveA + "-nfe.xml"));
  linha(1, 130, "S", chaveA);
  const std::string chaveB = notaArquivada(131, true, raiz / "outra");
  linha(2, 131, "S", chaveB);
  auto& j = lista(1);
  const size_t antes = sefaz.requests().size();
  // The reply is queued before the wrong file is tried. That attempt must send nothing, so the
  // reply is still there for the second one.
  sefaz.script(kEvento, {visnfce::eventos()});
  ui.answers = {(raiz / "outra" / (chaveB + "-nfe.xml")).string()};
  j.cancelarNFCe();
  EXPECT_EQ(ui.shown[0].kind, "open");
  EXPECT_EQ(ui.shown[0].text, "Selecione a NFE");
  // The message names both keys, that of the chosen file and that of the row, and neither row is
  // marked.
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"O arquivo escolhido é da NF-e " + chaveB +
                                                     ", não da nota selecionada (" + chaveA + "). Nada foi enviado."}));
  EXPECT_EQ(sefaz.requests().size(), antes);
  EXPECT_EQ(coluna(1, "CANCELADA"), "N");
  EXPECT_EQ(coluna(2, "CANCELADA"), "N");

  // A's own file picked: A cancelled, its letter kept as the dialog path keeps it.
  ui.shown.clear();
  ui.confirms = {true};
  ui.answers = {(raiz / "outra" / (chaveA + "-nfe.xml")).string(),
                std::string("Venda cancelada a pedido do cliente")};
  j.cancelarNFCe();
  EXPECT_EQ(coluna(1, "CANCELADA"), "S");
  EXPECT_EQ(coluna(1, "EMITIDA"), "S");
  EXPECT_EQ(coluna(2, "CANCELADA"), "N");
  ASSERT_FALSE(ui.messages().empty());
  EXPECT_EQ(ui.messages()[0].rfind("Cancelamento Confirmado nota: 130\r\nprotocolo ", 0), 0u);
}

TEST_F(FrmVisNfceTest, ACancellationTheAuthorityDoesNotRegisterChangesNoRow) {
  const std::string chave = notaArquivada(140, true);
  linha(1, 140, "S", chave);
  // An event reply has two levels. In the first case the batch is processed, 128, and the event
  // inside it is refused with 501; in the second the batch itself is refused with 489. A success
  // read from the batch status alone would mark a note that is still authorised.
  const struct {
    const char* nome;
    testsupport::FakeSefaz::Reply resposta;
    const char* mensagem;
  } casos[] = {
      {"event refused in a processed batch",
       visnfce::eventos("128", "<cStat>501</cStat><xMotivo>Rejeicao: Prazo de cancelamento superior</xMotivo>"),
       "Cancelamento não homologado: 501 - Rejeicao: Prazo de cancelamento superior"},
      {"batch refused", visnfce::eventos("489"), "Lote de evento não processado: 489 - Rejeicao: Lote"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto& j = lista(1);
    ui.shown.clear();
    sefaz.script(kEvento, {c.resposta});
    ui.confirms = {true};
    ui.answers = {std::string("Venda cancelada a pedido do cliente")};
    j.cancelarNFCe();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{c.mensagem});
    EXPECT_EQ(coluna(1, "EMITIDA"), "S");
    EXPECT_EQ(coluna(1, "CANCELADA"), "N");
  }
}

TEST_F(FrmVisNfceTest, NothingIsSentWithoutConfirmationAValidBatchAndJustificationOrOnARowNotAuthorised) {
  const std::string chave = notaArquivada(150, true);
  linha(1, 150, "S", chave);
  linha(2, 151, "E", "35260111222333000181650010000001511000001519");
  linha(3, 152, "S", "");
  // Taken once before the loop: not one of the five cases may add a request.
  const size_t antes = sefaz.requests().size();
  // Rows 2 and 3 are stopped before the question, one for its letter E and the other for its
  // missing key. Row 1 is then left at the question, at the justification, and after a
  // justification of 5 characters is refused and asked for again.
  const struct {
    int id;
    std::deque<bool> confirmacoes;
    std::vector<std::optional<std::string>> respostas;
    std::vector<std::string> mensagens;
  } casos[] = {
      {2, {}, {}, {"Só uma NF-e autorizada pode ser cancelada."}},
      {3, {}, {}, {"Só uma NF-e autorizada pode ser cancelada."}},
      {1, {false}, {}, {}},
      {1, {true}, {std::nullopt}, {}},
      {1, {true}, {std::string("curta"), std::nullopt},
       {"A justificativa deve ter de 15 a 255 caracteres (digitados: 5)."}},
  };
  for (const auto& c : casos) {
    ui.shown.clear();
    ui.confirms = c.confirmacoes;
    ui.answers = {c.respostas.begin(), c.respostas.end()};
    lista(c.id).cancelarNFCe();
    EXPECT_EQ(ui.messages(), c.mensagens);
    // The queue must be used up: in the last case this proves that the short justification led to
    // a second question, answered by cancelling.
    EXPECT_TRUE(ui.answers.empty());
  }
  EXPECT_EQ(sefaz.requests().size(), antes);
  EXPECT_EQ(coluna(1, "EMITIDA"), "S");
}

// ---- voiding ----

// The voiding dialog against the authority that keeps state: each range with what the operator
// reads and what goes out, the rows of the range marked only after the authority's 102.
TEST_F(FrmVisNfceTest, VoidingARangeRefusesHeldNumbersAsksFirstAndMarksOnlyTheRangesUnsentRows) {
  // With authority set, the fake answers from the state it keeps and lists what it voided, so one
  // script serves all the cases.
  testsupport::FakeSefaz::Reply autoridade;
  autoridade.authority = true;
  sefaz.script(kInutilizacao, {autoridade});
  // The tills took the numbers up to 171: the ranges below are numbers they passed.
  db->executarSql("update nfe_info set NUMERO = 171 where TIPOIMPRESSAO = 4");
  // Together these rows cover the letters a number can be under. Held are S, N with a key, the
  // empty letter and C; free are E and N without a key. That is why the range 164 to 169 is
  // refused for 165 and not for 164.
  linha(1, 160, "E", "");
  linha(2, 161, "S", "K161");
  linha(3, 162, "N", "K162");
  linha(4, 163, "", "");
  linha(5, 164, "N", "");
  linha(6, 165, "C", "K165");
  linha(7, 170, "G", "");
  linha(8, 171, "I", "");
  const std::string justificativa = "Numeros pulados pelo caixa";
  const auto ocupado = [](int n, int serie = 1) {
    return "O número " + std::to_string(n) + " da série " + std::to_string(serie) +
           " pertence a uma NFC-e autorizada ou pendente e não pode ser inutilizado.";
  };
  // The refused ranges sit at the edges of the rules: 1000 to 11000 is 11000 - 1000 + 1 = 10.001
  // numbers, one too many, and a justification of seven letters between spaces is counted as 7, so
  // it is trimmed before it is measured.
  const struct Caso {
    const char* nome;
    std::string serie, de, ate, just;
    bool responde = true;    // the question's answer, when it is asked
    std::string mensagem;    // what the operator reads; empty: the question, then the voiding
    std::string emitidas;    // the rows' letters after it, 1 to 8
  } casos[] = {
      {"held by an authorised sale", "1", "160", "161", justificativa, true, ocupado(161), "E S N  N C G I"},
      {"held by a pending sale with its key", "1", "162", "162", justificativa, true, ocupado(162), "E S N  N C G I"},
      {"held by a sale being recorded", "1", "163", "164", justificativa, true, ocupado(163), "E S N  N C G I"},
      {"held by a cancelled sale", "1", "164", "169", justificativa, true, ocupado(165), "E S N  N C G I"},
      {"the last number below the first", "1", "169", "166", justificativa, true,
       "O número final não pode ser menor que o inicial.", "E S N  N C G I"},
      {"more than 10.000 numbers", "1", "1000", "11000", justificativa, true,
       "Inutilize no máximo 10.000 números de cada vez (a faixa tem 10.001).", "E S N  N C G I"},
      {"a justification too short", "1", "166", "169", "  Pulados  ", true,
       "A justificativa deve ter de 15 a 255 caracteres (digitados: 7).", "E S N  N C G I"},
      {"a justification too long", "1", "166", "169", std::string(256, 'x'), true,
       "A justificativa deve ter de 15 a 255 caracteres (digitados: 256).", "E S N  N C G I"},
      {"a number that is no number", "1", "16a", "169", justificativa, true,
       "Informe o número inicial: um número de 1 a 999.999.999.", "E S N  N C G I"},
      {"answered No", "1", "166", "170", justificativa, false, "", "E S N  N C G I"},
      // Free numbers and a never sent row: voided, the row marked; another series' row keeps its number.
      {"free numbers and a row never sent", "1", "166", "170", justificativa, true, "", "E S N  N C I I"},
      {"another series", "2", "161", "163", justificativa, true, "", "E S N  N C I I"},
      // The refused row's own number, as the dialog proposes it.
      {"the proposal with a justification", "", "", "", justificativa, true, "", "I S N  N C I I"},
  };
  // The cases share one database and their order matters. The letters stay as inserted until 166
  // to 170 is voided, which turns row 7 from G to I; the last case then turns row 1 from E to I.
  // Moving a case would change the letters expected after it.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ui.shown.clear();
    ui.windows.clear();
    const size_t enviados = sefaz.voidings().size();
    auto& j = lista(1);
    // Starts from what the dialog proposes for row 1, number 160 in series 1. A case overrides the
    // fields it names, while the justification is always set because the proposal leaves it blank.
    WindowArgs campos{{"edtSerie", "1"}, {"edtNumeroInicial", "160"}, {"edtNumeroFinal", "160"}, {"edtJustificativa", ""}};
    if (!c.serie.empty()) campos.set("edtSerie", c.serie);
    if (!c.de.empty()) campos.set("edtNumeroInicial", c.de);
    if (!c.ate.empty()) campos.set("edtNumeroFinal", c.ate);
    campos.set("edtJustificativa", c.just);
    ui.windowResults.push_back({true, campos});
    ui.confirms = {c.responde};
    j.inutilizarNumeracao();
    // The dialog opened on the selected row's series and number, with no justification.
    ASSERT_EQ(ui.windows.size(), 1u);
    EXPECT_EQ(ui.windows[0].window, ::janela::FrmInutilizarNFCe);
    EXPECT_EQ(ui.windows[0].args, (WindowArgs{{"edtSerie", "1"}, {"edtNumeroInicial", "160"},
                                              {"edtNumeroFinal", "160"}, {"edtJustificativa", ""},
                                              {"emitente", "1"}, {"modelo", "65"}}));
    const auto v = sefaz.voidings();
    // A message here means a refusal made locally: it is the one thing shown, and the authority's
    // list of voidings does not grow.
    if (!c.mensagem.empty()) {
      EXPECT_EQ(ui.messages(), std::vector<std::string>{c.mensagem});
      EXPECT_EQ(v.size(), enviados);
    } else {
      const std::string de = c.de.empty() ? "160" : c.de, ate = c.ate.empty() ? "160" : c.ate;
      const std::string serie = c.serie.empty() ? "1" : c.serie;
      const auto pergunta = std::find_if(ui.shown.begin(), ui.shown.end(), [](const auto& m) { return m.kind == "confirm"; });
      ASSERT_NE(pergunta, ui.shown.end());
      // The question repeats the range and the series, and its default is No. Answered No, it ends
      // there: no message and no voiding.
      EXPECT_EQ(pergunta->text, "Inutilizar a numeração " + de + " a " + ate + " da série " + serie + "?");
      EXPECT_TRUE(pergunta->defaultNo);
      if (!c.responde) {
        EXPECT_EQ(ui.messages(), std::vector<std::string>{});
        EXPECT_EQ(v.size(), enviados);
      } else {
        // The result in words; the memo keeps the reply with its protocol.
        const auto protocolo = janela->MemoDados.rfind("Protocolo: ");
        ASSERT_NE(protocolo, std::string::npos);
        // The protocol is not known beforehand, so it is taken from the memo: it begins 11
        // characters after the start of the label, the label's length, and ends at the line break.
        // With the label at 100 and the break at 126, that is 15 characters from 111.
        const std::string nProt = janela->MemoDados.substr(protocolo + 11, janela->MemoDados.find('\n', protocolo) - protocolo - 11);
        EXPECT_FALSE(nProt.empty());
        EXPECT_EQ(ui.messages(), std::vector<std::string>{"Numeração " + de + " a " + ate + " da série " + serie +
                                                          " inutilizada, protocolo " + nProt + "."});
        // One request more, and its fields are compared with what the operator typed, so the range
        // sent is the one that was confirmed.
        ASSERT_EQ(v.size(), enviados + 1);
        EXPECT_EQ(v.back().cStat, "102");
        EXPECT_EQ(v.back().cnpj, "11222333000181");
        EXPECT_EQ(v.back().mod, "65");
        EXPECT_EQ(v.back().serie, serie);
        EXPECT_EQ(std::to_string(v.back().first), de);
        EXPECT_EQ(std::to_string(v.back().last), ate);
        EXPECT_EQ(v.back().xJust, justificativa);
        valido(pedidos(kInutilizacao).back());
      }
    }
    // The letters are joined with one space, so the empty letter of row 4 shows as two spaces in a
    // row. The coalesce keeps a null letter in its place, which group_concat would otherwise skip.
    EXPECT_EQ(scalar("select group_concat(coalesce(EMITIDA, '') order by NFE_DADOS_ID separator ' ') from nfe_dados"),
              c.emitidas);
  }
  // The voided rows are cancelled too; the log keeps each range voided.
  EXPECT_EQ(coluna(7, "CANCELADA"), "S");
  EXPECT_EQ(coluna(1, "CANCELADA"), "S");
  EXPECT_EQ(coluna(2, "CANCELADA"), "N");
  // Three ranges in the order they were voided; the refused cases and the one answered No left no
  // log row.
  EXPECT_EQ(scalar("select group_concat(CAMPOCHAR order by ARQUIVOLOG_ID separator ', ') from arquivolog where "
                   "ACAO = 'Inutilizar numeracao'"),
            "166 - 170, 161 - 163, 160 - 160");
  // The voidings stayed below the tills' last number, which they leave as it was.
  EXPECT_EQ(scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"), "171");
  EXPECT_NE(janela->MemoDados.find("\n\n*******************************************\n\nInutilização\ntpAmb: 2\n"),
            std::string::npos);
}

TEST_F(FrmVisNfceTest, ARefusedVoidingSaysSoInWordsAndLeavesTheRowAndTheLogAsTheyWere) {
  // The last number taken is the very one to be voided, so the range is one the tills have reached
  // and the request goes out to be refused.
  db->executarSql("update nfe_info set NUMERO = 170 where TIPOIMPRESSAO = 4");
  linha(1, 170, "E", "");
  auto& j = lista(1);
  sefaz.script(kInutilizacao,
               {visnfce::envelope("nfeResultMsg",
                                  "<retInutNFe versao=\"4.00\" xmlns=\"" + visnfce::kNs +
                                      "\"><infInut><tpAmb>2</tpAmb><verAplic>FAKE-1</verAplic><cStat>563</cStat>"
                                      "<xMotivo>Rejeicao: Ja existe pedido de inutilizacao com a mesma faixa</xMotivo>"
                                      "<cUF>35</cUF></infInut></retInutNFe>")});
  ui.windowResults.push_back({true, {{"edtSerie", "1"}, {"edtNumeroInicial", "170"}, {"edtNumeroFinal", "170"},
                                     {"edtJustificativa", "Numero pulado pelo caixa"}}});
  ui.confirms = {true};
  j.inutilizarNumeracao();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Inutilização rejeitada pela SEFAZ: 563 - Rejeicao: Ja existe "
                                                    "pedido de inutilizacao com a mesma faixa"});
  // The row is marked only after the authority accepts, so a 563 leaves the letter at E, no log
  // row and the last number at 170.
  EXPECT_EQ(coluna(1, "EMITIDA"), "E");
  EXPECT_EQ(scalar("select count(*) from arquivolog"), "0");
  EXPECT_EQ(scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"), "170");
}

// "Numeração não utilizada" of the NFC-e list: the month's skipped numbers of model 65 (an NF-e
// of the same number is another model's), a range voided from the list through the NFC-e dialog,
// and the list after it.
TEST_F(FrmVisNfceTest, TheMonthsSkippedNfceNumbersAreListedAndVoidedFromTheList) {
  testsupport::FakeSefaz::Reply autoridade;
  autoridade.authority = true;
  sefaz.script(kInutilizacao, {autoridade});
  db->executarSql("update nfe_info set NUMERO = 164 where TIPOIMPRESSAO = 4");
  linha(1, 160, "S", "K160");
  linha(2, 161, "E", "");
  linha(3, 164, "S", "K164");
  // Number 162 exists only as an NF-e. If models were not told apart it would split the gap into
  // 161 and 163; the range expected below is unbroken.
  db->executarSql("insert into nfe_dados (NFE_DADOS_ID, NUMERO, MODELO, SERIE, DATA_EMI, EMITIDA, TIPOIMPRESSAO, "
                  "NFE_EMITENTE_ID) values (4, 162, 55, 1, '2026-01-10', 'S', 1, 1)");
  auto& j = lista(1);
  // Two dialogs open in turn. The first result picks range 0 from the list of gaps, the second
  // confirms the voiding dialog with a justification added.
  ui.windowResults.push_back({true, {{"faixa", "0"}}});
  ui.windowResults.push_back({true, {{"edtSerie", "1"}, {"edtNumeroInicial", "161"}, {"edtNumeroFinal", "163"},
                                     {"edtJustificativa", "Numeros pulados pelo caixa"}}});
  ui.confirms = {true};
  j.numeracaoNaoUtilizada();
  ASSERT_EQ(ui.windows.size(), 2u);
  // The range joins the refused number 161, which has a row, with 162 and 163, which have none in
  // this model, and names the refused one.
  EXPECT_EQ(ui.windows[0].args.text("linhas"), "Série 1: 161 a 163 (nota recusada nº 161)");
  EXPECT_EQ(ui.windows[1].args, (WindowArgs{{"edtSerie", "1"}, {"edtNumeroInicial", "161"}, {"edtNumeroFinal", "163"},
                                            {"edtJustificativa", ""}, {"emitente", "1"}, {"modelo", "65"}}));
  const auto v = sefaz.voidings();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].mod, "65");
  EXPECT_EQ(v[0].first, 161);
  EXPECT_EQ(v[0].last, 163);
  valido(pedidos(kInutilizacao).back());
  EXPECT_EQ(coluna(2, "EMITIDA"), "I");
  // The NF-e of number 162 lies inside the voided range and keeps its letter, since the voiding
  // was of model 65.
  EXPECT_EQ(coluna(4, "EMITIDA"), "S");
  ui.shown.clear();
  ui.windows.clear();
  // With 161 to 163 voided nothing is left in the month, so no list opens and a message names the
  // period instead.
  j.numeracaoNaoUtilizada();
  EXPECT_TRUE(ui.windows.empty());
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Não há numeração não utilizada de 01/01/2026 a 31/01/2026."});
}

// ---- what a cancellation or a voiding gives back ----

// A sale as the point of sale records it: two items with their stock movements and a receivable
// per payment type (cash 20,00 and card 7,90), received on the sale's day.
class NfceEstornoTest : public FrmVisNfceTest {
 protected:
  void SetUp() override {
    FrmVisNfceTest::SetUp();
    testsupport::TestDatabase::truncate({"movimento_estoque", "financeiro"});
    // The tills took the numbers of these sales and more.
    db->executarSql("update nfe_info set NUMERO = 299 where TIPOIMPRESSAO = 4");
    // The balances are cleared before the opening movements go in. The amounts compared later
    // start from 10 of product 6 and 4 of product 7, and balances left from before would shift
    // them.
    db->executarSql("delete from estoque where PRODUTO_ID in (6, 7)");
    db->executarSql("insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID) values "
                    "(6, '2026-01-01', 10, 'PRODUTO_NO', '0'), (7, '2026-01-01', 4, 'PRODUTO_NO', '0')");
  }
  // The items come to 6,5 x 2 + 1 x 14,9 = 27,90, which the two receivables of 20,00 and 7,90
  // cover exactly. The sale takes product 6 from 10 to 3,5 and product 7 from 4 to 3.
  void venda(int id) {
    const struct {
      int produto;
      double qtd, preco;
    } itens[] = {{6, 6.5, 2}, {7, 1, 14.9}};
    for (const auto& i : itens) {
      db->executarSql("insert into nfe_produto_nota (NFE_DADOS_ID, NFE_PRODUTO_ID, QUANT_COM, VALOR_UNIT_COM, "
                      "VALOR_TOTAL_COM) values (?, ?, ?, ?, ?)",
                      {id, i.produto, i.qtd, i.preco, i.qtd * i.preco});
      // The id of the item just inserted is the highest one. It is needed at once, because the
      // stock movement points to the item and not to the sale.
      const std::string item = scalar("select max(NFE_PRODUTO_NOTA_ID) from nfe_produto_nota");
      db->executarSql("insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID, VALORCUSTO, "
                      "VALORVENDA) values (?, '2026-01-10', ?, 'NFE_PRODUT', ?, ?, ?)",
                      {i.produto, -i.qtd, QString::fromStdString(item), i.preco, i.preco});
    }
    for (const auto& [tipo, valor] : std::vector<std::pair<int, double>>{{1, 20}, {3, 7.9}})
      db->executarSql("insert into financeiro (NOTA_ID, CIAEMPRESA_ID, USUARIO_ID, TIPO, DESCRICAO, DE_ID, DE, ORIGEM, "
                      "ORIGEM_ID, DATA_LANCAMENTO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORI, DATA_PAGAMENTO, VALOR, "
                      "VALORDADO, VALORTOTAL, VALORPAGO, JUROS_ID, TIPOPAG_ID, CONTA_ID) values (?, 2, 3, 1, 'NFS-e', "
                      "1, 'CADASTRO', 'NFSE', ?, '2026-01-10', '2026-01-10', '2026-01-10', '2026-01-10', ?, ?, ?, ?, "
                      "1, ?, 1)",
                      {id, id, valor, valor, valor, valor, tipo});
  }
  // The query passed in is wrapped as a table and must name its single column x. Its rows come
  // back in one string parted by semicolons, so several can be compared at once.
  std::string linhas(const std::string& sql) {
    return scalar("select group_concat(x separator '; ') from (" + sql + ") t");
  }
  std::string estoque() {
    return scalar("select group_concat(concat(PRODUTO_ID, ':', qtd_estoque) order by PRODUTO_ID) from estoque where "
                  "PRODUTO_ID in (6, 7)");
  }
  // Two counts in one string: reversing stock movements, then reversing finance rows. 0 0 means
  // nothing was given back, and 2 2 one reversal for each item and each receivable of venda.
  std::string estornos() {
    return scalar("select concat((select count(*) from movimento_estoque where ORIGEM = 'CANC_NFE'), ' ', (select "
                  "count(*) from financeiro where ORIGEM = 'NFSE_CANC'))");
  }
  std::string caixa(const platform::Date& dia) {
    DmFinanceiro f(*db);
    std::string out;
    for (const auto& l : f.qryCaixa(dia)) out += l.ORIGEM + "=" + platform::formatFloat("#,##0.00", l.valor) + ";";
    return out;
  }
};

TEST_F(NfceEstornoTest, ACancelledSaleGivesItsGoodsAndMoneyBackOnceAndARefusedEventNothing) {
  const std::string chave = notaArquivada(180, true);
  linha(1, 180, "S", chave);
  venda(1);
  // A level-1 user, whom the shop's server lets turn an authorised sale cancelled and nothing else.
  const testsupport::NivelNoBanco total(*db, 1);
  EXPECT_EQ(estoque(), "6:3.5,7:3");
  // Queues everything one cancellation needs and opens the list anew on the sale, so the same
  // steps can run with a refusal, an acceptance and a repeat.
  const auto cancelar = [&](testsupport::FakeSefaz::Reply r) {
    sefaz.script(kEvento, {r});
    ui.confirms = {true};
    ui.answers = {std::string("Venda cancelada a pedido do cliente")};
    ui.shown.clear();
    lista(1).cancelarNFCe();
  };
  // Refused: by the event inside a processed batch (a repeated event is answered 573).
  cancelar(visnfce::eventos("128", "<cStat>573</cStat><xMotivo>Rejeicao: Duplicidade de evento</xMotivo>"));
  // The batch was processed but the event was refused, so the flag, the balances and the counts
  // are all as before.
  EXPECT_EQ(coluna(1, "CANCELADA"), "N");
  EXPECT_EQ(estoque(), "6:3.5,7:3");
  EXPECT_EQ(estornos(), "0 0");

  cancelar(visnfce::eventos());
  EXPECT_EQ(coluna(1, "EMITIDA"), "C");
  // The goods are back: 3,5 + 6,5 = 10 and 3 + 1 = 4.
  EXPECT_EQ(estoque(), "6:10,7:4");
  // The reversal adds movements and leaves those of the sale alone: quantities are positive,
  // prices are those of the items, and the date is the day of the cancellation, not the day of the
  // sale.
  EXPECT_EQ(linhas("select concat_ws('|', PRODUTO_ID, QUANTIDADE, ORIGEM, VALORCUSTO, VALORVENDA, DATA) x from "
                   "movimento_estoque where ORIGEM = 'CANC_NFE' order by MOVIMENTO_ESTOQUE_ID"),
            "6|6.5|CANC_NFE|2|2|2026-01-12; 7|1|CANC_NFE|14.9|14.9|2026-01-12");
  EXPECT_EQ(scalar("select count(*) from movimento_estoque m join nfe_produto_nota i on (m.ORIGEM_ID = "
                   "i.NFE_PRODUTO_NOTA_ID) where m.ORIGEM = 'CANC_NFE' and i.NFE_DADOS_ID = 1"),
            "2");
  // The refund has the same positive amounts as the receivables and the opposite TIPO, -1 for 1.
  // There is one row per payment type, dated the 12th.
  EXPECT_EQ(linhas("select concat_ws('|', TIPO, TIPOPAG_ID, VALOR, VALORDADO, VALORTOTAL, VALORPAGO, ORIGEM, ORIGEM_ID, "
                   "DESCRICAO, DATA_LANCAMENTO, DATA_VENCIMENTO, DATA_PAGAMENTO, USUARIO_ID) x from financeiro where "
                   "ORIGEM = 'NFSE_CANC' order by FINANCEIRO_ID"),
            "-1|1|20|20|20|20|NFSE_CANC|1|Cancelamento NFC-e 180|2026-01-12|2026-01-12|2026-01-12|3; "
            "-1|3|7.9|7.9|7.9|7.9|NFSE_CANC|1|Cancelamento NFC-e 180|2026-01-12|2026-01-12|2026-01-12|3");
  // The refund whole: each receivable's company, person, payment type and details kept.
  // The receivables belong to company 2: so does their refund.
  const std::string estorno = "1|2|3|-1|Cancelamento NFC-e 180|1|CADASTRO|NFSE_CANC|1|2026-01-12|2026-01-12|2026-01-12|"
                              "2026-01-12|";
  EXPECT_EQ(scalar(testsupport::sqlLinhasFinanceiro("ORIGEM = 'NFSE_CANC'")),
            estorno + "20|20|0|0|0|0|20|20|-|1|1|1|-|-\n" + estorno + "7.9|7.9|0|0|0|0|7.9|7.9|-|1|3|1|-|-");
  // The sale's day keeps its cash; today's cash box gives it back.
  EXPECT_EQ(caixa({2026, 1, 10}), "NFSE=20,00;");
  // The amount comes out negative because of the refund's TIPO. The 7,90 of payment type 3 shows
  // on neither day, so the cash box counts the cash alone.
  EXPECT_EQ(caixa({2026, 1, 12}), "NFSE_CANC=-20,00;");

  // Cancelled again: nothing more is written; and a cancelled sale's number is never voided.
  cancelar(visnfce::eventos());
  // The counts stay at two and two although another successful reply was queued; a second reversal
  // would put the goods in stock twice.
  EXPECT_EQ(estornos(), "2 2");
  const size_t pedidosAntes = sefaz.requests().size();
  ui.shown.clear();
  ui.windowResults.push_back({true, {{"edtSerie", "1"}, {"edtNumeroInicial", "180"}, {"edtNumeroFinal", "180"},
                                     {"edtJustificativa", "Numero pulado pelo caixa"}}});
  lista(1).inutilizarNumeracao();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"O número 180 da série 1 pertence a uma NFC-e autorizada ou "
                                                    "pendente e não pode ser inutilizado."});
  // The number of a cancelled sale is refused before the authority is asked, so the request count
  // does not move.
  EXPECT_EQ(sefaz.requests().size(), pedidosAntes);
  EXPECT_EQ(coluna(1, "EMITIDA"), "C");
  EXPECT_EQ(estornos(), "2 2");
  EXPECT_EQ(estoque(), "6:10,7:4");
}

TEST_F(NfceEstornoTest, AVoidedNumberGivesItsSaleBackAndARefusedVoidingNothing) {
  linha(1, 190, "E", "");
  venda(1);
  // The reply is the same for both statuses, protocol number included, and only cStat changes. A
  // refusal must therefore be read from the status, not from the presence of a protocol.
  const auto inutilizar = [&](int cStat) {
    sefaz.script(kInutilizacao,
                 {visnfce::envelope("nfeResultMsg",
                                    "<retInutNFe versao=\"4.00\" xmlns=\"" + visnfce::kNs +
                                        "\"><infInut><tpAmb>2</tpAmb><verAplic>FAKE-1</verAplic><cStat>" +
                                        std::to_string(cStat) +
                                        "</cStat><xMotivo>Resposta</xMotivo><cUF>35</cUF><ano>26</ano>"
                                        "<CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie><nNFIni>190</nNFIni>"
                                        "<nNFFin>190</nNFFin><dhRecbto>2026-01-12T15:31:00-03:00</dhRecbto>"
                                        "<nProt>135260000000002</nProt></infInut></retInutNFe>")});
    ui.windowResults.push_back({true, {{"edtSerie", "1"}, {"edtNumeroInicial", "190"}, {"edtNumeroFinal", "190"},
                                       {"edtJustificativa", "Numero pulado pelo caixa"}}});
    ui.confirms = {true};
    lista(1).inutilizarNumeracao();
  };
  // The refusal comes first and leaves the row at E, so the same row can be voided for real by the
  // second call.
  inutilizar(563);
  EXPECT_EQ(ui.messages().back(), "Inutilização rejeitada pela SEFAZ: 563 - Resposta");
  EXPECT_EQ(estornos(), "0 0");
  EXPECT_EQ(estoque(), "6:3.5,7:3");
  inutilizar(102);
  EXPECT_EQ(coluna(1, "EMITIDA"), "I");
  // An accepted voiding reverses the sale as a cancellation does: two stock movements, two finance
  // rows, the balances back to 10 and 4.
  EXPECT_EQ(estornos(), "2 2");
  EXPECT_EQ(estoque(), "6:10,7:4");
  EXPECT_EQ(caixa({2026, 1, 12}), "NFSE_CANC=-20,00;");
}

TEST_F(NfceEstornoTest, ADatabaseErrorWhileReversingLeavesStatusStockAndFinanceAsTheyWereAndSaysSo) {
  const std::string chave = notaArquivada(200, true);
  linha(1, 200, "S", chave);
  venda(1);
  // The trigger fails the insert of the refund, which happens after the authority has accepted the
  // cancellation. The program must then say that its own database was not updated, with the
  // database's reason.
  db->executarSql("create trigger recusa_estorno before insert on financeiro for each row begin if NEW.ORIGEM = "
                  "'NFSE_CANC' then signal sqlstate '45000' set message_text = 'estorno recusado'; end if; end");
  sefaz.script(kEvento, {visnfce::eventos()});
  ui.confirms = {true};
  ui.answers = {std::string("Venda cancelada a pedido do cliente")};
  try {
    lista(1).cancelarNFCe();
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("banco de dados não foi atualizado"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("estorno recusado"), std::string::npos) << e.what();
  }
  // Dropped before the checks so that it does not outlive this test; other tests insert refunds in
  // the same table.
  db->executarSql("drop trigger recusa_estorno");
  // The letter, the flag, the stock and the finance rows are all as before: a failure in one part
  // leaves nothing of the others written.
  EXPECT_EQ(coluna(1, "EMITIDA"), "S");
  EXPECT_EQ(coluna(1, "CANCELADA"), "N");
  EXPECT_EQ(estornos(), "0 0");
  EXPECT_EQ(estoque(), "6:3.5,7:3");
}

// ---- resending ----

TEST_F(FrmVisNfceTest, TransmitirParaSefazSendsANoteTheAuthorityDoesNotKnowAndRecordsItsProtocol) {
  const std::string chave = notaArquivada(180, false);
  linha(1, 180, "E", chave);
  // One below the note's number, so the 180 expected afterwards shows that the authorisation moved
  // it.
  db->executarSql("update nfe_info set NUMERO = 179 where TIPOIMPRESSAO = 4");
  auto& j = lista(1);
  // An empty protocol makes the reply of a note the authority does not know. The resend asks first
  // and sends only after that answer; a scripted reply for each service lets the test count one
  // request of each.
  sefaz.script(kConsulta, {visnfce::consulta("")});
  sefaz.script(kAutorizacao, {visnfce::envioSincrono(100, "Autorizado o uso da NF-e")});
  j.transmitirParaSefaz();

  const auto consultas = pedidos(kConsulta);
  ASSERT_EQ(consultas.size(), 1u);
  EXPECT_NE(consultas[0].checks.message.find("<chNFe>" + chave + "</chNFe>"), std::string::npos);
  const auto envios = pedidos(kAutorizacao);
  ASSERT_EQ(envios.size(), 1u);
  valido(envios[0]);
  // Asks for the result in the same reply, which is how the protocol can be recorded straight
  // away.
  EXPECT_NE(envios[0].checks.message.find("<indSinc>1</indSinc>"), std::string::npos);

  const std::string protocolo = coluna(1, "PROTOCOLO");
  EXPECT_EQ(protocolo.size(), 15u);
  EXPECT_EQ(coluna(1, "EMITIDA"), "S");
  EXPECT_EQ(scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"), "180");
  EXPECT_EQ(scalar("select ACAO from arquivolog"), "Re-Transmitir SEFAZ");
  // The log row keeps the protocol itself, and the row, the memo, the message and the file are all
  // compared with that one value.
  EXPECT_EQ(scalar("select CAMPOCHAR from arquivolog"), protocolo);
  EXPECT_NE(j.MemoDados.find("Protocolo: " + protocolo), std::string::npos);
  // The result in words, beside the raw reply the memo keeps.
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"NFC-e nº 180 autorizada, protocolo " + protocolo + "."});

  // Docs now holds the authorised note, its protocol inside, its signature intact.
  const std::string arquivo = (raiz / "Docs" / (chave + "-nfe.xml")).string();
  const std::string salvo = testsupport::readFile(arquivo);
  EXPECT_NE(salvo.find("<nfeProc"), std::string::npos);
  EXPECT_NE(salvo.find("<nProt>" + protocolo + "</nProt>"), std::string::npos);
  // A separate tool checks the signature against the test authority's certificate. It has to be
  // told that Id on infNFe is an identifier, or the reference inside the signature could not be
  // resolved. Wrapping the note with its protocol must not have disturbed the signed part.
  const auto xmlsec = testsupport::runCommand("xmlsec1 --verify --trusted-pem '" + visnfce::pki("ca-rfb.pem") +
                                              "' --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe '" + arquivo +
                                              "' 2>&1");
  EXPECT_EQ(xmlsec.status, 0) << xmlsec.output;
  // The receipt, printed after the recording.
  EXPECT_EQ(preview.shown.size(), 1u) << testing::PrintToString(ui.messages());
}

TEST_F(FrmVisNfceTest, ANoteSentAgainInALaterMonthIsRecordedUnderTheKeyTheAuthorityHolds) {
  const std::string antiga = notaArquivada(185, false);
  linha(1, 185, "E", antiga);
  // The list opened in January, the note sent in February.
  auto& j = lista(1);
  clock.set(platform::DateTime(2026, 2, 3, 9, 0, 0));
  sefaz.script(kConsulta, {visnfce::consulta("")});
  sefaz.script(kAutorizacao, {visnfce::envioSincrono(100, "Autorizado o uso da NF-e")});
  j.transmitirParaSefaz();
  const std::string nova = coluna(1, "CHAVENFE");
  // The fifth and sixth digits are the month, which goes from 01 to 02 with the clock.
  EXPECT_EQ(nova.substr(0, 6), "352602");
  // The 37 characters after the month, issuer to numeric code, are kept. The 44th is left out of
  // the comparison because it is a check digit and depends on the month.
  EXPECT_EQ(nova.substr(6, 37), antiga.substr(6, 37));
  EXPECT_EQ(coluna(1, "EMITIDA"), "S");
  // The processed file is stored under the new key, the same one the row now carries.
  EXPECT_NE(testsupport::readFile(raiz / "Docs" / (nova + "-nfe.xml")).find("<nfeProc"), std::string::npos);
}

TEST_F(FrmVisNfceTest, ANoteTheAuthorityAlreadyHoldsAuthorisedIsRecordedWithoutASecondSend) {
  const std::string chave = notaArquivada(190, false);
  linha(1, 190, "E", chave);
  const size_t antes = sefaz.requests().size();
  // The authority's protocol names the version it holds by its digest, as the real one does.
  sefaz.script(kConsulta, {visnfce::consulta(
                              "135260000000777", 100,
                              frontend::arquivo::digestDoDocumento(testsupport::readFile(raiz / "Docs" / (chave + "-nfe.xml"))))});
  lista(1).transmitirParaSefaz();
  // The query already settled the note, so nothing is sent; a second send could only be refused as
  // a duplicate.
  EXPECT_TRUE(pedidos(kAutorizacao, antes).empty());
  EXPECT_EQ(coluna(1, "EMITIDA"), "S");
  EXPECT_EQ(coluna(1, "PROTOCOLO"), "135260000000777");
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"NFC-e nº 190 autorizada, protocolo 135260000000777."});
  // Other tests here show 119 when nothing is authorised. The last number goes straight to that of
  // the recorded note, 190.
  EXPECT_EQ(scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"), "190");
  EXPECT_EQ(scalar("select CAMPOCHAR from arquivolog"), "135260000000777");
  const std::string salvo = testsupport::readFile(raiz / "Docs" / (chave + "-nfe.xml"));
  EXPECT_NE(salvo.find("<nProt>135260000000777</nProt>"), std::string::npos);
}

TEST_F(FrmVisNfceTest, ANoteTheAuthorityHoldsCancelledIsNeitherSentNorRecordedAsAuthorised) {
  // The reply of a cancelled note still carries its authorisation's protocol (status 100).
  const std::string chave = notaArquivada(195, false);
  linha(1, 195, "E", chave);
  const size_t antes = sefaz.requests().size();
  // The reply has a protocol number together with status 101. Taking the protocol as proof would
  // record a cancelled note as authorised.
  sefaz.script(kConsulta, {visnfce::consulta("135260000000778", 101)});
  auto& j = lista(1);
  // This outcome arrives as an exception carrying the authority's words, not as a message shown by
  // the list.
  try {
    j.transmitirParaSefaz();
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Cancelamento de NF-e homologado"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(pedidos(kAutorizacao, antes).empty());
  EXPECT_EQ(coluna(1, "EMITIDA"), "E");
  EXPECT_EQ(coluna(1, "PROTOCOLO"), "");
  EXPECT_EQ(scalar("select count(*) from arquivolog"), "0");
  EXPECT_EQ(scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"), "119");
}

TEST_F(FrmVisNfceTest, ARowWithoutKeyThatCannotBeBuiltOrAnAuthorisedRowSendsNothing) {
  // A row without key takes its number and key before it is sent; one without items cannot be
  // built, and nothing of the attempt stays.
  linha(1, 200, "E", "");
  linha(2, 201, "S", "35260111222333000181650010000002011000002015");
  try {
    lista(1).transmitirParaSefaz();
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Edição da NF-e não foi iniciada Corretamente."), std::string::npos)
        << e.what();
  }
  // The attempt to give the row a number and key is undone whole: number 200, letter E and an
  // empty key, in one string, and the shared last number is still 119.
  EXPECT_EQ(scalar("select concat(NUMERO, ' ', EMITIDA, ' [', coalesce(CHAVENFE, ''), ']') from nfe_dados where "
                   "NFE_DADOS_ID = 1"),
            "200 E []");
  EXPECT_EQ(scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"), "119");
  lista(2).transmitirParaSefaz();
  EXPECT_TRUE(ui.messages().empty());
  // Covers both rows: the one that could not be built and the authorised one, which returns
  // without a word.
  EXPECT_TRUE(sefaz.requests().empty());
}

TEST_F(FrmVisNfceTest, AResendTheAuthorityRefusesIsMarkedEWithItsReasonAndNoLog) {
  const std::string chave = notaArquivada(210, false);
  linha(1, 210, "N", chave);
  auto& j = lista(1);
  sefaz.script(kConsulta, {visnfce::consulta("")});
  sefaz.script(kAutorizacao, {visnfce::envioSincrono(778, "Rejeicao: NCM inexistente")});
  j.transmitirParaSefaz();
  ASSERT_FALSE(ui.messages().empty());
  EXPECT_EQ(ui.messages().back(), "NFC-e nº 210 rejeitada pela SEFAZ: 778 - Rejeicao: NCM inexistente");
  // The letter goes from N, pending, to E, refused. The refusal is a definite answer, so the sale
  // no longer waits for one, and the number is not moved because nothing was authorised.
  EXPECT_EQ(coluna(1, "EMITIDA"), "E");
  EXPECT_EQ(coluna(1, "PROTOCOLO"), "");
  EXPECT_EQ(scalar("select count(*) from arquivolog"), "0");
  EXPECT_EQ(scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"), "119");
}

// The DigestValue of a signed note file.
std::string digestDoArquivo(const std::filesystem::path& arquivo) {
  const std::string xml = testsupport::readFile(arquivo);
  const auto i = xml.find("<DigestValue>");
  const auto f = xml.find("</DigestValue>");
  // Takes what lies between the tags: the opening one is 13 characters long, so with i at 500 and
  // f at 541 the 28 characters from 513 are returned. Without either tag the result is empty,
  // which the test below rules out before it compares digests.
  return i == std::string::npos || f == std::string::npos ? std::string() : xml.substr(i + 13, f - i - 13);
}

TEST_F(FrmVisNfceTest, AResendWhoseAnswerIsLostKeepsTheFirstSignedFileAndALaterQueryRecordsTheVersionAuthorised) {
  const std::string chave = notaArquivada(230, false);
  linha(1, 230, "N", chave);
  const auto arquivo = raiz / "Docs" / (chave + "-nfe.xml");
  const std::string original = testsupport::readFile(arquivo);
  const std::string digestOriginal = digestDoArquivo(arquivo);
  ASSERT_FALSE(digestOriginal.empty());
  // A minute later: the resend re-dates and signs the note again.
  clock.set(platform::DateTime(2026, 1, 12, 15, 31, 45));
  sefaz.script(kConsulta, {visnfce::consulta("")});
  // The send fails with an HTTP 500, so the note may or may not have been authorised. The sale
  // must stay pending with its key, which is what a later query needs.
  sefaz.script(kAutorizacao, {testsupport::FakeSefaz::Reply{500, {}, "erro"}});
  auto& j = lista(1);
  j.transmitirParaSefaz();
  ASSERT_FALSE(ui.messages().empty());
  const std::string msg = ui.messages().back();
  EXPECT_EQ(msg.rfind("A SEFAZ não respondeu; a venda nº 230 ficou pendente. O gerente confirma em NFC-e → Transmitir "
                      "para SEFAZ.\nDetalhes: chave " +
                          chave + ": ",
                      0),
            0u)
      << msg;
  EXPECT_EQ(msg.find('&'), std::string::npos) << msg;
  EXPECT_EQ(coluna(1, "EMITIDA"), "N");
  EXPECT_EQ(coluna(1, "CHAVENFE"), chave);
  // The version first signed is still where it was; the re-dated one went under a name of its own.
  EXPECT_EQ(testsupport::readFile(arquivo), original);
  // The second version goes beside the first with -1 before the suffix. Overwriting the first
  // would lose the only copy of a version the authority might hold.
  const auto reenviada = raiz / "Docs" / (chave + "-1-nfe.xml");
  ASSERT_TRUE(std::filesystem::exists(reenviada));
  EXPECT_NE(digestDoArquivo(reenviada), digestOriginal);

  // The authority held the first version all along: its protocol names that version's digest,
  // and that version becomes the processed note.
  const size_t antes = sefaz.requests().size();
  sefaz.script(kConsulta, {visnfce::consultaComDigest("135260000000779", digestOriginal)});
  j.transmitirParaSefaz();
  EXPECT_TRUE(pedidos(kAutorizacao, antes).empty());
  EXPECT_EQ(coluna(1, "EMITIDA"), "S");
  EXPECT_EQ(coluna(1, "PROTOCOLO"), "135260000000779");
  const std::string salvo = testsupport::readFile(arquivo);
  EXPECT_NE(salvo.find("<nfeProc"), std::string::npos);
  EXPECT_NE(salvo.find("<digVal>" + digestOriginal + "</digVal>"), std::string::npos);
  // The protocol was joined to the version it names, the first, and not to the one sent last. Had
  // the two been mixed, the digest in the protocol and the one in the signature would differ.
  EXPECT_EQ(digestDoArquivo(arquivo), digestOriginal);
  const auto erros =
      testsupport::validateAgainst(salvo, std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/procNFe_v4.00.xsd");
  // The text after the check is evaluated only when it fails, so front is not called on an empty
  // list.
  EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(FrmVisNfceTest, AProtocolWhoseDigestNoKeptVersionCarriesIsRecordedButNoFileIsMadeUp) {
  const std::string chave = notaArquivada(240, false);
  linha(1, 240, "N", chave);
  const auto arquivo = raiz / "Docs" / (chave + "-nfe.xml");
  const std::string original = testsupport::readFile(arquivo);
  // The reply authorises the note but names a digest that the kept file does not have.
  sefaz.script(kConsulta, {visnfce::consultaComDigest("135260000000780", "AAAAAAAAAAAAAAAAAAAAAAAAAAA=")});
  lista(1).transmitirParaSefaz();
  EXPECT_EQ(coluna(1, "EMITIDA"), "S");
  EXPECT_EQ(coluna(1, "PROTOCOLO"), "135260000000780");
  ASSERT_FALSE(ui.messages().empty());
  // The authorisation stands and the row records it, while the file is left byte for byte as it
  // was: joining it to this protocol would make a processed note that contradicts itself. The
  // message gives both facts, with the path.
  EXPECT_EQ(ui.messages().back(), "Nota autorizada, protocolo 135260000000780, mas não foi possível gravar o arquivo " +
                                      arquivo.string() +
                                      ": O arquivo da nota não corresponde ao autorizado pela SEFAZ.");
  EXPECT_EQ(testsupport::readFile(arquivo), original);
}

TEST_F(FrmVisNfceTest, TheToolBarResendRecordsTheAuthorisation) {
  const std::string chave = notaArquivada(220, false);
  linha(1, 220, "E", chave);
  auto& j = lista(1);
  sefaz.script(kConsulta, {visnfce::consulta("")});
  sefaz.script(kAutorizacao, {visnfce::envioSincrono(100, "Autorizado o uso da NF-e")});
  // The tool bar's command takes the same course as the menu's: one query, one send, then the
  // letter, the protocol and the last number.
  j.reenviarNota();
  ASSERT_EQ(pedidos(kConsulta).size(), 1u);
  const auto envios = pedidos(kAutorizacao);
  ASSERT_EQ(envios.size(), 1u);
  valido(envios[0]);
  EXPECT_EQ(coluna(1, "EMITIDA"), "S");
  EXPECT_EQ(coluna(1, "PROTOCOLO").size(), 15u);
  EXPECT_EQ(scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"), "220");
}

// ---- queries ----

TEST_F(FrmVisNfceTest, TheDistributionAsksTheShippedNationalServiceNamingTheIssuersStateAndShowsItsAddress) {
  const std::string chave = "35260111222333000181650010000002301000002300";
  linha(1, 230, "S", chave);
  auto& j = lista(1);
  sefaz.script(kDistribuicao,
               {visnfce::envelope("nfeDistDFeInteresseResult",
                                  "<retDistDFeInt versao=\"1.01\" xmlns=\"" + visnfce::kNs +
                                      "\"><tpAmb>2</tpAmb><verAplic>FAKE-AN</verAplic><cStat>137</cStat><xMotivo>"
                                      "Nenhum documento localizado</xMotivo><dhResp>2026-01-12T15:31:00-03:00</dhResp>"
                                      "<ultNSU>000000000000000</ultNSU><maxNSU>000000000000000</maxNSU>"
                                      "</retDistDFeInt>")});
  j.baixarXml();
  const auto p = pedidos(kDistribuicao);
  ASSERT_EQ(p.size(), 1u);
  valido(p[0]);
  // The request names state 35, the issuer's CNPJ and then the key, in that order with nothing
  // between them, so it asks for this one note.
  EXPECT_NE(p[0].checks.message.find("<cUFAutor>35</cUFAutor><CNPJ>11222333000181</CNPJ><consChNFe><chNFe>" + chave),
            std::string::npos)
      << p[0].checks.message;
  ASSERT_EQ(ui.messages().size(), 1u);
  // What the operator reads is the address the request went to, not the reply that no document was
  // found.
  EXPECT_EQ(ui.messages()[0], sefaz.url(kDistribuicao));
}

TEST_F(FrmVisNfceTest, TheServiceStatusShowsTheRawReplyFollowedByItsLines) {
  auto& j = lista();
  sefaz.script(kStatus, {visnfce::envelope("nfeResultMsg",
                                           "<retConsStatServ versao=\"4.00\" xmlns=\"" + visnfce::kNs +
                                               "\"><tpAmb>2</tpAmb><verAplic>SP_NFCE</verAplic><cStat>107</cStat>"
                                               "<xMotivo>Servico em Operacao</xMotivo><cUF>35</cUF><dhRecbto>"
                                               "2026-01-12T15:31:00-03:00</dhRecbto><tMed>1</tMed>"
                                               "</retConsStatServ>")});
  j.consultarStatusServico();
  const auto p = pedidos(kStatus);
  ASSERT_EQ(p.size(), 1u);
  valido(p[0]);
  ASSERT_EQ(ui.messages().size(), 1u);
  const std::string m = ui.messages()[0];
  // The message opens with the reply as received and goes on with one labelled line per field. The
  // receipt time is turned from 2026-01-12T15:31:00-03:00 into 12/01/2026 15:31:00.
  EXPECT_EQ(m.rfind("<soap:Envelope", 0), 0u) << m;
  EXPECT_NE(m.find("</soap:Envelope>\n\nStatus Serviço\ntpAmb: 2\nverAplic: SP_NFCE\ncStat: 107\nxMotivo: Servico em "
                   "Operacao\ncUF: 35\ndhRecbto: 12/01/2026 15:31:00\ntMed: 1\ndhRetorno: "),
            std::string::npos)
      << m;
  // Fields the reply does not carry, xObs here and dhRetorno before it, still get their label.
  EXPECT_NE(m.find("\nxObs: "), std::string::npos);
}

TEST_F(FrmVisNfceTest, AReprintPrintsTheReceiptOfTheRowsFileAndAMissingFileAsksForThatNotesFileOnly) {
  const std::string chave = notaArquivada(240, true);
  linha(1, 240, "S", chave);
  linha(2, 241, "S", "35260111222333000181650010000002411000002411");
  const size_t antes = preview.shown.size();
  // The archive must start without the note, or the reprint would not fall back on this station's
  // copy.
  ASSERT_TRUE(frontend::arquivo::registros(*db, chave, frontend::arquivo::Tipo::Autorizada).empty());
  lista(1).reimprimirCupom();
  EXPECT_EQ(preview.shown.size(), antes + 1);
  EXPECT_TRUE(ui.shown.empty());
  // The archive lacked the note: this station's copy serves the reprint, but a reprint asks the
  // authority nothing, so the copy enters the archive only once the shop's records vouch for it
  // (the row's protocol and the signed version the till sent).
  EXPECT_TRUE(frontend::arquivo::registros(*db, chave, frontend::arquivo::Tipo::Autorizada).empty());
  const std::string copia = testsupport::readFile(raiz / "Docs" / (chave + "-nfe.xml"));
  // First half of what vouches for the copy: the row now has the same protocol as the file.
  db->executarSql("update nfe_dados set PROTOCOLO = ? where NFE_DADOS_ID = 1",
                  {QString::fromStdString(testnota::nProtDe(copia))});
  const size_t de = copia.find("<NFe "), ate = copia.find("</NFe>");
  ASSERT_NE(ate, std::string::npos);
  // Second half: the signed note alone, cut out of the processed file from its opening tag to the
  // end of its closing one, 6 characters long. It is stored as the version the till sent, and the
  // next reprint can then archive the authorised copy.
  frontend::arquivo::guardar(*db, frontend::arquivo::documentoAssinado(1, copia.substr(de, ate + 6 - de)));
  lista(1).reimprimirCupom();
  EXPECT_EQ(preview.shown.size(), antes + 2);
  EXPECT_EQ(frontend::arquivo::registros(*db, chave, frontend::arquivo::Tipo::Autorizada).size(), 1u);
  // Row 2's file is missing: the dialog, and note 240's file is not row 2's note.
  ui.answers = {(raiz / "Docs" / (chave + "-nfe.xml")).string()};
  lista(2).reimprimirCupom();
  EXPECT_EQ(preview.shown.size(), antes + 2);
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"O arquivo escolhido é da NF-e " + chave +
                                                     ", não da nota selecionada (35260111222333000181650010000002411000002411). Nada foi enviado."}));
  // Cancelling the dialog prints nothing either.
  ui.answers = {std::nullopt};
  lista(2).reimprimirCupom();
  EXPECT_EQ(preview.shown.size(), antes + 2);
}

// A cashier's reprint of an authorised sale, with the shop's server guarding its past: from the
// archive or from this station's copy, the receipt prints and nothing of the sale, its items, the
// stock, the numbering or the archive is written.
TEST_F(FrmVisNfceTest, AReprintAtTheTillWritesNothingOfTheAuthorisedSale) {
  const std::string chave = notaArquivada(240, true);
  linha(1, 240, "S", chave);
  const std::string copia = testsupport::readFile(raiz / "Docs" / (chave + "-nfe.xml"));
  const auto arquivo = [&] { return scalar("select count(*) from nfe_xml where CHAVE = '" + chave + "'"); };
  // The order matters: the first pass needs an archive without the note, and the second one stores
  // it and leaves it there.
  for (const bool noArquivo : {false, true}) {
    SCOPED_TRACE(noArquivo ? "from the archive" : "from this station's copy");
    if (noArquivo) {
      frontend::arquivo::Documento d;
      d.nfeDadosId = 1;
      d.chave = chave;
      d.tipo = frontend::arquivo::Tipo::Autorizada;
      d.protocolo = testnota::nProtDe(copia);
      d.digestValue = frontend::arquivo::digestDoDocumento(copia);
      d.xml = copia;
      ASSERT_EQ(frontend::arquivo::guardar(*db, d).guarda, frontend::arquivo::Guarda::Nova);
    }
    // Taken after the pass has stored its document, so a difference found later can come only from
    // the reprint.
    const std::string antes = testsupport::fotografiaDaNota(*db, 1, true);
    const std::string guardados = arquivo();
    // Declared after the archive row and the snapshot: in this pass the level of a cashier governs
    // the reprint and the reads that follow it.
    const testsupport::NivelNoBanco caixa(*db, 3);
    const size_t impressos = preview.shown.size();
    ui.shown.clear();
    lista(1).reimprimirCupom();
    EXPECT_EQ(preview.shown.size(), impressos + 1);
    EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;
    EXPECT_EQ(testsupport::fotografiaDaNota(*db, 1, true), antes);
    EXPECT_EQ(arquivo(), guardados);
  }
}

// The shop's archive in the database before this station's files: a station whose documents
// folder is empty reprints a receipt another station issued, with no file dialog. A stored
// document that fails its checks is never printed: its message, then this station's copy, else the
// dialog.
TEST_F(FrmVisNfceTest, AReprintReadsTheArchiveFirstAndNeverPrintsACorruptedStoredDocument) {
  const auto outraEstacao = raiz / "outra-estacao";
  const std::string chave = notaArquivada(240, true, outraEstacao);
  const std::string xml = testsupport::readFile(outraEstacao / (chave + "-nfe.xml"));
  linha(1, 240, "S", chave);
  frontend::arquivo::Documento d;
  d.nfeDadosId = 1;
  d.chave = chave;
  d.tipo = frontend::arquivo::Tipo::Autorizada;
  d.protocolo = "135260000000001";
  d.digestValue = frontend::arquivo::digestDoDocumento(xml);
  d.xml = xml;
  ASSERT_EQ(frontend::arquivo::guardar(*db, d).guarda, frontend::arquivo::Guarda::Nova);
  // Confirms that this station has no file of the note, so the receipt printed next must come from
  // the database.
  ASSERT_FALSE(std::filesystem::exists(raiz / "Docs" / (chave + "-nfe.xml")));

  const size_t antes = preview.shown.size();
  FrmVisNFCe& j = lista(1);
  j.reimprimirCupom();
  EXPECT_EQ(preview.shown.size(), antes + 1);
  EXPECT_TRUE(ui.shown.empty()) << ui.shown[0].text;
  // The time spent reading the document is measured and kept by the list.
  EXPECT_GT(j.msLeitura, 0);

  // Only the start of the message is compared; the reason in the parenthesis depends on the
  // damage.
  const std::string corrompido = "O XML guardado da nota " + chave + " está corrompido (";
  struct Caso {
    const char* nome;
    const char* estrago;  // what befalls the stored row
    bool copiaAqui;
  };
  // The damage is not undone between cases. The first spoils just the stored hash, leaving the
  // content whole; from the second on the content is cut to 20 bytes as well. The last two differ
  // only in whether this station has a copy.
  for (const Caso& caso : {Caso{"a wrong SHA-256, a copy here", "SHA256 = repeat('0', 64)", true},
                           Caso{"a cut gzip, a copy here", "XML = substring(XML, 1, 20)", true},
                           Caso{"a cut gzip, no copy", "XML = substring(XML, 1, 20)", false}}) {
    SCOPED_TRACE(caso.nome);
    db->executarSql(std::string("update nfe_xml set ") + caso.estrago + " where CHAVE = ?",
                    {QString::fromStdString(chave)});
    std::filesystem::remove(raiz / "Docs" / (chave + "-nfe.xml"));
    if (caso.copiaAqui) testsupport::writeFile(raiz / "Docs" / (chave + "-nfe.xml"), xml);
    ui.shown.clear();
    // An answer is queued in every case, but it is used only where the file dialog opens, and
    // there it cancels it.
    ui.answers = {std::nullopt};
    const size_t impressos = preview.shown.size();
    j.reimprimirCupom();
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown[0].text.rfind(corrompido, 0), 0u) << ui.shown[0].text;
    if (caso.copiaAqui) {
      EXPECT_EQ(preview.shown.size(), impressos + 1);
      // The warning is all that is shown: with a copy at hand the operator is not asked for a
      // file.
      EXPECT_EQ(ui.shown.size(), 1u);
    } else {
      // Nothing printed: the dialog of the note's file, cancelled.
      EXPECT_EQ(preview.shown.size(), impressos);
      ASSERT_EQ(ui.shown.size(), 2u);
      EXPECT_EQ(ui.shown[1].kind, "open");
    }
  }
}

}  // namespace

namespace {

TEST_F(FrmVisNfceTest, DataDeValidadeShowsTheCertificatesExpiry) {
  // The list is opened without any sale in it: the expiry belongs to the station's certificate and
  // needs no selected row.
  lista().mostrarValidadeCertificado();
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0], "Certificado válido até 31/12/2034.");
}

}  // namespace

namespace {

// The preview of a run that keeps what it shows: the pages, read one at a time from the report's
// page store, written as a PDF file.
class PreviewEmPdf final : public platform::report::PreviewPort {
 public:
  explicit PreviewEmPdf(std::filesystem::path arquivo) : arquivo_(std::move(arquivo)) {}
  // A whole report is wrapped as a source of pages and handed to previewPages, so both ways in
  // write the file and count once.
  void preview(const platform::report::PreparedReport& report, const platform::report::PreviewOptions& o) override {
    previewPages(platform::report::ReportPages(report), o);
  }
  void previewPages(const platform::report::PageSource& pages, const platform::report::PreviewOptions& o) override {
    platform::report::savePdf(fontes, pages, o.pdfInfo, arquivo_);
    // Counted after the file is written, so a failed save is not taken for a preview.
    ++vistas;
  }
  platform::report::FontTable fontes;
  int vistas = 0;

 private:
  std::filesystem::path arquivo_;
};

// The texts of one printed line. The defaulted comparison covers all four, so the printed and
// expected lists can be compared as a whole, order included.
struct LinhaPdf {
  std::string data, numero, valor, chave;
  bool operator==(const LinhaPdf&) const = default;
};

}  // namespace

// 160 NFC-e of the fixed clock's January, of every status (one cancelled, one voided), the grid
// holding its first page: the PDF of "Imprimir" lists every sale of the selection, newest first,
// and their sum; the grid keeps its rows and its row.
TEST_F(FrmVisNfceTest, ImprimirPrintsEverySaleOfTheSelectionAsAPdfWithTheSumOfAll) {
  // Amounts are kept in whole cents so that the expected sum is exact.
  struct Venda {
    int id, numero, dia;
    long long centavos;
  };
  std::vector<Venda> vendas;
  const char* const situacoes[] = {"S", "E", "G", "S", "N", "S"};
  std::string valores;
  for (int i = 1; i <= 160; ++i) {
    // The step of 11 scatters the sales over the 31 days, so that insertion order is not list
    // order. Sale 1 is number 3001 of the 12th for 22,49, and sale 160 is number 3160 of the 25th
    // for 3.200,90.
    const Venda v{i, 3000 + i, 1 + (i * 11) % 31, 250 + i * 1999};
    vendas.push_back(v);
    // Sales 33 and 34 are made the cancelled and the voided one; the others take their letter from
    // the table in turn.
    const std::string emitida = i == 33 ? "C" : i == 34 ? "I" : situacoes[i % 6];
    char linhaSql[256];
    // Cents are padded to two digits, so 100200 is written 1002.00. The key is 25 fixed characters
    // and the number padded to 19, 44 in all and different for each sale.
    std::snprintf(linhaSql, sizeof linhaSql, "%s(%d, %d, 65, 1, '2026-01-%02d', '%s', '%s', '3526011122233300018165001%019d', 4, 1, 1, %lld.%02lld, 1)",
                  i > 1 ? "," : "", v.id, v.numero, v.dia, emitida.c_str(), i == 33 ? "S" : "N", v.numero,
                  v.centavos / 100, v.centavos % 100);
    valores += linhaSql;
  }
  db->executarSql("insert into nfe_dados (NFE_DADOS_ID, NUMERO, MODELO, SERIE, DATA_EMI, EMITIDA, CANCELADA, "
                  "CHAVENFE, TIPOIMPRESSAO, NFE_EMITENTE_ID, CADASTRO_ID, VALOR_NF, VALOR_PRODUTOS) values " +
                  valores);
  linha(500, 9000, "S", "", "2025-12-31");  // the month before
  // The order the list uses: later days first, then the higher number within a day.
  std::sort(vendas.begin(), vendas.end(),
            [](const Venda& a, const Venda& b) { return a.dia != b.dia ? a.dia > b.dia : a.numero > b.numero; });
  std::vector<LinhaPdf> esperadas;
  long long soma = 0;
  for (const Venda& v : vendas) {
    char data[16], chave[64];
    std::snprintf(data, sizeof data, "%02d/01/2026", v.dia);
    std::snprintf(chave, sizeof chave, "3526011122233300018165001%019d", v.numero);
    esperadas.push_back({data, std::to_string(v.numero), platform::formatFloat("#,##0.00", v.centavos / 100.0), chave});
    // The sum covers every sale, the cancelled and voided ones too: 160 x 250 + 12880 x 1999 =
    // 25787120 cents, or 257.871,20. A sum of the grid's 100 rows would fall short of it.
    soma += v.centavos;
  }

  const auto pdf = raiz / "lista.pdf";
  PreviewEmPdf emPdf(pdf);
  // Set before the list is opened, so that its print goes to the file writer.
  ctx->previewRelatorio = &emPdf;
  // The eleventh sale in list order is selected, a row other than the first, so a print that moved
  // the selection would be noticed.
  auto& j = lista(vendas[10].id);
  const int linhaAntes = j.linhaAtual;
  ASSERT_EQ(j.DtsModelo.rowCount(), 100);
  j.imprimirLista();
  ASSERT_EQ(emPdf.vistas, 1);

  // The layout option keeps the columns of a printed row on one line of text, which the reading
  // below relies on.
  const std::string texto = testsupport::runCommand("pdftotext -layout '" + pdf.string() + "' -").output;
  std::vector<LinhaPdf> impressas;
  std::string total;
  std::istringstream in(texto);
  for (std::string l; std::getline(in, l);) {
    std::istringstream campos(l);
    std::vector<std::string> c;
    for (std::string w; campos >> w;) c.push_back(w);
    // A sale's line is known by its first word, ten characters with slashes at the third and sixth
    // place, and by having at least four words. Titles, column heads and page marks do not have
    // that shape and drop out.
    if (c.size() >= 4 && c[0].size() == 10 && c[0][2] == '/' && c[0][5] == '/') impressas.push_back({c[0], c[1], c[2], c[3]});
    // The total line splits into exactly three words: Total, the colon and the amount.
    if (c.size() == 3 && c[0] == "Total" && c[1] == ":") total = c[2];
  }
  EXPECT_EQ(impressas.size(), 160u);
  EXPECT_EQ(impressas, esperadas);
  EXPECT_EQ(total, platform::formatFloat("#,##0.00", static_cast<double>(soma) / 100));
  // Printing read all 160 sales, yet the grid still holds its first 100 with the same one
  // selected: the print does not go through the grid's rows.
  EXPECT_EQ(j.DtsModelo.rowCount(), 100);
  EXPECT_EQ(j.linhaAtual, linhaAntes);
  EXPECT_EQ(j.campo("NFE_DADOS_ID").toInt(), vendas[10].id);
  // The context would otherwise keep pointing to a local object that ends with this test.
  ctx->previewRelatorio = nullptr;
}
