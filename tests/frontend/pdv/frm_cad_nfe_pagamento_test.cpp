// The payment split of a sale on the test database: adding through the payment
// dialog, the amount still missing, deleting, and what "Continuar" and
// "Cancelar" leave.

#include "frontend/pdv/frm_cad_nfe_pagamento.h"

#include <gtest/gtest.h>

#include "tests/frontend/fiscal_fixture.h"

namespace {

using platform::Currency;

// Drives the payment split's controller without a window: the scripted `ui` answers its dialogs
// and questions, while the rows it writes go to the test database. Each test checks both sides,
// the controller's fields (`EdtResto`, `pagamentos`, `modalResult`) and the `nfe_pagamento` rows
// of sale 7. A button's outcome is read in two steps, the click and then `fecharSePedido`, whose
// result tells whether the window closes.
class FrmCadNfePagamentoTest : public FiscalFixture {
 protected:
  void SetUp() override {
    FiscalFixture::SetUp();
    testsupport::TestDatabase::truncate({"nfe_pagamento"});
    // The sale's id and total must be in place before `FormActivate`, after which the missing
    // amount stands at the full 100.
    split = std::make_unique<FrmCadNfePagamento>(*ctx, *dmNFE, ui);
    split->FormCreate();
    split->iddanota = 7;
    split->EdtTotal = Currency::fromInt(100);
    split->FormActivate();
  }
  void TearDown() override {
    // Destroyed first, while the context and data module it was built on still exist.
    split.reset();
    FiscalFixture::TearDown();
  }
  void pagar(const char* tipo, const char* valor) {
    // The dialog's answer has to be queued before the call that opens it. Amounts are typed text
    // with a decimal comma, so "60,00" is sixty.
    ui.windowResults.push_back({true, {{"edtTipopag", tipo}, {"edtValor", valor}}});
    split->adicionarPagamento();
  }
  // The sale's rows as type:amount in the order they were inserted, so 60 on type 3 and then 40 on
  // type 4 read "3:60,4:40"; no rows give "". Not to be confused with the controller's own list,
  // `split->pagamentos`.
  std::string pagamentos() {
    return scalar(
        "select group_concat(concat(NFE_TIPOPAG_ID, ':', VALOR) "
        "order by NFE_PAGAMENTO_ID) "
        "from nfe_pagamento where NFE_DADOS_ID = 7");
  }

  std::unique_ptr<FrmCadNfePagamento> split;
};

TEST_F(FrmCadNfePagamentoTest, PaymentsAddUpToTheTotalAndAThirdAddIsRefused) {
  EXPECT_EQ(split->lblCaptionForm, "  Formas de pagamento");
  EXPECT_EQ(split->EdtResto, Currency::fromInt(100));
  pagar("3", "60,00");
  EXPECT_EQ(ui.windows.back().window, "FrmCadFormaPagamento");
  EXPECT_EQ(ui.windows.back().args.text("lblAvisaResto"), " Falta :  100,00  Para o Total");
  EXPECT_EQ(split->EdtResto, Currency::fromInt(40));
  pagar("4", "40,00");
  // The dialog announces what was missing before its own payment: 100 at the first, 100 - 60 = 40
  // at the second.
  EXPECT_EQ(ui.windows.back().args.text("lblAvisaResto"), " Falta :  40,00  Para o Total");
  EXPECT_EQ(split->EdtResto, Currency());
  ASSERT_EQ(split->pagamentos.size(), 2u);
  EXPECT_EQ(split->pagamentos[0].DESCRICAO, "Cartão de Crédito");
  EXPECT_EQ(pagamentos(), "3:60,4:40");

  // No answer is queued for this third add; the unchanged window count shows that the refusal
  // comes before any dialog opens.
  const size_t abertas = ui.windows.size();
  split->adicionarPagamento();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Os pagamentos já cobrem o total da nota (100,00)"});
  EXPECT_EQ(ui.windows.size(), abertas);
  EXPECT_EQ(pagamentos(), "3:60,4:40");

  split->BtnGravarClick();
  ModalResult r = split->fecharSePedido();
  EXPECT_EQ(r, ModalResult::Ok);
  EXPECT_EQ(pagamentos(), "3:60,4:40");
}

TEST_F(FrmCadNfePagamentoTest, DeletingAPaymentBringsItsAmountBack) {
  pagar("3", "60,00");
  pagar("4", "40,00");
  // Row 0 is the 60 on type 3. With only the 40 left, the missing amount is 100 - 40 = 60.
  split->linhaAtual = 0;
  split->excluirPagamento();
  EXPECT_EQ(split->EdtResto, Currency::fromInt(60));
  EXPECT_EQ(pagamentos(), "4:40");
}

TEST_F(FrmCadNfePagamentoTest, ADialogCancelledOrGivingNoAmountWritesNothing) {
  ui.windowResults.push_back({false, {}});
  split->adicionarPagamento();
  EXPECT_EQ(pagamentos(), "");
  EXPECT_TRUE(ui.messages().empty());
  const std::pair<const char*, const char*> casos[] = {{"sessenta", "Valor: valor inválido: 'sessenta'"},
                                                         {"0,00", "Valor: o pagamento deve ser maior que zero"},
                                                         {"-10,00", "Valor: o pagamento deve ser maior que zero"}};
  for (const auto& [valor, mensagem] : casos) {
    SCOPED_TRACE(valor);
    // Drops the previous case's message, so the comparison sees this amount's alone.
    ui.shown.clear();
    pagar("3", valor);
    EXPECT_EQ(pagamentos(), "");
    EXPECT_EQ(ui.messages(), std::vector<std::string>{mensagem});
    EXPECT_EQ(split->EdtResto, Currency::fromInt(100));
  }
}

TEST_F(FrmCadNfePagamentoTest, ContinuarIsRefusedWhileThePaymentsDoNotMatchTheTotal) {
  pagar("3", "30,00");
  split->BtnGravarClick();
  EXPECT_EQ(split->fecharSePedido(), ModalResult::None);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"A soma dos pagamentos (30,00) difere do total da nota (100,00)"});
  // The refusal keeps the 30 already recorded, so the operator can add the rest.
  EXPECT_EQ(pagamentos(), "3:30");
}

TEST_F(FrmCadNfePagamentoTest, CancelarAndTheCloseButtonAskThenRemoveEveryPaymentOfTheSale) {
  // Also the rows of an earlier opening, and never another sale's.
  db->executarSql(
      "insert into nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, "
      "VALOR) values (7, 1, 5), (8, 1, 9)");
  for (int botao = 0; botao < 2; ++botao) {
    SCOPED_TRACE(botao);
    // Reads the sale's rows again, which brings the planted 5 into the first pass: 5 + 60 + 20 =
    // 85 stays under 100, so both adds are accepted.
    split->FormActivate();
    pagar("3", "60,00");
    pagar("4", "20,00");
    const std::string antes = pagamentos();
    const auto fechar = [&] {
      if (botao == 0)
        split->BtnCancelarClick();
      else
        split->btnCloseFormClick();
      return split->fecharSePedido();
    };
    // "Não", the question's default: the window stays with every payment.
    ui.shown.clear();
    ui.confirms = {false};
    EXPECT_EQ(fechar(), ModalResult::None);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "Descartar os pagamentos lançados nesta venda?");
    EXPECT_TRUE(ui.shown[0].defaultNo);
    EXPECT_EQ(pagamentos(), antes);
    EXPECT_EQ(split->pagamentos.size(), botao == 0 ? 3u : 2u);  // the earlier row went with the first "Sim"
    // "Sim": every payment of the sale goes.
    ui.confirms = {true};
    EXPECT_EQ(fechar(), ModalResult::Cancel);
    EXPECT_EQ(pagamentos(), "");
    // Clears the first pass's Cancel, so the second button starts from an open window.
    split->modalResult = ModalResult::None;
  }
  EXPECT_EQ(scalar("select count(*) from nfe_pagamento where NFE_DADOS_ID = 8"), "1");
}

TEST_F(FrmCadNfePagamentoTest, ASaleWithoutPaymentsClosesWithoutAQuestionAndContinuarNeverAsks) {
  split->BtnCancelarClick();
  EXPECT_EQ(split->fecharSePedido(), ModalResult::Cancel);
  split->modalResult = ModalResult::None;
  // Calls `fechar` directly, with no button click before it.
  EXPECT_EQ(split->fechar(ModalResult::Cancel), ModalResult::Cancel);  // the close request
  split->modalResult = ModalResult::None;
  split->FormActivate();
  pagar("3", "100,00");
  split->BtnGravarClick();
  EXPECT_EQ(split->fecharSePedido(), ModalResult::Ok);
  // The emptiness check comes first because `back()` on an empty vector is undefined.
  EXPECT_TRUE(ui.shown.empty() || ui.shown.back().kind != "confirm");
  EXPECT_EQ(pagamentos(), "3:100");
}

}  // namespace
