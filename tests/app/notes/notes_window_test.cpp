// Offscreen checks of the note window's wiring: which code box shows, Enter in the bar-code box,
// the grid popup's access rule and the quote's saving buttons.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/notes/note_views.h"
#include "app/notes/notes_browse_views.h"
#include "app/notes/notes_windows.h"
#include "app/qt_ui.h"
#include "tests/app/notes/notes_fixture.h"

namespace {

void mostrar(QWidget& w) {
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

class NotesWindowTest : public NotesFixture {
 protected:
  QtUi qtui{janelas};
  std::unique_ptr<FrmCadNotaSaida> controlador(const WindowArgs& args) {
    auto c = std::make_unique<FrmCadNotaSaida>(*ctx, qtui);
    c->FormCreate();
    prepararNotaSaida(*c, args);
    return c;
  }
  static void fechar(FrmCadNotaSaida& c, FrmCadNotaSaidaView& v) {
    c.btnCancelarClick();
    v.rodar([] {});
  }
};

TEST_F(NotesWindowTest, LeitorCBShowsTheBarCodeBoxOrTheCodeBox) {
  for (bool leitor : {true, false}) {
    SCOPED_TRACE(leitor);
    db->LeitorCB = leitor;
    auto c = controlador({{"novo", "1"}, {"gera", "0"}, {"tiponota", "-1"}});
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
  EXPECT_EQ(ean->text(), "");
  EXPECT_EQ(v.findChild<QLineEdit*>("edtTotalNota")->text(), "10,00");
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
    auto venda = janela(-1);
    item(*venda, "7890000000011");
    ui.confirms.push_back(false);
    venda->btnGravarClick();
    numero = venda->qryEditNota.NUM_NOTA;
    ASSERT_FALSE(numero.empty());
  }
  auto c = controlador({{"novo", "0"}, {"gera", "0"}, {"tiponota", "-1"}, {"idNota", numero}});
  FrmCadNotaSaidaView v(*c, qtui, nullptr);
  mostrar(v);
  ASSERT_EQ(c->itens().size(), 1u);
  for (const char* nome : {"btnInserirProd", "btnPesProduto", "btnAddFornecedor", "edtPesEan", "edtqtd",
                           "edtvalorunit", "DBLookupComboBox1", "edtProduto", "edtTipoPag"}) {
    SCOPED_TRACE(nome);
    auto* w = v.findChild<QWidget*>(nome);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isEnabled());
  }
  EXPECT_TRUE(v.findChild<QPlainTextEdit*>("Memo1")->isReadOnly());
  QTest::keyClicks(v.findChild<QLineEdit*>("edtPesEan"), "7890000000011");
  QTest::keyClick(v.findChild<QLineEdit*>("edtPesEan"), Qt::Key_Return);
  QTest::mouseClick(v.findChild<QPushButton*>("btnInserirProd"), Qt::LeftButton);
  EXPECT_EQ(c->itens().size(), 1u);
  fechar(*c, v);
}

TEST_F(NotesWindowTest, TheNameBoxOffersWhatIsTypedAndEnterInsertsTheChosenProduct) {
  produto("PARAFUSO", "7890000000011", 10, 4);
  produto("PORCA", "7890000000028", 2, 0.5);
  auto c = controlador({{"novo", "1"}, {"gera", "0"}, {"tiponota", "-1"}});
  FrmCadNotaSaidaView v(*c, qtui, nullptr);
  mostrar(v);
  auto* nome = v.findChild<QComboBox*>("edtProduto");
  nome->setFocus();
  QTest::keyClicks(nome->lineEdit(), "POR");
  ASSERT_EQ(nome->count(), 1);
  EXPECT_EQ(nome->itemText(0), "PORCA");
  nome->hidePopup();
  nome->activated(0);
  EXPECT_EQ(v.findChild<QLineEdit*>("edtvalorunit")->text(), "2,00");
  nome->setFocus();
  QTest::keyClick(nome, Qt::Key_Return);
  ASSERT_EQ(c->itens().size(), 1u);
  EXPECT_EQ(c->itens()[0].PRODUTO, "PORCA");
  fechar(*c, v);
}

TEST_F(NotesWindowTest, TheGridsAlterarIsDisabledAboveLevelOne) {
  for (const char* nivel : {"1", "2"}) {
    SCOPED_TRACE(nivel);
    usuario.sPermiID = nivel;
    auto c = controlador({{"novo", "1"}, {"gera", "0"}, {"tiponota", "-1"}});
    FrmCadNotaSaidaView v(*c, qtui, nullptr);
    mostrar(v);
    EXPECT_EQ(v.findChild<QAction*>("Alterar1")->isEnabled(), std::string(nivel) == "1");
    EXPECT_TRUE(v.findChild<QAction*>("Excluir1")->isEnabled());
    fechar(*c, v);
  }
}

TEST_F(NotesWindowTest, GravarEContinuarIsHiddenForQuotesWhereverTheWindowOpens) {
  const struct {
    const char* caso;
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

TEST_F(NotesBrowseWindowTest, TheNumberBoxRefusesALetterAndThePopupFollowsTheRow) {
  usuario.sPermiID = "1";
  produto("PARAFUSO", "7890000000011", 10, 4);
  // A sale and a quote of this month.
  for (int tipo : {-1, 0}) {
    auto c = janela(tipo);
    item(*c, "7890000000011", "1");
    if (tipo == -1) ui.confirms.push_back(false);
    c->btnGravarClick();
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
    EXPECT_EQ(num->text(), "12");
    EXPECT_EQ(c.edtNumNota, "12");
    ASSERT_TRUE(c.temRegistro());
    QMenu menu;
    v.montarMenu(menu);
    std::vector<std::string> itens;
    for (QAction* a : menu.actions()) itens.push_back(a->text().toStdString() + (a->isEnabled() ? "" : " (off)"));
    if (tipo == -1)
      EXPECT_EQ(itens, (std::vector<std::string>{"Imprimir", "Devolução (off)"}));
    else
      EXPECT_EQ(itens, (std::vector<std::string>{"Imprimir", "Devolução (off)", "Gerar Nota de Saida"}));
    c.btnSairClick();
    v.rodar([] {});
  }
}

}  // namespace
