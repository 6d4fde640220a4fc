// The payment split ("Formas de pagamento") worked by keyboard alone, with real key events and the
// real payment dialog: it opens on "Adiconar valores ", Enter presses the focused button, the focus
// goes back to "Adiconar valores " while something remains and to "Continuar" once nothing does,
// Delete removes the selected payment, and Escape, "X" and the window system's close request do
// what "Cancelar" does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "app/admin/admin_windows.h"
#include "frontend/pdv/frm_cad_nfe_pagamento_view.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/pdv/teclas_no_dialogo.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/waits.h"
#include "tests/support/window_harness.h"

namespace {

class FormasPagamentoTecladoTest : public FiscalFixture {
 protected:
  void SetUp() override {
    FiscalFixture::SetUp();
    testsupport::TestDatabase::truncate({"nfe_pagamento"});
    registrarJanelasAdmin(janelas, *ctx);
  }
  void TearDown() override {
    v.reset();
    c.reset();
    FiscalFixture::TearDown();
  }
  // The split of sale 7 (total 100,00), shown and active.
  void abrir() {
    v.reset();
    c = std::make_unique<FrmCadNfePagamento>(*ctx, *dmNFE, qtui);
    c->FormCreate();
    c->iddanota = 7;
    c->edtNumNota = "120";
    c->EdtTotal = platform::Currency::fromInt(100);
    v = std::make_unique<FrmCadNfePagamentoView>(*c, qtui, nullptr);
    v->show();
    QApplication::setActiveWindow(v.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.get(), testsupport::kWaitMs));
  }
  // The dialog it opened closed: the window system gives the window its activation back.
  void reativar() {
    QApplication::setActiveWindow(v.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.get(), testsupport::kWaitMs));
  }
  QWidget* botao(const char* nome) { return v->findChild<QPushButton*>(nome); }
  static void tecla(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
  std::string pagamentos() {
    return scalar(
        "select ifnull(group_concat(concat(NFE_TIPOPAG_ID, ':', VALOR) order by NFE_PAGAMENTO_ID), '') "
        "from nfe_pagamento where NFE_DADOS_ID = 7");
  }

  QtUi qtui{janelas};
  std::unique_ptr<FrmCadNfePagamento> c;
  std::unique_ptr<FrmCadNfePagamentoView> v;
};

TEST_F(FormasPagamentoTecladoTest, TwoPaymentsTypedThenEnterOnContinuarKeepThem) {
  abrir();
  ASSERT_EQ(QApplication::focusWidget(), botao("btnAdicionar"));
  testsupport::TeclasNaJanela dialogo("edtValor", {"60,00\tCar\n", "40,00\tDi\n"});
  tecla(Qt::Key_Return);
  EXPECT_EQ(dialogo.abertas, 1);
  EXPECT_EQ(pagamentos(), "3:60");
  // Something remains: "Adiconar valores " again, and Space presses it as Enter does.
  reativar();
  ASSERT_EQ(QApplication::focusWidget(), botao("btnAdicionar"));
  tecla(Qt::Key_Space);
  EXPECT_EQ(dialogo.abertas, 2);
  EXPECT_EQ(dialogo.avisos, (QStringList{" Falta :  100,00  Para o Total", " Falta :  40,00  Para o Total"}));
  // "Di" at the point of sale is the NFC-e's own cash, type 1.
  EXPECT_EQ(pagamentos(), "3:60,1:40");
  reativar();
  ASSERT_EQ(QApplication::focusWidget(), botao("BtnGravar"));
  EXPECT_EQ(static_cast<QPushButton*>(botao("BtnGravar"))->text(), "Continuar");
  tecla(Qt::Key_Return);
  EXPECT_FALSE(v->isVisible());
  EXPECT_EQ(v->result(), QDialog::Accepted);
  EXPECT_EQ(pagamentos(), "3:60,1:40");
}

TEST_F(FormasPagamentoTecladoTest, DeleteInTheGridRemovesTheSelectedPaymentAndNothingOnAnEmptyGrid) {
  db->executarSql("insert into nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, VALOR) values (7, 3, 60), (7, 4, 15.5)");
  abrir();
  auto* grade = v->findChild<QTableWidget*>("RxDBGrid1");
  grade->setFocus();
  grade->setCurrentCell(1, 0);
  tecla(Qt::Key_Delete);
  EXPECT_EQ(pagamentos(), "3:60");
  EXPECT_EQ(grade->rowCount(), 1);
  tecla(Qt::Key_Delete);
  EXPECT_EQ(pagamentos(), "");
  tecla(Qt::Key_Delete);
  EXPECT_EQ(grade->rowCount(), 0);
  EXPECT_TRUE(v->isVisible());
}

TEST_F(FormasPagamentoTecladoTest, EscapeXAndTheCloseRequestRemoveTheSalesPaymentsAsCancelarDoes) {
  struct Caso {
    const char* nome;
    std::function<void(QWidget*)> fechar;
  } casos[] = {
      {"Escape", [](QWidget* w) { testsupport::pressEscape(w); }},
      {"X", [](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>("btnCloseForm"), Qt::LeftButton); }},
      {"close request", [](QWidget* w) { testsupport::requestClose(w); }},
      {"Cancelar", [](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>("BtnCancelar"), Qt::LeftButton); }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    db->executarSql("insert into nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, VALOR) values (7, 3, 60), (8, 4, 1)");
    abrir();
    k.fechar(v.get());
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(v->result(), QDialog::Rejected);
    EXPECT_EQ(pagamentos(), "");
    EXPECT_EQ(scalar("select count(*) from nfe_pagamento where NFE_DADOS_ID = 8"), "1");
    testsupport::TestDatabase::truncate({"nfe_pagamento"});
  }
}

}  // namespace
