// The point of sale's quantity and price boxes typed key by key as the operator types them once the
// product is chosen (F3, the product search): pt-BR numbers accepted, everything else refused with one message naming the box's caption
// (the note entry's texts for the item limits), the focus kept on that box and nothing added.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "app/regras_item.h"
#include "frontend/pdv/frm_cad_nfce_dados_view.h"
#include "tests/frontend/pdv/pdv_fixture.h"
#include "tests/support/window_harness.h"
#include "tests/support/waits.h"

namespace {

class PdvTypedBoxesTest : public PdvFixture {
 protected:
  void SetUp() override {
    PdvFixture::SetUp();
    db->insereQuantidade = true;
    view = std::make_unique<FrmCadNFCeDadosView>(*pdv, qtui, nullptr);
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::kWaitMs));
  }
  void TearDown() override {
    view.reset();
    PdvFixture::TearDown();
  }
  QLineEdit* caixa(const char* nome) { return view->findChild<QLineEdit*>(nome); }
  // Types over the focused box's text, as the operator selects it and types.
  static void digitar(const QString& texto) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    testsupport::typeKeys(texto);
  }

  QtUi qtui{janelas};
  std::unique_ptr<FrmCadNFCeDadosView> view;
};

TEST_F(PdvTypedBoxesTest, TheQuantityAndPriceBoxesTakePtBrNumbersAndRefuseTheRest) {
  struct Caso {
    const char *quantidade, *preco;
    std::string mensagem;  // empty: the item is added
    const char* foco;      // the box that keeps the focus after a refusal
    double q = 0, p = 0;
  } casos[] = {
      {"1,5", "1.234,50", "", nullptr, 1.5, 1234.5},
      {"0,3456", "4", "", nullptr, 0.3456, 4},
      {"0,34560", "4", "", nullptr, 0.3456, 4},
      // A quantity keeps 4 decimals (the document's qCom): a fifth is refused, not rounded away.
      {"0,34567", "4,00", "Quantidade: valor inválido: '0,34567'", "edtQuantidade"},
      {"abc", "4,00", "Quantidade: valor inválido: 'abc'", "edtQuantidade"},
      {"2.5", "4,00", "Quantidade: valor inválido: '2.5'", "edtQuantidade"},
      {"-3", "4,00", regras_item::kMsgQtdZero, "edtQuantidade"},
      {"1.000.000", "4,00", regras_item::kMsgQtdLimite, "edtQuantidade"},
      // A bar code scanned into the quantity box is no quantity.
      {"7891000000021", "4,00", regras_item::kMsgQtdLimite, "edtQuantidade"},
      {"1", "1,2,3", "Vr. Unit: valor inválido: '1,2,3'", "edtvalorunit"},
      {"1", "0,00", regras_item::kMsgValorZero, "edtvalorunit"},
      {"1", "10.000.000,00", regras_item::kMsgValorLimite, "edtvalorunit"},
  };
  auto* grade = view->findChild<QTableView*>("DbgVendaTemp");
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.quantidade) + " x " + k.preco);
    ui.shown.clear();
    const int antes = grade->model()->rowCount();
    ui.windowResults.push_back({true, {{"PRODUTO_ID", "8"}}});
    caixa("edtPesEan")->setFocus();
    QTest::keyClick(caixa("edtPesEan"), Qt::Key_F3);
    ASSERT_EQ(grade->model()->rowCount(), antes);
    caixa("edtQuantidade")->setFocus();
    digitar(QString(k.quantidade) + "\n");  // Enter moves on to the price
    ASSERT_EQ(QApplication::focusWidget(), caixa("edtvalorunit"));
    digitar(QString(k.preco) + "\n");  // Enter in the price box adds the item
    if (k.mensagem.empty()) {
      EXPECT_TRUE(ui.messages().empty());
      ASSERT_EQ(grade->model()->rowCount(), antes + 1);
      const ItemNota& it = pdv->dmNFE().memProdutos.linhas().back();
      EXPECT_DOUBLE_EQ(it.quant_com, k.q);
      EXPECT_DOUBLE_EQ(it.valor_unit_com, k.p);
      continue;
    }
    EXPECT_EQ(ui.messages(), std::vector<std::string>{k.mensagem});
    EXPECT_EQ(grade->model()->rowCount(), antes);
    EXPECT_EQ(QApplication::focusWidget(), caixa(k.foco));
  }
}

}  // namespace
