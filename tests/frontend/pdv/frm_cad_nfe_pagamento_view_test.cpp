// Offscreen check of the payment split's window: its captions, the grid the
// controller fills and the popup's "Excluir este Pagamento".
#include "frontend/pdv/frm_cad_nfe_pagamento_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "tests/frontend/fiscal_fixture.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/waits.h"
#include "tests/support/window_harness.h"

namespace {

class SplitWindowTest : public FiscalFixture {
 protected:
  QtUi qtui{janelas};
};

TEST_F(SplitWindowTest, ShowsThePaymentsAndDeletesTheCurrentOneFromThePopup) {
  testsupport::TestDatabase::truncate({"nfe_pagamento"});
  db->executarSql(
      "insert into nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, "
      "VALOR) values (7, 3, 60), (7, 4, 15.5)");
  FrmCadNfePagamento c(*ctx, *dmNFE, ui);
  c.FormCreate();
  c.iddanota = 7;
  c.edtNumNota = "120";
  c.EdtTotal = platform::Currency::fromInt(1000);
  FrmCadNfePagamentoView v(c, qtui, nullptr);
  v.show();

  std::vector<std::string> botoes;
  for (auto* b : v.findChildren<QPushButton*>()) botoes.push_back(b->text().toStdString());
  for (const char* b : {"Continuar", "Cancelar", "Adicionar valores"})
    EXPECT_NE(std::find(botoes.begin(), botoes.end(), b), botoes.end()) << b;
  auto* grade = v.findChild<QTableWidget*>("RxDBGrid1");
  ASSERT_NE(grade, nullptr);
  ASSERT_EQ(grade->rowCount(), 2);
  EXPECT_EQ(grade->item(1, 1)->text().toStdString(), "15,50");
  EXPECT_EQ(v.findChild<QLineEdit*>("EdtResto")->text().toStdString(), "924,50");
  EXPECT_EQ(v.findChild<QLineEdit*>("EdtTotal")->text().toStdString(), "1.000,00");

  grade->setCurrentCell(1, 0);
  ASSERT_EQ(grade->actions().size(), 1);
  EXPECT_EQ(grade->actions()[0]->text().toStdString(), "Excluir este Pagamento");
  grade->actions()[0]->trigger();
  EXPECT_EQ(grade->rowCount(), 1);
  EXPECT_EQ(v.findChild<QLineEdit*>("EdtResto")->text().toStdString(), "940,00");
  // Closing with a payment left asks before it goes.
  ui.confirms = {true};
  v.close();
  EXPECT_FALSE(v.isVisible());
  EXPECT_EQ(ui.shown.back().text, FrmCadNfePagamento::kPerguntaDescartar);
}

// "Adicionar valores", "Continuar" and "Cancelar" show whole, also with the focus frame the window
// draws around the focused one, in the window's default size and in the narrowest it allows.
TEST_F(SplitWindowTest, EveryButtonCaptionFitsItsButtonWhenFocused) {
  FrmCadNfePagamento c(*ctx, *dmNFE, ui);
  c.FormCreate();
  c.iddanota = 7;
  c.EdtTotal = platform::Currency::fromInt(75);
  FrmCadNfePagamentoView v(c, qtui, nullptr);
  v.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v, testsupport::kWaitMs));
  EXPECT_EQ(testsupport::buttonsCutWhenFocused(&v), QStringList{});
  v.resize(v.minimumSizeHint());
  QApplication::processEvents();
  EXPECT_EQ(testsupport::buttonsCutWhenFocused(&v), QStringList{});
  v.hide();
}

}  // namespace
