// Offscreen checks of the note window's wiring: which code box shows, Enter in the bar-code box,
// the grid popup's items, access rule and "Excluir", and the quote's saving buttons.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "app/notes/note_views.h"
#include "app/notes/notes_browse_views.h"
#include "app/notes/notes_windows.h"
#include "app/qt_ui.h"
#include "tests/app/notes/notes_fixture.h"
#include "tests/support/popup_item.h"
#include "tests/support/window_harness.h"
#include "tests/support/waits.h"

namespace {

// ASSERT_TRUE leaves the calling function with a plain return, so it needs a void helper like this
// one. A failed wait ends mostrar alone: the test that called it goes on and fails at its own
// checks.
void mostrar(QWidget& w) {
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testsupport::kWaitMs));
}

// The controllers built here speak through qtui, so they meet real Qt windows. NotesLookUpTest
// below swaps in the scripted operator instead.
class NotesWindowTest : public NotesFixture {
 protected:
  QtUi qtui{janelas};
  // FormCreate comes before prepararNotaSaida, the order the tests use wherever they build this
  // controller by hand. The args choose the kind of window: novo "1" starts a new note, while novo
  // "0" with an idNota opens a saved one.
  std::unique_ptr<FrmCadNotaSaida> controlador(const WindowArgs& args) {
    auto c = std::make_unique<FrmCadNotaSaida>(*ctx, qtui);
    c->FormCreate();
    prepararNotaSaida(*c, args);
    return c;
  }
  // Cancels the note, then hands the view an empty action. The tests call it last, while both
  // objects are alive; EnterInTheBarCodeBoxInsertsTheItem shows the effect, the note's temporary
  // rows going from 1 to 0.
  static void fechar(FrmCadNotaSaida& c, FrmCadNotaSaidaView& v) {
    c.cancelar();
    v.rodar([] {});
  }
};

// The two boxes exclude each other: with LeitorCB on, edtPesEan shows and edtCodigo is hidden, and
// the reverse with it off.
TEST_F(NotesWindowTest, LeitorCBShowsTheBarCodeBoxOrTheCodeBox) {
  for (bool leitor : {true, false}) {
    SCOPED_TRACE(leitor);
    // Set before the controller and the view exist, so both are built under the setting being
    // tested.
    db->LeitorCB = leitor;
    auto c = controlador({{"novo", "1"}, {"gera", "0"}, {"tiponota", "-1"}});
    // The view is built on *c and declared after it, so it is destroyed first at the end of each
    // pass.
    FrmCadNotaSaidaView v(*c, qtui, nullptr);
    mostrar(v);
    EXPECT_EQ(v.findChild<QLineEdit*>("edtPesEan")->isVisible(), leitor);
    EXPECT_EQ(v.findChild<QComboBox*>("edtCodigo")->isVisible(), !leitor);
    fechar(*c, v);
  }
}

TEST_F(NotesWindowTest, EnterInTheBarCodeBoxInsertsTheItem) {
  produto("PARAFUSO", "7890000000011", 10, 4);
  auto c = controlador({{"novo", "1"}, {"gera", "0"}, {"tiponota", "-1"}});
  FrmCadNotaSaidaView v(*c, qtui, nullptr);
  mostrar(v);
  auto* ean = v.findChild<QLineEdit*>("edtPesEan");
  ean->setFocus();
  QTest::keyClicks(ean, "7890000000011");
  QTest::keyClick(ean, Qt::Key_Return);
  ASSERT_EQ(c->itens().size(), 1u);
  EXPECT_EQ(c->itens()[0].PRODUTO, "PARAFUSO");
  // The box is emptied by the insertion, ready for the next code.
  EXPECT_EQ(ean->text(), "");
  EXPECT_EQ(v.findChild<QLineEdit*>("edtTotalNota")->text(), "10,00");
  // The key is read while the note is still open, because the same temporary rows are counted
  // again after the cancel.
  const std::string chave = std::to_string(c->chaveItens());
  EXPECT_EQ(venda_temp(chave), "1");
  fechar(*c, v);
  EXPECT_EQ(venda_temp(chave), "0");
}

// An opened sale is shown as it was saved: its product, customer, amount and payment boxes and its
// "Inserir", "Produto" and "+" buttons are disabled, and a scan typed at it adds nothing.
TEST_F(NotesWindowTest, AnOpenedSaleCannotBeTypedIntoOrAddedTo) {
  produto("PARAFUSO", "7890000000011", 10, 4);
  std::string numero;
  {
    // The sale is made and saved in its own block, so its controller is gone before the window
    // opens the saved note. Its number is copied out to survive the block.
    auto venda = janela(-1);
    item(*venda, "7890000000011");
    // The answer is queued before the save, which asks its question while it runs.
    ui.confirms.push_back(false);
    venda->gravarEFechar();
    numero = venda->qryEditNota.NUM_NOTA;
    ASSERT_FALSE(numero.empty());
  }
  auto c = controlador({{"novo", "0"}, {"gera", "0"}, {"tiponota", "-1"}, {"idNota", numero}});
  FrmCadNotaSaidaView v(*c, qtui, nullptr);
  mostrar(v);
  ASSERT_EQ(c->itens().size(), 1u);
  // These widgets must be disabled, not merely ignored. Memo1 is checked apart because it is
  // read-only.
  for (const char* nome : {"btnInserirProd", "btnPesProduto", "btnAddFornecedor", "edtPesEan", "edtqtd",
                           "edtvalorunit", "DBLookupComboBox1", "edtProduto", "edtTipoPag"}) {
    SCOPED_TRACE(nome);
    auto* w = v.findChild<QWidget*>(nome);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isEnabled());
  }
  EXPECT_TRUE(v.findChild<QPlainTextEdit*>("Memo1")->isReadOnly());
  // Keys and click are sent straight to the widgets, whatever has the focus. The item count
  // staying at 1 shows that neither way in adds a line.
  QTest::keyClicks(v.findChild<QLineEdit*>("edtPesEan"), "7890000000011");
  QTest::keyClick(v.findChild<QLineEdit*>("edtPesEan"), Qt::Key_Return);
  QTest::mouseClick(v.findChild<QPushButton*>("btnInserirProd"), Qt::LeftButton);
  EXPECT_EQ(c->itens().size(), 1u);
  // The grid's popup shows its items, none of which can be chosen: "Excluir" clicked removes nothing.
  auto* grade = v.findChild<QTableWidget*>("wwDBGrid1");
  const auto escolha = testsupport::chooseInPopup(testsupport::rightClickOn(grade, 0), "Excluir");
  EXPECT_EQ(escolha.items, (QStringList{"Alterar", "Excluir"}));
  EXPECT_TRUE(escolha.enabledItems.isEmpty());
  EXPECT_EQ(c->itens().size(), 1u);
  fechar(*c, v);
}

// The window as the operator meets it, its controller answering through the scripted operator
// (messages read back) and the window's keys going the window system's way.
class NotesLookUpTest : public NotesWindowTest {
 protected:
  // The base SetUp runs first, since the products go into the database it prepares.
  void SetUp() override {
    NotesWindowTest::SetUp();
    // The first key of each text below opens a list whose first row is another product.
    produto("ABACATE", "7890000000011", 9, 5);
    arroz = produto("ARROZ", "7891000100028", 18.9, 12);
    // This name begins with the whole of "ARROZ", so a look-up by prefix alone could pick the
    // wrong one of the two.
    produto("ARROZ INTEGRAL", "7891000100035", 21, 15);
  }
  // The settings are written before the controller is created. It gets ui in place of qtui, so its
  // messages land in ui.messages(), while the views in these tests still take qtui.
  std::unique_ptr<FrmCadNotaSaida> abrir(bool leitor, bool insereQuantidade = false) {
    db->LeitorCB = leitor;
    db->insereQuantidade = insereQuantidade;
    auto c = std::make_unique<FrmCadNotaSaida>(*ctx, ui);
    c->FormCreate();
    prepararNotaSaida(*c, {{"novo", "1"}, {"gera", "0"}, {"tiponota", "-1"}});
    return c;
  }
  // Names in the order of the item list, so one comparison checks the count, the order and the
  // products together.
  static std::vector<std::string> produtos(const FrmCadNotaSaida& c) {
    std::vector<std::string> out;
    for (const auto& i : c.itens()) out.push_back(i.PRODUTO);
    return out;
  }
  long long arroz = 0;
};

// Four boxes and settings, each typed at both intervals, give eight runs. The interval 0 stands
// for keys arriving in a burst, 10 for keys spaced apart. Every run opens a new note, so exactly
// one item is expected.
TEST_F(NotesLookUpTest, EveryKeyTypedOrScannedStaysInTheBoxAndEnterAddsTheProductTheTextNames) {
  const struct {
    const char* caixa;
    bool leitor;
    const char* digitado;
  } casos[] = {
      {"edtProduto", false, "ARROZ"},
      {"edtProduto", true, "ARROZ"},
      {"edtCodigo", false, "7891000100028"},
      {"edtPesEan", true, "7891000100028"},
  };
  for (const auto& k : casos)
    for (int intervalo : {0, 10}) {
      SCOPED_TRACE(std::string(k.caixa) + " " + k.digitado + " " + std::to_string(intervalo) + " ms");
      auto c = abrir(k.leitor);
      FrmCadNotaSaidaView v(*c, qtui, nullptr);
      mostrar(v);
      // Looked up as QWidget because the cases mix combo boxes (edtProduto, edtCodigo) with a line
      // edit (edtPesEan).
      auto* caixa = v.findChild<QWidget*>(k.caixa);
      caixa->setFocus();
      // typeKeys takes no target, so the keys go where the focus is. If the opening list took the
      // focus, the text would lose keys or t.endedIn would be another widget.
      const testsupport::Typed t = testsupport::typeKeys(k.digitado, intervalo);
      EXPECT_EQ(t.text.toStdString(), k.digitado);
      EXPECT_EQ(t.endedIn, caixa);
      // Enter is sent apart from the text, so the box can be checked before the insertion changes
      // it.
      testsupport::typeKeys("\n");
      EXPECT_EQ(produtos(*c), std::vector<std::string>{"ARROZ"});
      EXPECT_TRUE(ui.messages().empty());
      // One unit of ARROZ at 18.9: price and total both read "18,90". The 9,00 of ABACATE or the
      // 21,00 of ARROZ INTEGRAL would show a wrong row taken.
      EXPECT_EQ(v.findChild<QLineEdit*>("edtvalorunit")->text(), "18,90");
      EXPECT_EQ(v.findChild<QLineEdit*>("edtTotalNota")->text(), "18,90");
      fechar(*c, v);
    }
}

TEST_F(NotesLookUpTest, ARowChosenInTheOpenListWithTheArrowsIsTheOneEnterAdds) {
  auto c = abrir(false);
  FrmCadNotaSaidaView v(*c, qtui, nullptr);
  mostrar(v);
  v.findChild<QWidget*>("edtProduto")->setFocus();
  testsupport::typeKeys("ARROZ");
  // The list is a popup window of its own, and the arrow keys are sent to it directly. The
  // assertion stops the test before a null widget is used.
  QWidget* lista = QApplication::activePopupWidget();
  ASSERT_NE(lista, nullptr);
  QTest::keyClick(lista, Qt::Key_Down);  // ARROZ
  QTest::keyClick(lista, Qt::Key_Down);  // ARROZ INTEGRAL
  // The box was typed as "ARROZ", yet the row reached with the arrows wins over the typed text.
  testsupport::typeKeys("\n");
  EXPECT_EQ(produtos(*c), std::vector<std::string>{"ARROZ INTEGRAL"});
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  fechar(*c, v);
}

TEST_F(NotesLookUpTest, EnterAddsNothingWithoutAProductTheBoxNamesNorAtPriceZero) {
  // A product that exists but costs 0, to tell "not found" apart from "found but without a value".
  produto("BRINDE", "7893000000017", 0, 0);
  auto c = abrir(false);
  FrmCadNotaSaidaView v(*c, qtui, nullptr);
  mostrar(v);
  // One item in, so that a fault repeating the last product shows.
  v.findChild<QWidget*>("edtProduto")->setFocus();
  testsupport::typeKeys("ARROZ\n");
  ASSERT_EQ(produtos(*c), std::vector<std::string>{"ARROZ"});
  // A partial text is refused even when it matches something: "ARR" begins two names, and
  // "789100010002" is ARROZ's code without its last digit. BRINDE is found by name and by code,
  // and is then refused for its price.
  const struct {
    const char* caixa;
    const char* digitado;
    const char* mensagem;
  } casos[] = {
      {"edtProduto", "", "Produto não Cadastrado"},
      {"edtProduto", "FEIJAO", "Produto não Cadastrado"},
      {"edtProduto", "ARR", "Produto não Cadastrado"},
      {"edtCodigo", "", "Produto não Cadastrado"},
      {"edtCodigo", "789100010002", "Produto não Cadastrado"},
      {"edtCodigo", "999", "Produto não Cadastrado"},
      {"edtProduto", "BRINDE", FrmCadNotaSaida::kMsgValorZero},
      {"edtCodigo", "7893000000017", FrmCadNotaSaida::kMsgValorZero},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(std::string(k.caixa) + " '" + k.digitado + "'");
    // Cleared for each case, so the comparison below demands exactly one message, and from this
    // case.
    ui.shown.clear();
    auto* caixa = v.findChild<QComboBox*>(k.caixa);
    caixa->setFocus();
    // The window is shared by the cases, so the box may still hold the previous text. For the
    // cases with an empty text this clearing leaves Enter as the only key that matters.
    QTest::keyClick(caixa, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(caixa, Qt::Key_Delete);
    testsupport::typeKeys(QString(k.digitado) + "\n");
    EXPECT_EQ(ui.messages(), std::vector<std::string>{k.mensagem});
    EXPECT_EQ(produtos(*c), std::vector<std::string>{"ARROZ"});
  }
  // The "Inserir" button once the box no longer names the refused product adds nothing either.
  auto* codigo = v.findChild<QComboBox*>("edtCodigo");
  codigo->setFocus();
  QTest::keyClick(codigo, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(codigo, Qt::Key_Delete);
  ui.shown.clear();
  QTest::mouseClick(v.findChild<QPushButton*>("btnInserirProd"), Qt::LeftButton);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Produto não Cadastrado"});
  EXPECT_EQ(produtos(*c), std::vector<std::string>{"ARROZ"});
  fechar(*c, v);
}

TEST_F(NotesLookUpTest, ScannerModeInsertsEachScanAtOnceAndKeepsTheKeysInTheBarCodeBox) {
  for (int intervalo : {0, 10}) {
    SCOPED_TRACE(intervalo);
    // "insereQuantidade" asks for the quantity first; a scanner cannot wait for it.
    auto c = abrir(true, true);
    FrmCadNotaSaidaView v(*c, qtui, nullptr);
    mostrar(v);
    auto* ean = v.findChild<QLineEdit*>("edtPesEan");
    // Nothing has set the focus here: in scanner mode the window must open with it already in the
    // bar-code box.
    ASSERT_EQ(QApplication::focusWidget(), ean);
    // Both scans go in one call, so the second code's keys follow the first Enter directly. A
    // message or a focus change after the first insertion would swallow them.
    const testsupport::Typed t = testsupport::typeKeys("7891000100028\n7891000100035\n", intervalo);
    EXPECT_EQ(produtos(*c), (std::vector<std::string>{"ARROZ", "ARROZ INTEGRAL"}));
    for (const auto& i : c->itens()) EXPECT_DOUBLE_EQ(i.QUANTIDADE, 1);
    EXPECT_EQ(t.endedIn, ean);
    EXPECT_EQ(ean->text(), "");
    EXPECT_EQ(v.findChild<QLineEdit*>("edtqtd")->text(), "1");
    // 18,90 + 21,00 = 39,90, one unit of each product.
    EXPECT_EQ(v.findChild<QLineEdit*>("edtTotalNota")->text(), "39,90");
    fechar(*c, v);
  }
}

// The two names share their first eight characters, "MARIA DA", so the box cannot settle on a
// person until the ninth key. The people are inserted once, and both intervals use them.
TEST_F(NotesLookUpTest, TheCustomerBoxKeepsEveryKeyAndEnterChoosesThePersonItNames) {
  db->session().exec("insert into cadastro (NOME, CPF_CNPJ, ATIVO) values ('MARIA DA SILVA', '', 'S'), "
                     "('MARIA DAS DORES', '', 'S')");
  const long long dores = std::stoll(scalar("select CADASTRO_ID from cadastro where NOME = 'MARIA DAS DORES'"));
  for (int intervalo : {0, 10}) {
    SCOPED_TRACE(intervalo);
    auto c = abrir(false);
    FrmCadNotaSaidaView v(*c, qtui, nullptr);
    mostrar(v);
    auto* cliente = v.findChild<QComboBox*>("DBLookupComboBox1");
    cliente->setFocus();
    // The box is emptied first, so that the text compared below is only what was typed.
    QTest::keyClick(cliente, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(cliente, Qt::Key_Delete);
    const testsupport::Typed t = testsupport::typeKeys("MARIA DAS DORES", intervalo);
    EXPECT_EQ(t.text, "MARIA DAS DORES");
    EXPECT_EQ(t.endedIn, cliente);
    testsupport::typeKeys("\n");
    EXPECT_EQ(c->qryEditNota.CADASTRO_ID, dores);
    fechar(*c, v);
  }
}

// A right-click on an item line opens the grid's popup; "Alterar" only for level 1, and "Excluir"
// clicked in it removes the line right-clicked.
TEST_F(NotesWindowTest, ARightClickOnAnItemOpensThePopupAndExcluirRemovesThatLine) {
  produto("PARAFUSO", "7890000000011", 10, 4);
  produto("PORCA", "7890000000028", 2, 4);
  for (const char* nivel : {"1", "2"}) {
    SCOPED_TRACE(nivel);
    // The level is set before the window is built, and each level gets a new note with the same
    // two lines.
    usuario.sPermiID = nivel;
    auto c = controlador({{"novo", "1"}, {"gera", "0"}, {"tiponota", "-1"}});
    FrmCadNotaSaidaView v(*c, qtui, nullptr);
    mostrar(v);
    auto* ean = v.findChild<QLineEdit*>("edtPesEan");
    ean->setFocus();
    testsupport::typeKeys("7890000000011\n7890000000028\n");
    ASSERT_EQ(c->itens().size(), 2u);
    auto* grade = v.findChild<QTableWidget*>("wwDBGrid1");
    ASSERT_NE(grade, nullptr);
    // This first right-click only reads the popup; the one further down chooses in it. Row 1 is
    // the second scan, PORCA, so PARAFUSO must be the line left.
    const auto visto = testsupport::rightClickRow(grade, 1);
    EXPECT_TRUE(visto.opened);
    EXPECT_EQ(visto.items, (QStringList{"Alterar", "Excluir"}));
    const QStringList habilitados =
        std::string(nivel) == "1" ? QStringList{"Alterar", "Excluir"} : QStringList{"Excluir"};
    EXPECT_EQ(visto.enabledItems, habilitados);
    const auto escolha = testsupport::chooseInPopup(testsupport::rightClickOn(grade, 1), "Excluir");
    EXPECT_TRUE(escolha.clicked);
    EXPECT_TRUE(escolha.menuGone);
    ASSERT_EQ(c->itens().size(), 1u);
    EXPECT_EQ(c->itens()[0].PRODUTO, "PARAFUSO");
    EXPECT_EQ(grade->rowCount(), 1);
    // No closed popup may stay behind as a child of the grid, where one more would gather with
    // each right-click.
    EXPECT_TRUE(grade->findChildren<QMenu*>().isEmpty());
    fechar(*c, v);
  }
}

// Visibility is read after mostrar, because isVisible is false for a button in a window not yet
// shown.
TEST_F(NotesWindowTest, GravarEContinuarIsHiddenForQuotesWhereverTheWindowOpens) {
  const struct {
    const char* caso;
    // The last case passes no tiponota and no visibility argument, and the button must still be
    // hidden: that way in counts as a quote.
    WindowArgs args;
    bool continuar;
  } casos[] = {
      {"main window, new sale", {{"novo", "1"}, {"gera", "0"}, {"tiponota", "-1"}}, true},
      {"main window, new quote",
       {{"novo", "1"}, {"tiponota", "0"}, {"gera", "0"}, {"RxSpeedButton1.Visible", "False"}},
       false},
      {"notes browse, Novo", {{"novo", "1"}}, false},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.caso);
    auto c = controlador(k.args);
    FrmCadNotaSaidaView v(*c, qtui, nullptr);
    mostrar(v);
    EXPECT_EQ(v.findChild<QPushButton*>("RxSpeedButton1")->isVisible(), k.continuar);
    EXPECT_TRUE(v.findChild<QPushButton*>("btnGravar")->isVisible());
    fechar(*c, v);
  }
}

}  // namespace

namespace {

class NotesBrowseWindowTest : public NotesFixture {
 protected:
  QtUi qtui{janelas};
};

// The same flow runs for the sales list and the quotes list, with one saved note of each kind so
// that both lists have a row to build a popup for.
TEST_F(NotesBrowseWindowTest, TheNumberBoxRefusesALetterAndThePopupFollowsTheRow) {
  usuario.sPermiID = "1";
  produto("PARAFUSO", "7890000000011", 10, 4);
  // A sale and a quote of this month.
  for (int tipo : {-1, 0}) {
    auto c = janela(tipo);
    item(*c, "7890000000011", "1");
    // Only the sale gets a scripted answer. One queued for the quote as well could be left over
    // for a later question.
    if (tipo == -1) ui.confirms.push_back(false);
    c->gravarEFechar();
    ModalResult r = ModalResult::Ok;
    c->FormClose(r);
  }
  for (int tipo : {-1, 0}) {
    SCOPED_TRACE(tipo);
    FrmVisNotaCompra c(*ctx, qtui, tipo);
    c.FormCreate();
    FrmVisNotaCompraView v(c, qtui, nullptr);
    mostrar(v);
    auto* num = v.findChild<QLineEdit*>("edtNumNota");
    num->setFocus();
    QTest::keyClicks(num, "1a2");
    // The letter is dropped and the digits around it stay: "1a2" leaves "12", in the box and in
    // the controller's field alike.
    EXPECT_EQ(num->text(), "12");
    EXPECT_EQ(c.edtNumNota, "12");
    ASSERT_TRUE(c.temRegistro());
    QMenu menu;
    // The menu is filled without being opened, so its actions can be read directly. Disabled ones
    // are marked " (off)", which lets one comparison cover texts, order and state.
    v.montarMenu(menu);
    std::vector<std::string> itens;
    for (QAction* a : menu.actions()) itens.push_back(a->text().toStdString() + (a->isEnabled() ? "" : " (off)"));
    // The two lists differ by one item: a quote can be turned into an outgoing note, a sale
    // cannot. "Devolução" is disabled in both.
    if (tipo == -1)
      EXPECT_EQ(itens, (std::vector<std::string>{"Imprimir", "Devolução (off)"}));
    else
      EXPECT_EQ(itens, (std::vector<std::string>{"Imprimir", "Devolução (off)", "Gerar Nota de Saida"}));
    c.btnSairClick();
    v.rodar([] {});
  }
}

}  // namespace
