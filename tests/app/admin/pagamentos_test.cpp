// The payment types list and editor, and the payment dialog of the fiscal sale's payment split.
#include <gtest/gtest.h>

#include "app/admin/frm_cad_forma_pagamento.h"
#include "app/admin/frm_cad_tipopag.h"
#include "app/admin/frm_vis_tipo_pag.h"
#include "app/janelas.h"
#include "tests/app/admin/admin_fixture.h"

// Runs the list and dialog controllers without widgets and checks what they leave in the test
// database. `digitar` stores a handler in `op.maos` under the editor's window name, and
// `lista.novo()` or `lista.abrir()` then runs it, so it must be called before either. The
// handler's `WindowResult` tells the list whether the editor saved. Refusals are read back from
// `op.messages()`, stored rows by SQL. The payment dialog's tests need no handler: they build the
// dialog themselves and ask it how it closed.
class TiposPagamentoTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    db->executarSql("delete from tipopag where TIPOPAG_ID > 99");
    // With the rows above 99 gone, the next insert gets id 100, which the tests look up by number.
    // The delete has to come first, because MySQL does not set the counter below an id still in
    // the table.
    db->executarSql("alter table tipopag auto_increment = 100");
  }

  // The operator types into the editor and saves; `antes` may meddle with the edit set first.
  void digitar(const std::string& descricao, const std::string& parcelas,
               std::function<void()> antes = {}) {
    // Captured by copy: the handler runs after `digitar` has returned, when references to its
    // arguments could dangle.
    op.maos[janela::FrmCadTipopag] = [=, this](const WindowArgs&) {
      FrmCadTipopag dlg(*ctx, op);
      dlg.FormCreate();
      if (antes) antes();
      dlg.DESCRICAO = descricao;
      dlg.PARCELAS = parcelas;
      // A refused save leaves the dialog open, so it is then cancelled and the list gets an empty
      // result.
      if (fechar(dlg)) return WindowResult{true, {}};
      fechar(dlg, &FrmCadTipopag::BtnCancelarClick);
      return WindowResult{};
    };
  }
};

TEST_F(TiposPagamentoTest, ANewTypeIsOfTipoOneAndNotStoreCreditWhateverWasTyped) {
  FrmVisTipoPag lista(*ctx, op);
  lista.FormCreate();
  EXPECT_EQ(lista.lblCaptionForm, "Tipos de Pagamentos");
  ASSERT_EQ(lista.colunas.size(), 2u);
  EXPECT_EQ(lista.colunas[0].titulo, "Descrição do Pagamento");
  EXPECT_EQ(lista.colunas[1].titulo, "Max. Parcelas");
  // Plants 7 and 1 in the edit set before the save; the row must still read 1 and 0. The quotes in
  // the description must also reach the table unchanged.
  digitar("Crediário 'Casa'", "10", [this] {
    dmFinanceiro->qryEditTipopag.setField("TIPO", 7);
    dmFinanceiro->qryEditTipopag.setField("IDENTIFICA_CREDIARIO", 1);
  });
  lista.novo();
  EXPECT_TRUE(op.messages().empty());
  EXPECT_EQ(lista.locat, 100);
  EXPECT_EQ(lista.campo("DESCRICAO").toString().toStdString(), "Crediário 'Casa'");
  EXPECT_EQ(scalar("select concat_ws('|', DESCRICAO, TIPO, IDENTIFICA_CREDIARIO, PARCELAS) from tipopag "
                   "where TIPOPAG_ID = 100"),
            "Crediário 'Casa'|1|0|10");
}

TEST_F(TiposPagamentoTest, InstalmentsThatAreNoNumberGiveAMessageAndWriteNothing) {
  FrmVisTipoPag lista(*ctx, op);
  lista.FormCreate();
  digitar("Boleto", "doze");
  lista.novo();
  EXPECT_EQ(op.messages(), std::vector<std::string>{"O campo \"Parcelas Max\" deve ser um número inteiro: doze"});
  EXPECT_EQ(scalar("select count(*) from tipopag where TIPOPAG_ID >= 100"), "0");
}

TEST_F(TiposPagamentoTest, AlterarChangesTheRowItStandsOn) {
  FrmVisTipoPag lista(*ctx, op);
  lista.FormCreate();
  // Set before `abrirLista()`, which places the list on this id.
  lista.locat = 3;
  lista.abrirLista();
  digitar("Cartão de Crédito Loja", "");
  lista.abrir();
  // `concat_ws` skips nulls, so without `ifnull` an empty instalment field stored as null would
  // vanish from the text.
  EXPECT_EQ(scalar("select concat_ws('|', DESCRICAO, TIPO, IDENTIFICA_CREDIARIO, ifnull(PARCELAS, 'nulo')) "
                   "from tipopag where TIPOPAG_ID = 3"),
            "Cartão de Crédito Loja|1|0|nulo");
  EXPECT_EQ(lista.campo("TIPOPAG_ID").toInt(), 3);
  // Row 3 lies below the range `SetUp` clears, so the test puts its values back itself.
  db->executarSql("update tipopag set DESCRICAO = 'Cartão de Crédito', PARCELAS = 12 where TIPOPAG_ID = 3");
}

class FormaPagamentoTest : public AdminFixture {};

TEST_F(FormaPagamentoTest, ItListsThePaymentTypesAndShowsWhatTheOpenerSet) {
  FrmCadFormaPagamento dlg(*ctx, op);
  dlg.FormCreate();
  EXPECT_EQ(dlg.lblCaptionForm, "Forma de Pagamento");
  EXPECT_EQ(dlg.lblAvisaResto, ">>>");
  EXPECT_EQ(dlg.qryLookFormaPag().rowCount(), std::stoi(scalar("select count(*) from tipopag")));
  EXPECT_EQ(dlg.descricaoTipopag("17"), "Pagamento Instantâneo (PIX)");
  dlg.definirCampos({{"edtValor", "12,50"}, {"lblAvisaResto", " Falta :  12,50  Para o Total"}});
  EXPECT_EQ(dlg.edtValor, "12,50");
  EXPECT_EQ(dlg.lblAvisaResto, " Falta :  12,50  Para o Total");
}

TEST_F(FormaPagamentoTest, EnterInTheAmountIsOkAndTheOpenerReadsTheAmountAndTheType) {
  FrmCadFormaPagamento dlg(*ctx, op);
  dlg.FormCreate();
  dlg.definirCampos({{"edtValor", "1.234,56"}});
  dlg.edtTipopag = "4";
  // Enter only requests the close; `fecharSePedido()` reports the outcome.
  dlg.edtValorEnter();
  EXPECT_EQ(dlg.fecharSePedido(), ModalResult::Ok);
  // The amount goes back as the text typed, thousands point and decimal comma included.
  EXPECT_EQ(dlg.resultado(), (WindowArgs{{"edtValor", "1.234,56"}, {"edtTipopag", "4"}}));
  EXPECT_TRUE(op.messages().empty());
}

TEST_F(FormaPagamentoTest, AnAmountThatIsNoNumberOrNoTypeKeepsTheDialogOpen) {
  struct Caso {
    const char* valor;
    const char* tipo;
    const char* mensagem;
    const char* foco;
  };
  // A bad amount is paired with type 1 and a bad type with a valid amount, so one fault is tested
  // at a time.
  const Caso casos[] = {
      {"", "1", "Digite o Valor do pagamento", "edtValor"},
      {"doze", "1", "Valor: valor inválido: 'doze'", "edtValor"},
      {"1,2,3", "1", "Valor: valor inválido: '1,2,3'", "edtValor"},
      {"10,00", "", "Escolha a Forma de Pagamento", "edtTipopag"},
      {"10,00", "555", "Escolha a Forma de Pagamento", "edtTipopag"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    // `op` outlives the round, so old messages would otherwise count against the next case.
    op.shown.clear();
    FrmCadFormaPagamento dlg(*ctx, op);
    dlg.FormCreate();
    dlg.edtValor = c.valor;
    dlg.edtTipopag = c.tipo;
    dlg.edtValorEnter();
    EXPECT_EQ(dlg.fecharSePedido(), ModalResult::None);
    EXPECT_EQ(op.messages(), std::vector<std::string>{c.mensagem});
    EXPECT_EQ(dlg.foco, c.foco);
    // "Cancelar" still closes it.
    dlg.BtnCancelarClick();
    EXPECT_EQ(dlg.fecharSePedido(), ModalResult::Cancel);
  }
}
