// Offscreen checks of the label window and the cheque dialog: the grid's keys, the mode choice's
// filter entries, and "ok" with a quantity that is not a whole number.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "app/labels/frm_cad_cheque_view.h"
#include "app/labels/frm_etiqueta_view.h"
#include "app/labels/labels_windows.h"
#include "app/janelas.h"
#include "app/window_factory.h"
#include "tests/app/labels/labels_fixture.h"
#include "tests/support/message_boxes.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/window_harness.h"
#include "tests/support/waits.h"

namespace {

// Shows the window and waits until it is active, because the key presses that follow depend on
// keyboard focus. The fatal check returns from this helper only: when activation times out the
// test is marked failed, but its body carries on.
void mostrar(QWidget& w) {
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testsupport::kWaitMs));
}

QStringList entradas(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

class JanelaEtiquetas : public LabelsFixture {
 protected:
  // Built over the inherited janelas, which already exists because the base fixture is constructed
  // first.
  QtUi qtui{janelas};
};

TEST_F(JanelaEtiquetas, TheGridRefusesALetterAndTakesADigitIntoQtd) {
  item(30, produto("Tesoura", "60", 12), 2);
  FrmEtiqueta c(*ctx, qtui, RecursosEtiqueta{chamadas, envio, fontes, impressoras});
  FrmEtiquetaView v(c, qtui, nullptr);
  mostrar(v);
  ASSERT_EQ(c.linhas(), 1u);
  auto* grade = v.findChild<QTableView*>("DBGrid1");
  ASSERT_NE(grade, nullptr);
  grade->setFocus();
  // Column 3 holds the count, and its cell editor is the line edit named edtQtd.
  grade->setCurrentIndex(grade->model()->index(0, 3));
  QTest::keyClick(grade, Qt::Key_A);
  // A refused key must not even open the editor, so the lookup finds nothing and the count stays
  // 2.
  EXPECT_EQ(grade->findChild<QLineEdit*>("edtQtd"), nullptr);
  EXPECT_EQ(c.linha(0).quantidade, 2);

  // The digit that opens the editor also becomes its first character, replacing the cell's 2: the
  // text is "7", not "27".
  QTest::keyClick(grade, Qt::Key_7);
  auto* editor = grade->findChild<QLineEdit*>("edtQtd");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "7");
  // The editor drops the x and appends the 5, so "7" becomes "75".
  QTest::keyClicks(editor, "x5");
  EXPECT_EQ(editor->text(), "75");
  QTest::keyClick(editor, Qt::Key_Return);
  // The grid takes the typed count once the editor has closed.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return grade->findChild<QLineEdit*>("edtQtd") == nullptr; }, testsupport::kWaitMs));
  EXPECT_EQ(c.linha(0).quantidade, 75);

  // An editor left open as the window closes changes nothing of a list that is gone.
  QTest::keyClick(grade, Qt::Key_3);
  ASSERT_NE(grade->findChild<QLineEdit*>("edtQtd"), nullptr);
  v.close();
  // Runs the events queued by the closing inside the test, so a late commit from the open editor
  // would meet the emptied list here.
  QApplication::processEvents();
  EXPECT_EQ(c.linhas(), 0u);
}

// A count the grid cannot read is refused as it is committed: one message naming "QTD", the cell
// opened again on what was typed, and the row's count as it was.
TEST_F(JanelaEtiquetas, ACountThatIsNoNumberIsRefusedNamingQtdAndTheCellIsEditedAgain) {
  item(31, produto("Regua", "62", 4), 2);
  FrmEtiqueta c(*ctx, qtui, RecursosEtiqueta{chamadas, envio, fontes, impressoras});
  FrmEtiquetaView v(c, qtui, nullptr);
  mostrar(v);
  ASSERT_EQ(c.linhas(), 1u);
  auto* grade = v.findChild<QTableView*>("DBGrid1");
  ASSERT_NE(grade, nullptr);
  // Reused by all four cases, so it relies on the model keeping its rows and columns in place.
  const QModelIndex qtd = grade->model()->index(0, 3);
  // Looked up afresh at each use: a commit closes the editor and a refusal opens one again, so a
  // stored pointer could dangle.
  const auto editor = [&] { return qobject_cast<QLineEdit*>(grade->indexWidget(qtd)); };
  // The order matters, as each case starts from the state the previous one left. Both refusals
  // keep the initial 2, then 0 is taken as a valid count, and finally 12.
  const struct {
    const char* digitado;  // after the cell's text is erased
    std::string mensagem;  // empty: taken
    double quantidade;
  } casos[] = {
      {"", "QTD: valor inválido: ''", 2},
      {"99999999999999999999", "QTD: valor inválido: '99999999999999999999'", 2},
      {"0", "", 0},
      {"12", "", 12},
  };
  testsupport::MessageBoxes caixas;
  for (const auto& k : casos) {
    SCOPED_TRACE(k.digitado);
    caixas.texts.clear();
    mostrar(v);  // active again, as once the message box it showed is closed
    // After a refusal the cell is already being edited, so F2 is pressed only for the first case
    // and for "12", which follows an accepted count.
    if (!editor()) {
      grade->setFocus();
      grade->setCurrentIndex(qtd);
      QTest::keyClick(grade, Qt::Key_F2);
    }
    ASSERT_NE(editor(), nullptr);
    // Without erasing first, the typed digits would be added to the text left in the cell.
    editor()->selectAll();
    QTest::keyClick(editor(), Qt::Key_Backspace);
    testsupport::typeKeys(QString(k.digitado) + "\n");
    if (k.mensagem.empty()) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return editor() == nullptr; }, testsupport::kWaitMs));
      EXPECT_TRUE(caixas.texts.empty());
    } else {
      // Both conditions are awaited together, since the message alone does not prove that the cell
      // was opened again. The check is fatal because the next lines dereference the editor.
      ASSERT_TRUE(
          QTest::qWaitFor([&] { return !caixas.texts.empty() && editor() != nullptr; }, testsupport::kWaitMs));
      EXPECT_EQ(caixas.texts, std::vector<std::string>{k.mensagem});
      EXPECT_EQ(editor()->text(), k.digitado);
      EXPECT_EQ(v.focusWidget(), editor());
    }
    EXPECT_EQ(c.linha(0).quantidade, k.quantidade);
  }
}

TEST_F(JanelaEtiquetas, TheModeChoiceSwitchesTheFilterEntriesAndEnterInTheTextBoxSearches) {
  produto("Cola", "61", 3, 5);
  FrmEtiqueta c(*ctx, qtui, RecursosEtiqueta{chamadas, envio, fontes, impressoras});
  FrmEtiquetaView v(c, qtui, nullptr);
  mostrar(v);
  auto* filtro = v.findChild<QComboBox*>("ComboBox1");
  // This local hides the fixture's method of the same name, which is why the later call is
  // qualified with LabelsFixture.
  auto* produto = v.findChild<QRadioButton*>("rbProduto");
  auto* pedido = v.findChild<QRadioButton*>("rbPedido");
  ASSERT_TRUE(filtro && produto && pedido);
  EXPECT_TRUE(pedido->isChecked());
  EXPECT_EQ(entradas(filtro), QStringList{"Num. Pedido"});
  QTest::mouseClick(produto, Qt::LeftButton);
  EXPECT_EQ(entradas(filtro), (QStringList{"Descrição", "Código"}));
  EXPECT_EQ(c.linhas(), 1u);
  EXPECT_EQ(v.findChild<QTableView*>("DBGrid1")->model()->rowCount(), 1);
  // Enter in the text box searches.
  LabelsFixture::produto("Grampo", "62", 1, 2);
  // Clicking a radio button that is already checked changes nothing, so the test leaves product
  // mode and returns to it to have the list loaded with the new product.
  QTest::mouseClick(pedido, Qt::LeftButton);
  QTest::mouseClick(produto, Qt::LeftButton);
  EXPECT_EQ(c.linhas(), 2u);
  auto* texto = v.findChild<QLineEdit*>("Edit1");
  texto->setFocus();
  // Lower-case "gra" must find "Grampo" and leave out "Cola", taking the list from two rows to
  // one.
  QTest::keyClicks(texto, "gra");
  QTest::keyClick(texto, Qt::Key_Return);
  ASSERT_EQ(c.linhas(), 1u);
  EXPECT_EQ(c.linha(0).DESCRICAO, "Grampo");
  EXPECT_TRUE(v.isVisible());
  QTest::mouseClick(pedido, Qt::LeftButton);
  EXPECT_EQ(entradas(filtro), QStringList{"Num. Pedido"});
  EXPECT_EQ(c.modo, FrmEtiqueta::Modo::Pedido);
  v.close();
}

TEST_F(JanelaEtiquetas, OkWithAQuantityThatIsNotAWholeNumberShowsItsMessage) {
  FrmCadCheque c(*ctx, qtui, fontes, nullptr);
  c.FormCreate();
  FrmCadChequeView v(c, qtui, nullptr);
  mostrar(v);
  auto* quantidade = v.findChild<QLineEdit*>("edtQuantidade");
  auto* ok = v.findChild<QPushButton*>("Button1");
  ASSERT_TRUE(quantidade && ok);
  QTest::keyClicks(quantidade, "2,5");
  std::vector<std::string> mensagens;
  QTimer fechar;
  // The click on ok does not return while the message box is open, so the box has to be read and
  // dismissed from a timer running in its event loop. The timer must therefore start before the
  // click.
  QObject::connect(&fechar, &QTimer::timeout, [&] {
    if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); m && m->isVisible()) {
      mensagens.push_back(m->text().toStdString());
      m->done(0);
    }
  });
  fechar.start(20);
  QTest::mouseClick(ok, Qt::LeftButton);
  fechar.stop();
  EXPECT_EQ(mensagens, std::vector<std::string>{"Quant.: valor inválido: '2,5'"});
  // The refusal must leave no cheque row behind and keep the dialog open for a correction.
  EXPECT_TRUE(c.RxMemoryData1.empty());
  EXPECT_TRUE(v.isVisible());
  v.close();
}

TEST_F(JanelaEtiquetas, BothWindowsOpenThroughTheWindowFactoryAndCloseWithCancel) {
  registrarJanelasEtiquetas(janelas, *ctx);
  std::vector<std::string> titulos;
  QTimer fechar;
  // Opening a window here blocks until it closes, so the timer records its caption and closes it
  // from within. A window lacking the caption label would still be closed, but the final
  // comparison would then fail.
  QObject::connect(&fechar, &QTimer::timeout, [&] {
    if (QWidget* w = QApplication::activeModalWidget(); w && w->isVisible()) {
      if (auto* t = w->findChild<QLabel*>("lblCaptionForm")) titulos.push_back(t->text().toStdString());
      w->close();
    }
  });
  fechar.start(20);
  for (const char* nome : {janela::FrmEtiqueta, janela::FrmCadCheque}) {
    SCOPED_TRACE(nome);
    EXPECT_FALSE(janelas.abrir(nome, nullptr, {}).accepted);
  }
  // Captions are compared in opening order, and the spaces around "Cheque" are part of the
  // expected text.
  EXPECT_EQ(titulos, (std::vector<std::string>{"Etiquetas", " Cheque   "}));
}

}  // namespace
