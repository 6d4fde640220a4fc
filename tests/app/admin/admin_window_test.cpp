// Offscreen checks of the windows' keys and wiring: the new user's level list, Enter
// in the free query's memo, Enter in the payment dialog's amount and type list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QContextMenuEvent>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QHeaderView>
#include <QToolButton>

#include <QCheckBox>
#include <QAbstractItemView>

#include <memory>

#include "app/admin/frm_cad_emitente_view.h"
#include "app/admin/frm_cad_forma_pagamento_view.h"
#include "app/admin/frm_cad_usuario_view.h"
#include "app/admin/frm_config_parametros_view.h"
#include "app/admin/frm_consulta_view.h"
#include "app/admin/frm_vis_comanda_view.h"
#include "app/admin/frm_vis_usuario_view.h"
#include "app/admin/admin_windows.h"
#include "app/consulta_grade.h"
#include "app/grade_view.h"
#include "app/janelas.h"
#include "app/window_factory.h"
#include "tests/app/admin/admin_fixture.h"
#include "tests/support/popup_item.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/waits.h"
#include "tests/support/window_harness.h"

namespace {

// Shows the window and waits until it is active, since focus and key handling depend on that. It
// returns nothing because ASSERT_TRUE needs a void function.
void mostrar(QWidget& w) {
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testsupport::kWaitMs));
}

}  // namespace

class AdminWindowTest : public AdminFixture {
 protected:
  // The dialogs of these tests run against the real Qt interface, not the scripted operator `op`.
  QtUi qtui{janelas};
};

// "Nivel" is chosen from its list, each item storing its number; the number stored shows its item.
TEST_F(AdminWindowTest, TheNewUsersNivelIsAListStoringTheNumber) {
  // The controller is declared before its view, so at the end of the scope the view is destroyed
  // first, while the controller it was given still exists.
  FrmCadUsuario c(*ctx, qtui);
  c.FormCreate();
  FrmCadUsuarioView v(c, qtui, nullptr);
  mostrar(v);
  auto* nivel = v.findChild<QComboBox*>("PERMISSAO");
  ASSERT_NE(nivel, nullptr);
  QStringList itens;
  for (int i = 0; i < nivel->count(); ++i) itens << nivel->itemText(i);
  EXPECT_EQ(itens, (QStringList{"1 - Total", "2 - Parcial", "3 - PDV"}));
  EXPECT_FALSE(nivel->isEditable());
  // The rows are taken out of order so that every step changes the selection, and the number
  // differs from the row: row 2 stores "3".
  const std::pair<int, const char*> escolhas[] = {{2, "3"}, {0, "1"}, {1, "2"}};
  for (const auto& [linha, numero] : escolhas) {
    nivel->setCurrentIndex(linha);
    // Qt sends activated only for a choice the user makes, not for setCurrentIndex, so the test
    // sends it itself.
    emit nivel->activated(linha);
    EXPECT_EQ(c.PERMISSAO, numero);
  }
  // Now the other way round: the controller's value changes and changed() has to bring the box
  // along. The loop left it on "2 - Parcial", so the new text can only come from this refresh.
  c.PERMISSAO = "3";
  c.changed();
  EXPECT_EQ(nivel->currentText(), "3 - PDV");
  v.close();
}

// A user "Novo" makes starts ticked "Ativo", and the "Nivel" list opens under its box.
TEST_F(AdminWindowTest, ANewUserStartsAtivoAndTheNivelListOpensUnderItsBox) {
  EditDataset& q = ctx->dmUsuario->qryEditUsuario;
  // The filter on id 0 is there for the table's columns; the record the dialog works on is the one
  // insert() adds. This has to stand before FormCreate, after which ATIVO is already expected to
  // be set.
  q.sql = "select * from usuario where USUARIO_ID = 0";
  q.open();
  q.insert();
  FrmCadUsuario c(*ctx, qtui);
  c.FormCreate();
  EXPECT_TRUE(c.ATIVO);
  FrmCadUsuarioView v(c, qtui, nullptr);
  mostrar(v);
  auto* ativo = v.findChild<QCheckBox*>("ATIVO");
  ASSERT_NE(ativo, nullptr);
  EXPECT_TRUE(ativo->isChecked());
  auto* nivel = v.findChild<QComboBox*>("PERMISSAO");
  ASSERT_NE(nivel, nullptr);
  nivel->showPopup();
  // The open list sits in a top-level window of its own, so its place is read from that window, in
  // screen coordinates.
  QWidget* lista = nivel->view()->window();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lista->isVisible(); }, testsupport::kWaitMs));
  QApplication::processEvents();
  const QPoint caixa = nivel->mapToGlobal(QPoint(0, nivel->height()));
  EXPECT_EQ(lista->pos().x(), caixa.x());
  // The list may also open above the box when there is no room below. bottom() is the last row
  // inside the list, hence the + 1: a list 60 high at y 40 has its bottom at 99 and touches a box
  // whose top is at 100.
  EXPECT_TRUE(lista->pos().y() == caixa.y() || lista->geometry().bottom() + 1 == nivel->mapToGlobal(QPoint(0, 0)).y())
      << lista->pos().y() << " box " << caixa.y();
  nivel->hidePopup();
  // The dataset belongs to the fixture's data module and not to this dialog, so the pending insert
  // is given up here.
  q.cancel();
  v.close();
}

// The parameters dialog has "Salvar" and "Cancelar"; Escape with nothing changed closes it without
// a question, and "Salvar" stores what was typed.
TEST_F(AdminWindowTest, TheParametersDialogHasSalvarAndCancelarAndEscapeClosesIt) {
  {
    FrmConfigParametros c(*ctx, qtui);
    FrmConfigParametrosView v(c, qtui, nullptr);
    mostrar(v);
    QStringList botoes;
    for (auto* b : v.findChildren<QPushButton*>()) botoes << b->text();
    // "esta estação" beside "Backup de saída: estação <nome>" names this station for the exit backup.
    EXPECT_EQ(botoes, (QStringList{"esta estação", "Salvar", "Cancelar"}));
    auto* rotulo = v.findChild<QLabel*>("lblBackupSaida");
    ASSERT_NE(rotulo, nullptr);
    // Only the fixed start is compared, because the station's name after it depends on where the
    // test runs.
    EXPECT_TRUE(rotulo->text().startsWith(QString::fromUtf8("Backup de saída: estação ")));
    const auto fim = testsupport::pressEscape(&v);
    EXPECT_TRUE(fim.hidden);
    EXPECT_EQ(fim.result, QDialog::Rejected);
  }
  // A second dialog with a fresh controller, since the first one was closed by Escape and ended
  // with its block.
  FrmConfigParametros c(*ctx, qtui);
  FrmConfigParametrosView v(c, qtui, nullptr);
  mostrar(v);
  auto* impressora = v.findChild<QLineEdit*>("impressora");
  ASSERT_NE(impressora, nullptr);
  impressora->setFocus();
  // With the old text selected, the typing replaces it instead of adding to it.
  impressora->selectAll();
  QTest::keyClicks(impressora, "Balcao");
  QTest::mouseClick(v.findChild<QPushButton*>("BtnGravar"), Qt::LeftButton);
  EXPECT_FALSE(v.isVisible());
  EXPECT_EQ(scalar("select impressora from parametros"), "Balcao");
  // The row outlives the dialog, so the printer name is emptied again for whatever reads the
  // parameters next.
  db->executarSql("update parametros set impressora = ''");
}

// Enter has two effects in this memo: the query runs and the line break still goes into the text.
// The test checks both, and that the window stays open.
TEST_F(AdminWindowTest, EnterInTheFreeQuerysMemoRunsItAndStaysALineBreak) {
  // As the program runs it: after the login, as the level-1 user's own account.
  ASSERT_EQ(db->entrar("admin", "admin").situacao, DmDb::Entrada::Aceito);
  FrmConsulta c(*ctx, qtui);
  FrmConsultaView v(c, qtui, nullptr);
  mostrar(v);
  auto* memo = v.findChild<QPlainTextEdit*>("Memo1");
  ASSERT_NE(memo, nullptr);
  memo->setFocus();
  QTest::keyClicks(memo, "select DESCRICAO from tipopag where TIPOPAG_ID = 17");
  QTest::keyClick(memo, Qt::Key_Return);
  EXPECT_EQ(memo->toPlainText(), "select DESCRICAO from tipopag where TIPOPAG_ID = 17\n");
  // One row has to be there before the grid's first cell is read below.
  ASSERT_EQ(c.minhaqry.rowCount(), 1);
  auto* grade = v.findChild<QTableView*>("DBGrid1");
  EXPECT_EQ(grade->model()->index(0, 0).data().toString(), "Pagamento Instantâneo (PIX)");
  EXPECT_TRUE(v.isVisible());
  v.close();
}

// The issuer editor's approximate tax rates: the boxes show the stored rates in pt-BR under their
// captions, and what is typed into them is stored at "Salvar".
TEST_F(AdminWindowTest, TheIssuersRateBoxesShowTheStoredRatesAndSalvarStoresWhatIsTyped) {
  // Both rates are set to known values first, so the texts expected below do not depend on what
  // was stored before.
  db->executarSql("update emitente set TRIB_FED = 4.2, TRIB_EST = 0 where NFE_EMITENTE_ID = 1");
  FrmCadEmitente c(*ctx, qtui);
  c.FormCreate();
  // The view is held by a pointer so that it can be destroyed before FormDestroy runs on the
  // controller it shows.
  auto v = std::make_unique<FrmCadEmitenteView>(c, qtui, nullptr);
  mostrar(*v);
  auto* federal = v->findChild<QLineEdit*>("TRIB_FED");
  auto* estadual = v->findChild<QLineEdit*>("TRIB_EST");
  ASSERT_NE(federal, nullptr);
  ASSERT_NE(estadual, nullptr);
  EXPECT_EQ(federal->text(), "4,2");
  EXPECT_EQ(estadual->text(), "0");
  // The captions are looked up through the form layout, which ties each label to its box; finding
  // the label's text somewhere in the window would not prove that.
  auto* form = qobject_cast<QFormLayout*>(federal->parentWidget()->layout());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(qobject_cast<QLabel*>(form->labelForField(federal))->text(), "Tributos aprox. federais %");
  EXPECT_EQ(qobject_cast<QLabel*>(form->labelForField(estadual))->text(), "Tributos aprox. estaduais %");
  estadual->setFocus();
  estadual->selectAll();
  QTest::keyClicks(estadual, "18,5");
  QTest::mouseClick(v->findChild<QPushButton*>("BtnGravar"), Qt::LeftButton);
  EXPECT_FALSE(v->isVisible());
  v.reset();
  c.FormDestroy();
  // The untouched federal rate stays 4.2, while the typed "18,5" is stored as the number 18.5.
  EXPECT_EQ(scalar("select concat_ws('|', TRIB_FED, TRIB_EST) from emitente where NFE_EMITENTE_ID = 1"), "4.2|18.5");
  db->executarSql("update emitente set TRIB_FED = 0, TRIB_EST = 0 where NFE_EMITENTE_ID = 1");
}

// The whole path of a payment typed by hand: the notice set from outside is shown, a type is
// picked, the amount is typed, and Enter closes the dialog as its OK button would.
TEST_F(AdminWindowTest, EnterInThePaymentDialogsAmountClosesItWithOk) {
  FrmCadFormaPagamento c(*ctx, qtui);
  c.FormCreate();
  // The opener's fields are handed over after FormCreate and before the view is built, the order
  // the other payment dialog test keeps too.
  c.definirCampos({{"lblAvisaResto", " Falta :  30,00  Para o Total"}});
  FrmCadFormaPagamentoView v(c, qtui, nullptr);
  mostrar(v);
  EXPECT_EQ(v.findChild<QPushButton*>("BtnGravar")->text(), "OK");
  EXPECT_EQ(v.findChild<QPushButton*>("BtnCancelar")->text(), "Cancelar");
  EXPECT_EQ(v.findChild<QLabel*>("lblAvisaResto")->text(), " Falta :  30,00  Para o Total");
  auto* tipo = v.findChild<QComboBox*>("edtTipopag");
  int pix = tipo->findText("Pagamento Instantâneo (PIX)");
  // findText gives -1 when the type is not in the list, so a missing type ends the test here.
  ASSERT_GE(pix, 0);
  tipo->setFocus();
  tipo->setCurrentIndex(pix);
  emit tipo->activated(pix);
  auto* valor = v.findChild<QLineEdit*>("edtValor");
  valor->setFocus();
  QTest::keyClicks(valor, "30,00");
  QTest::keyClick(valor, Qt::Key_Return);
  EXPECT_FALSE(v.isVisible());
  EXPECT_EQ(v.result(), QDialog::Accepted);
  // The type comes back as its number, "17", not as the text shown in the list; the amount keeps
  // the form in which it was typed.
  EXPECT_EQ(c.resultado(), (WindowArgs{{"edtValor", "30,00"}, {"edtTipopag", "17"}}));
}

// Enter in the type list presses OK too, after the type was chosen with the keyboard.
TEST_F(AdminWindowTest, EnterInThePaymentDialogsTypeListClosesItWithOk) {
  FrmCadFormaPagamento c(*ctx, qtui);
  c.FormCreate();
  c.definirCampos({{"edtValor", "12,50"}});
  FrmCadFormaPagamentoView v(c, qtui, nullptr);
  mostrar(v);
  auto* tipo = v.findChild<QComboBox*>("edtTipopag");
  const int pix = tipo->findText("Pagamento Instantâneo (PIX)");
  // At least 1, because the test starts from the row above this one.
  ASSERT_GE(pix, 1);
  tipo->setFocus();
  tipo->setCurrentIndex(pix - 1);
  // The arrow moves from the row above onto the wanted type. A key press is a user's choice, so Qt
  // sends activated by itself and the test does not have to.
  QTest::keyClick(tipo, Qt::Key_Down);
  QTest::keyClick(tipo, Qt::Key_Return);
  EXPECT_FALSE(v.isVisible());
  EXPECT_EQ(v.result(), QDialog::Accepted);
  EXPECT_EQ(c.resultado(), (WindowArgs{{"edtValor", "12,50"}, {"edtTipopag", "17"}}));
}

// Checks the grid as the operator sees it: the visible columns in their order on screen, and the
// cell texts after formatting, so the stored 1234.5 reads "1.234,50" and '2026-01-12' reads
// "12/01/2026".
TEST_F(AdminWindowTest, TheOpenTabsGridShowsItsColumnsWithDatesAndAmountsInPtBr) {
  // The table is emptied first, so the inserted tab is the one row the grid can show.
  testsupport::TestDatabase::truncate({"nota"});
  db->executarSql("insert into nota (NOTA_ID, CADASTRO_ID, VALOR, DATA, TIPONOTA, NUM_NOTA, ABERTO, PAGO) "
                  "values (2, 1, 1234.5, '2026-01-12', -1, '2', 'S', 'N')");
  FrmVisComanda c(*ctx, qtui);
  c.FormCreate();
  FrmVisComandaView v(c, qtui, nullptr);
  mostrar(v);
  auto* grade = v.findChild<QTableView*>("RxDBGrid1");
  ASSERT_EQ(c.DtsModelo.rowCount(), 1);
  QStringList titulos, textos;
  auto* cab = grade->horizontalHeader();
  for (int visual = 0; visual < cab->count(); ++visual) {
    // The header can show columns in another order than the model holds them, so each place on
    // screen is translated into the model's column.
    int coluna = cab->logicalIndex(visual);
    if (grade->isColumnHidden(coluna)) continue;
    titulos << c.DtsModelo.headerData(coluna, Qt::Horizontal).toString();
    auto* d = dynamic_cast<GradeDelegate*>(grade->itemDelegate());
    ASSERT_NE(d, nullptr);
    // The text is asked of the delegate, which does the pt-BR formatting, and not of the model's
    // cell.
    textos << d->textoDaCelula(c.DtsModelo.index(0, coluna));
  }
  EXPECT_EQ(titulos, (QStringList{"DATA", "NUM_NOTA", "VALOR", "NOME"}));
  EXPECT_EQ(textos, (QStringList{"12/01/2026", "2", "1.234,50", "CONSUMIDOR FINAL"}));
  auto* pesquisar = v.findChild<QToolButton*>("BtnPesquisar");
  ASSERT_NE(pesquisar->menu(), nullptr);
  QStringList menu;
  for (QAction* a : pesquisar->menu()->actions()) menu << a->text();
  EXPECT_EQ(menu, (QStringList{"Abertas", "Concluidas", "Todas", "Dia", "Mes", "Ano"}));
  v.close();
}

// The factory is a new one, so a name is found in it only if registrarJanelasAdmin put it there.
// The name is added to the message to tell which window failed.
TEST_F(AdminWindowTest, EveryWindowOfTheseRecordsIsRegisteredInTheFactory) {
  WindowFactory f;
  registrarJanelasAdmin(f, *ctx);
  for (const char* nome : {"FrmVisUsuario", "FrmCadUsuario", "FrmCadUpdUsuario", "FrmVisTipoPag", "FrmCadTipopag",
                           "FrmCadFormaPagamento", "FrmCadEmitente", "FrmConfigParametros", "FrmMegaSena",
                           "FrmConsulta", "FrmVisComanda"})
    EXPECT_TRUE(f.registrada(nome)) << nome;
}

// Opens the payment dialog through the factory, as a caller in the program does. abrir returns
// only once the dialog has closed, so a timer plays the operator from inside the dialog's own
// event loop.
TEST_F(AdminWindowTest, ThePaymentDialogsOpenerSetsTheAmountAndReadsTheAmountAndTypeBack) {
  WindowFactory f;
  registrarJanelasAdmin(f, *ctx);
  // A copy of the label's text, because the dialog is no longer at hand when it is compared.
  std::string avisoMostrado;
  QTimer operador;
  QObject::connect(&operador, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* valor = w->findChild<QLineEdit*>("edtValor");
      // Other top-level widgets may exist, and the dialog may not be visible yet; the timer then
      // simply tries again at its next tick.
      if (!w->isVisible() || !valor) continue;
      // Stopped before the dialog is worked, so that a later tick cannot start the same steps a
      // second time.
      operador.stop();
      avisoMostrado = w->findChild<QLabel*>("lblAvisaResto")->text().toStdString();
      EXPECT_EQ(valor->text(), "25,90");
      auto* tipo = w->findChild<QComboBox*>("edtTipopag");
      int cheque = tipo->findText("Cheque");
      tipo->setCurrentIndex(cheque);
      emit tipo->activated(cheque);
      QApplication::setActiveWindow(w);
      valor->setFocus();
      // This is the keypad's Enter; the other payment tests press the main Return key.
      QTest::keyClick(valor, Qt::Key_Enter);
      return;
    }
  });
  // Started before abrir, which does not come back until the timer has worked the dialog.
  operador.start(10);
  WindowResult r = f.abrir(janela::FrmCadFormaPagamento, nullptr,
                           {{"edtValor", "25,90"}, {"lblAvisaResto", " Falta :  25,90  Para o Total"}});
  EXPECT_EQ(avisoMostrado, " Falta :  25,90  Para o Total");
  EXPECT_TRUE(r.accepted);
  // Only the amount and the type are read back; the notice was passed in but is not part of the
  // result.
  EXPECT_EQ(r.fields, (WindowArgs{{"edtValor", "25,90"}, {"edtTipopag", "2"}}));
}
