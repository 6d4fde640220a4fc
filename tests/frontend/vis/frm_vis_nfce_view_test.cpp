// Offscreen checks of the NFC-e list's window: its bar and the voiding dialog.

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/qt_ui.h"
#include "frontend/vis/frm_numeracao_livre_view.h"
#include "frontend/vis/frm_vis_nfce_inutilizar_view.h"
#include "frontend/vis/frm_vis_nfce_view.h"
#include "frontend/vis/vis_notas.h"
#include "tests/frontend/vis/vis_nfce_fixture.h"
#include "tests/support/waits.h"

namespace {

// Drives the NFC-e list window, the voiding dialog and the window of unused numbers through their
// real widgets, found by object name. The two dialogs' tests fill a controller with FormCreate and
// then preencher, build its view over it, type and click in the view, and read the outcome back
// from the controller and from the messages gathered in ui. The inherited fixture supplies the
// shared state: ctx, ui, janelas, db, dmNFE and lista(). The class adds nothing to it but the
// suite name. One plain test, outside the fixture, checks the text made from an authority's reply
// without opening a window.
class FrmVisNfceViewTest : public visnfce::VisNfceFixture {};

TEST_F(FrmVisNfceViewTest, TheBarCarriesTheListsCaptions) {
  auto& c = lista();
  QtUi qt(janelas);
  FrmVisNFCeView v(c, qt, nullptr);
  // The first string is the object name used for the lookup, the second the exact caption. The
  // ampersand is part of the text Qt returns and marks the Alt shortcut, so "&Novo" answers to
  // Alt+N and a caption without it would fail here.
  const std::pair<const char*, const char*> botoes[] = {
      {"BtnNovo", "&Novo"},         {"BtnAlterar", "&Alterar"}, {"BtnExcluir", "&Excluir"},
      {"BtnPesquisar", "&Pesquisar"}, {"btnConfig", "Ajustes"},   {"btnImprimir", "Imprimir"},
      {"btnZipadd", "zip"},         {"btnContabil", "Contábil"}, {"btnRelatorio", "Relatórios"},
  };
  for (const auto& [nome, texto] : botoes) {
    auto* b = v.findChild<QToolButton*>(nome);
    ASSERT_NE(b, nullptr) << nome;
    EXPECT_EQ(b->text().toStdString(), texto);
  }
  auto* pequeno = v.findChild<QToolButton*>("SpeedButton2");
  ASSERT_NE(pequeno, nullptr);
  EXPECT_EQ(pequeno->size(), QSize(23, 22));
}

TEST_F(FrmVisNfceViewTest, TheVoidingDialogShowsTheProposalsKeepsWhatIsTypedAndStaysOpenOnARefusal) {
  QtUi qt(janelas);
  FrmInutilizarNFCe c(*ctx, ui);
  c.FormCreate();
  // The values go in before the view is built, so the checks below on 1, 160 and 160 show that the
  // view takes over what the controller already holds.
  c.preencher({{"edtSerie", "1"}, {"edtNumeroInicial", "160"}, {"edtNumeroFinal", "160"}, {"edtJustificativa", ""}});
  FrmInutilizarNFCeView v(c, qt, nullptr);
  v.show();
  auto* serie = v.findChild<QLineEdit*>("edtSerie");
  auto* de = v.findChild<QLineEdit*>("edtNumeroInicial");
  auto* ate = v.findChild<QLineEdit*>("edtNumeroFinal");
  auto* just = v.findChild<QPlainTextEdit*>("edtJustificativa");
  auto* salvar = v.findChild<QPushButton*>("BtnGravar");
  ASSERT_TRUE(serie && de && ate && just && salvar);
  EXPECT_EQ(serie->text(), "1");
  EXPECT_EQ(de->text(), "160");
  EXPECT_EQ(ate->text(), "160");
  EXPECT_TRUE(just->toPlainText().isEmpty());
  // Typed: the last number and a justification too short, then "Salvar": refused, still open.
  ate->selectAll();
  // The old number is selected, so the keys replace it; otherwise the typed digits would join the
  // 160 already there.
  QTest::keyClicks(ate, "165");
  just->setFocus();
  // Seven characters, under the minimum of 15. The later " pelo caixa" adds 11 to reach 18, which
  // passes, and it also shows that the refusal left the text and its cursor where they were.
  QTest::keyClicks(just, "Pulados");
  salvar->click();
  // Comparing the whole list also proves that one click gives exactly one message.
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"A justificativa deve ter de 15 a 255 caracteres (digitados: 7)."});
  EXPECT_TRUE(v.isVisible());
  QTest::keyClicks(just, " pelo caixa");
  salvar->click();
  EXPECT_FALSE(v.isVisible());
  // The result holds the typed 165 and the completed justification, next to the untouched series
  // and first number.
  EXPECT_EQ(c.resultado(), (WindowArgs{{"edtSerie", "1"}, {"edtNumeroInicial", "160"}, {"edtNumeroFinal", "165"},
                                       {"edtJustificativa", "Pulados pelo caixa"}}));
}

// Every refusal of "Salvar", the boxes' own and the numbers a sale holds, keeps the dialog open
// with everything typed, the cursor in the box to correct.
TEST_F(FrmVisNfceViewTest, EachRefusalOfTheVoidingDialogKeepsWhatWasTypedAndFocusesTheBoxToCorrect) {
  // With 170 as the last number used, the range 165 to 175 is first wrong at 171, the number its
  // message names. This row and the sale at 160 are set once and serve all the cases.
  db->executarSql("update nfe_info set NUMERO = 170 where TIPOIMPRESSAO = 4");
  linha(1, 160, "S", "35260111222333000181650010000001601204816320");
  // At 27 characters this is within 15 to 255, so the cases using it can be refused only for their
  // range.
  const std::string justificativa = "Numeracao pulada pelo caixa";
  struct Caso {
    const char* nome;
    const char* serie;
    const char* de;
    const char* ate;
    std::string just;
    std::string mensagem;
    // Object name of the widget that must hold the focus after the refusal.
    const char* foco;
  } casos[] = {
      {"a number held by an authorised sale", "1", "158", "161", justificativa,
       "O número 160 da série 1 pertence a uma NFC-e autorizada ou pendente e não pode ser inutilizado.",
       "edtNumeroInicial"},
      {"a number the tills have not reached", "1", "165", "175", justificativa,
       "O número 171 da série 1 ainda não foi usado (a última NFC-e da série é a nº 170): só se inutiliza numeração "
       "pulada.",
       "edtNumeroInicial"},
      {"the range upside down", "1", "165", "162", justificativa, frontend::kMsgFinalMenor, "edtNumeroFinal"},
      {"a range too long", "1", "1", "10001", justificativa,
       "Inutilize no máximo 10.000 números de cada vez (a faixa tem 10.001).", "edtNumeroFinal"},
      {"a justification too short", "1", "165", "166", "Pulados",
       "A justificativa deve ter de 15 a 255 caracteres (digitados: 7).", "edtJustificativa"},
      {"a justification too long", "1", "165", "166", std::string(256, 'x'),
       "A justificativa deve ter de 15 a 255 caracteres (digitados: 256).", "edtJustificativa"},
  };
  // Each case gets a fresh controller and view, but ui is shared, so its record is cleared first.
  // The range 1 to 10001 counts both ends, 10001 - 1 + 1 = 10001, one over the limit. It also
  // covers the sale at 160 and passes 170, yet only the size message is expected, so that rule has
  // to win over the database ones.
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    ui.shown.clear();
    QtUi qt(janelas);
    FrmInutilizarNFCe c(*ctx, ui);
    c.FormCreate();
    c.preencher({{"edtSerie", "1"}, {"edtNumeroInicial", "160"}, {"edtNumeroFinal", "160"}, {"edtJustificativa", ""}});
    // This hook brings the database into the check of a range. The previous test leaves it unset
    // and has 160 to 165 accepted.
    c.conferirFaixa = [this](const frontend::FaixaInutilizacao& f) {
      return frontend::recusaDaFaixa(*db, *dmNFE, 1, 65, f);
    };
    FrmInutilizarNFCeView v(c, qt, nullptr);
    v.show();
    // QApplication::focusWidget() gives a widget only while a window of the application is active,
    // so the focus check at the end depends on this activation and on the wait after it.
    QApplication::setActiveWindow(&v);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v, testsupport::kWaitMs));
    auto* de = v.findChild<QLineEdit*>("edtNumeroInicial");
    auto* ate = v.findChild<QLineEdit*>("edtNumeroFinal");
    auto* just = v.findChild<QPlainTextEdit*>("edtJustificativa");
    auto* salvar = v.findChild<QPushButton*>("BtnGravar");
    ASSERT_TRUE(de && ate && just && salvar);
    for (auto [caixa, texto] : {std::pair{de, k.de}, std::pair{ate, k.ate}}) {
      caixa->setFocus();
      caixa->selectAll();
      QTest::keyClicks(caixa, texto);
    }
    just->setFocus();
    // The text is set whole instead of typed, replacing whatever was there, even for 256
    // characters. The focus is now in this box, so a case expecting a number box passes only if
    // the refusal moves it.
    just->setPlainText(QString::fromStdString(k.just));
    QTest::mouseClick(salvar, Qt::LeftButton);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{k.mensagem});
    EXPECT_TRUE(v.isVisible());
    EXPECT_EQ(de->text().toStdString(), k.de);
    EXPECT_EQ(ate->text().toStdString(), k.ate);
    EXPECT_EQ(just->toPlainText().toStdString(), k.just);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), k.foco);
    v.close();
  }
}

// "Numeração não utilizada": the ranges one a line, the first chosen; a click on another line and
// "Inutilizar" hand that line back; "Fechar" hands nothing.
TEST_F(FrmVisNfceViewTest, TheUnusedNumbersWindowHandsBackTheRangeClicked) {
  // One pass for each way out: true presses "Inutilizar", false "Fechar", both after the same
  // click on the second line.
  for (const bool inutilizar : {true, false}) {
    SCOPED_TRACE(inutilizar);
    QtUi qt(janelas);
    FrmNumeracaoLivre c(*ctx, ui);
    c.FormCreate();
    // The ranges arrive as one string, a line break between them, and must become two items. The
    // title ends up in lblCaptionForm.
    c.preencher({{"linhas", "Série 1: 161 a 163 (nota recusada nº 161)\nSérie 1: 170"},
                 {"titulo", "Numeração não utilizada de 01/01/2026 a 31/01/2026"}});
    FrmNumeracaoLivreView v(c, qt, nullptr);
    v.show();
    auto* lista = v.findChild<QListWidget*>("lstFaixas");
    auto* gravar = v.findChild<QPushButton*>("BtnGravar");
    auto* cancelar = v.findChild<QPushButton*>("BtnCancelar");
    ASSERT_TRUE(lista && gravar && cancelar);
    ASSERT_EQ(lista->count(), 2);
    EXPECT_EQ(lista->item(0)->text().toStdString(), "Série 1: 161 a 163 (nota recusada nº 161)");
    // Row 0 is chosen at the start, so the result "1" further down can only come from the click.
    EXPECT_EQ(lista->currentRow(), 0);
    EXPECT_EQ(gravar->text(), "Inutilizar");
    EXPECT_EQ(cancelar->text(), "Fechar");
    EXPECT_EQ(c.lblCaptionForm, "Numeração não utilizada de 01/01/2026 a 31/01/2026");
    // visualItemRect answers in viewport coordinates, which is why the click goes to the viewport
    // and not to the list itself.
    const QRect linha = lista->visualItemRect(lista->item(1));
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, linha.center());
    QTest::mouseClick(inutilizar ? gravar : cancelar, Qt::LeftButton);
    EXPECT_EQ(c.modalResult, inutilizar ? ModalResult::Ok : ModalResult::Cancel);
    if (inutilizar) {
      // The range is handed back as its row counted from zero, in text: "1" stands for "Série 1:
      // 170".
      EXPECT_EQ(c.resultado(), (WindowArgs{{"faixa", "1"}}));
    }
    EXPECT_TRUE(ui.messages().empty());
    v.close();
  }
}

}  // namespace

namespace {

// The authority's replies as the lower box reads them: the reply's own status, the document's when
// it differs, the protocol; white space and the SOAP envelope around them do not matter.
TEST(LinhaDaResposta, ReadsEachReplyAsOneLine) {
  struct Caso {
    const char* nome;
    const char* xml;
    const char* linha;
  };
  const Caso casos[] = {
      {"status of the service",
       "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><cStat>107</cStat>"
       "<xMotivo>Servico em Operacao</xMotivo></retConsStatServ>",
       "SEFAZ: 107 - Servico em Operacao"},
      {"a protocol query, the note authorised",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retConsSitNFe><cStat>100</cStat><xMotivo>Autorizado o uso da "
       "NF-e</xMotivo><protNFe><infProt Id=\"ID1\"><chNFe>3526</chNFe><nProt>135260000000017</nProt><cStat>100"
       "</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></retConsSitNFe>",
       "SEFAZ: 100 - Autorizado o uso da NF-e (protocolo 135260000000017)"},
      {"an event in a batch, in a SOAP envelope",
       "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><retEnvEvento>"
       "<cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo><retEvento><infEvento>\n  <cStat>135"
       "</cStat>\n  <xMotivo>Evento registrado e vinculado a NF-e</xMotivo><nProt>135260000000099</nProt>"
       "</infEvento></retEvento></retEnvEvento></soap:Body></soap:Envelope>",
       "SEFAZ: 128 - Lote de Evento Processado; 135 - Evento registrado e vinculado a NF-e (protocolo "
       "135260000000099)"},
      {"a refusal", "<retConsReciNFe><cStat>225</cStat><xMotivo>Rejeicao: Falha no Schema XML</xMotivo></retConsReciNFe>",
       "SEFAZ: 225 - Rejeicao: Falha no Schema XML"},
      {"no status", "<html><body>Service Unavailable</body></html>", "SEFAZ: resposta sem situação (cStat); veja o XML."},
      {"not XML", "Service Unavailable", "SEFAZ: resposta sem situação (cStat); veja o XML."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // In the protocol query both statuses are 100, so the line shows it once, with the protocol.
    // In the event 128 and 135 differ, so both appear, joined by a semicolon. Text without a
    // cStat, XML or not, gives the same fixed line instead of an error.
    EXPECT_EQ(frontend::vis::linhaDaResposta(c.xml), c.linha);
  }
}

// The lower box holds the reply in one line; "Ver XML" shows the whole reply the window received.
TEST_F(FrmVisNfceViewTest, TheLowerBoxShowsTheReplyInOneLineAndVerXmlItsWholeText) {
  auto& c = lista();
  QtUi qt(janelas);
  FrmVisNFCeView v(c, qt, nullptr);
  v.show();
  auto* linha = v.findChild<QLineEdit*>("WBResposta");
  auto* ver = v.findChild<QPushButton*>("btnVerXml");
  ASSERT_TRUE(linha && ver);
  EXPECT_EQ(ver->text(), "Ver XML");
  // There is no reply yet, so there is nothing to show.
  EXPECT_FALSE(ver->isEnabled());

  const std::string xml = "<retConsStatServ><cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo></retConsStatServ>";
  // A reply as the window keeps it (its text as written to temp.xml, and its line).
  c.respostaXml = frontend::vis::gravarResposta(xml);
  // The line is made from the text gravarResposta returned, not from the raw reply.
  c.resumoResposta = frontend::vis::linhaDaResposta(c.respostaXml);
  // The fields are assigned directly, so this call tells the view about them; processEvents then
  // lets any queued update run before the checks.
  c.changed();
  QApplication::processEvents();
  EXPECT_EQ(linha->text().toStdString(), "SEFAZ: 107 - Servico em Operacao");
  // A disabled button ignores clicks, and no dialog would open below.
  ASSERT_TRUE(ver->isEnabled());

  QString mostrado, titulo;
  // The click opens a modal dialog and returns only once it is closed, so the reading and closing
  // are queued beforehand and run inside the dialog's own event loop. The captured strings outlive
  // that loop. If no dialog is active, they stay empty and the checks fail.
  QTimer::singleShot(0, [&] {
    QWidget* d = QApplication::activeModalWidget();
    if (!d) return;
    titulo = d->windowTitle();
    if (auto* t = d->findChild<QPlainTextEdit*>("xmlResposta")) mostrado = t->toPlainText();
    d->close();
  });
  QTest::mouseClick(ver, Qt::LeftButton);
  EXPECT_EQ(titulo, "XML da resposta da SEFAZ");
  // The shown text is the reply with an XML declaration in front, put there by gravarResposta.
  EXPECT_EQ(mostrado.toStdString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + xml);
  v.close();
}

}  // namespace
