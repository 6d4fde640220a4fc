// The payment dialog ("Forma de Pagamento") worked by keyboard alone, with real key events: the
// focus in "Valor" with its text selected, Tab to the type list, the first letters of a type and
// the arrows, Enter anywhere as "OK", Escape as "Cancelar", a bad amount refused with the focus back in
// "Valor"; and its type list dropping down under the box.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "app/admin/frm_cad_forma_pagamento_view.h"
#include "tests/app/admin/admin_fixture.h"
#include "tests/support/message_boxes.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/waits.h"
#include "tests/support/window_harness.h"

namespace {

class FormaPagamentoTecladoTest : public AdminFixture {
 public:
  // The dialog as an opener gives it, shown and active.
  void abrir(const WindowArgs& args) {
    v.reset();
    c = std::make_unique<FrmCadFormaPagamento>(*ctx, qtui);
    c->FormCreate();
    c->definirCampos(args);
    v = std::make_unique<FrmCadFormaPagamentoView>(*c, qtui, nullptr);
    v->show();
    QApplication::setActiveWindow(v.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.get(), testsupport::kWaitMs));
  }
  void TearDown() override {
    v.reset();
    c.reset();
    AdminFixture::TearDown();
  }
  QLineEdit* valor() { return v->findChild<QLineEdit*>("edtValor"); }
  QComboBox* tipo() { return v->findChild<QComboBox*>("edtTipopag"); }
  static void tecla(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }

  QtUi qtui{janelas};
  std::unique_ptr<FrmCadFormaPagamento> c;
  std::unique_ptr<FrmCadFormaPagamentoView> v;
};

const WindowArgs kDoPdv = {{"edtValor", "25,90"}, {"tipopagDe", "1"}, {"tipopagAte", "99"}};

TEST_F(FormaPagamentoTecladoTest, TheAmountTypedThenTabAndTheFirstLettersOfATypeThenEnterGiveThePayment) {
  struct Caso {
    WindowArgs args;
    QString letras;
    int descidas;  // Down pressed after the letters
    std::string tipopag;
    QString descricao;
  } casos[] = {
      // The point of sale's list has no type 0: "Di" is the NFC-e's own cash.
      {kDoPdv, "Di", 0, "1", "Dinheiro (NFC-e)"},
      {{{"edtValor", "25,90"}}, "Di", 0, "0", "Dinheiro"},
      {kDoPdv, "Pag", 0, "17", "Pagamento Instantâneo (PIX)"},
      {kDoPdv, "Car", 1, "4", "Cartão de Débito"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.letras.toStdString());
    abrir(k.args);
    // Typing replaces the amount the opener put there.
    ASSERT_EQ(QApplication::focusWidget(), valor());
    EXPECT_EQ(valor()->selectedText(), "25,90");
    testsupport::typeKeys("12,50");
    EXPECT_EQ(valor()->text(), "12,50");
    tecla(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), tipo());
    testsupport::typeKeys(k.letras);
    for (int i = 0; i < k.descidas; ++i) tecla(Qt::Key_Down);
    EXPECT_EQ(tipo()->currentText(), k.descricao);
    EXPECT_TRUE(v->isVisible());
    testsupport::typeKeys("\n");
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(v->result(), QDialog::Accepted);
    EXPECT_EQ(c->resultado(), (WindowArgs{{"edtValor", "12,50"}, {"edtTipopag", k.tipopag}}));
  }
}

TEST_F(FormaPagamentoTecladoTest, ThePointOfSalesListOffersOnlyTheTypesThatHaveAnNfceCode) {
  abrir(kDoPdv);
  EXPECT_EQ(tipo()->count(), std::stoi(scalar("select count(*) from tipopag where TIPOPAG_ID between 1 and 99")));
  EXPECT_EQ(tipo()->findText("Dinheiro"), -1);
  EXPECT_EQ(tipo()->itemText(0), "Dinheiro (NFC-e)");
  // Type 0 given back by hand is still no type of this list.
  c->edtValor = "10,00";
  c->edtTipopag = "0";
  testsupport::MessageBoxes caixas;
  testsupport::typeKeys("\n");
  EXPECT_TRUE(v->isVisible());
  EXPECT_EQ(caixas.texts, std::vector<std::string>{"Escolha a Forma de Pagamento"});
}

TEST_F(FormaPagamentoTecladoTest, ABadAmountIsRefusedWithTheFocusBackInValorAndItsTextSelected) {
  for (const char* digitado : {"abc", "0", "-5,00", "1,2,3"}) {
    SCOPED_TRACE(digitado);
    abrir(kDoPdv);
    testsupport::typeKeys(digitado);
    tecla(Qt::Key_Tab);
    testsupport::typeKeys("Pag");
    testsupport::MessageBoxes caixas;
    testsupport::typeKeys("\n");
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(caixas.texts, std::vector<std::string>{"Valor: valor inválido: '" + std::string(digitado) + "'"});
    // The message box closed, the window system gives the dialog back its activation.
    QApplication::setActiveWindow(v.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.get(), testsupport::kWaitMs));
    EXPECT_EQ(QApplication::focusWidget(), valor());
    EXPECT_EQ(valor()->selectedText().toStdString(), digitado);
    // The amount typed again replaces the refused one and goes through.
    testsupport::typeKeys("7,00\n");
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(c->resultado(), (WindowArgs{{"edtValor", "7,00"}, {"edtTipopag", "17"}}));
  }
}

TEST_F(FormaPagamentoTecladoTest, EscapeAndTheButtonsByKeyboardEndTheDialogAsTheirCaptionsSay) {
  struct Caso {
    const char* nome;
    std::function<void(FormaPagamentoTecladoTest&)> teclas;
    int resultado;
  } casos[] = {
      {"Escape in Valor", [](auto&) { tecla(Qt::Key_Escape); }, QDialog::Rejected},
      {"Escape in the type list",
       [](auto& t) {
         tecla(Qt::Key_Tab);
         ASSERT_EQ(QApplication::focusWidget(), t.tipo());
         tecla(Qt::Key_Escape);
       },
       QDialog::Rejected},
      {"Enter on Cancelar",
       [](auto& t) {
         t.v->template findChild<QPushButton*>("BtnCancelar")->setFocus();
         tecla(Qt::Key_Return);
       },
       QDialog::Rejected},
      {"Space on Cancelar",
       [](auto& t) {
         t.v->template findChild<QPushButton*>("BtnCancelar")->setFocus();
         tecla(Qt::Key_Space);
       },
       QDialog::Rejected},
      {"Tab Tab then Space on OK",
       [](auto& t) {
         tecla(Qt::Key_Tab);
         testsupport::typeKeys("Pag");
         tecla(Qt::Key_Tab);
         ASSERT_EQ(QApplication::focusWidget(), t.v->template findChild<QPushButton*>("BtnGravar"));
         tecla(Qt::Key_Space);
       },
       QDialog::Accepted},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    abrir(kDoPdv);
    k.teclas(*this);
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(v->result(), k.resultado);
  }
}

// "OK" and "Cancelar" show whole, also inside the focus frame the dialog draws.
TEST_F(FormaPagamentoTecladoTest, EveryButtonCaptionFitsItsButtonWhenFocused) {
  abrir(kDoPdv);
  EXPECT_EQ(testsupport::buttonsCutWhenFocused(v.get()), QStringList{});
  v->resize(v->minimumSizeHint());
  QApplication::processEvents();
  EXPECT_EQ(testsupport::buttonsCutWhenFocused(v.get()), QStringList{});
}

TEST_F(FormaPagamentoTecladoTest, TheTypeListDropsDownUnderItsBoxOrOverItWithNoRoomBelow) {
  abrir(kDoPdv);
  const QRect tela = v->screen()->availableGeometry();
  for (const bool embaixo : {false, true}) {
    SCOPED_TRACE(embaixo ? "dialog at the bottom of the screen" : "dialog at the top");
    v->move(tela.left() + 10, embaixo ? tela.bottom() - v->height() : tela.top() + 10);
    QApplication::processEvents();
    for (int atual : {0, 5}) {
      tipo()->setCurrentIndex(atual);
      tipo()->showPopup();
      QWidget* lista = tipo()->view()->window();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(lista, testsupport::kWaitMs));
      const QRect caixa(tipo()->mapToGlobal(QPoint(0, 0)), tipo()->size());
      const QRect aberta = lista->geometry();
      if (embaixo)
        EXPECT_LE(aberta.bottom(), caixa.top()) << "entry " << atual;
      else
        EXPECT_GE(aberta.top(), caixa.bottom()) << "entry " << atual;
      tipo()->hidePopup();
    }
  }
}

}  // namespace
