#include "app/finance/frm_vis_financeiro.h"

#include "app/dm_db.h"
#include "app/finance/dm_financeiro.h"
#include "app/janelas.h"
#include "app/ui.h"

void FrmVisFinanceiro::FormCreate() {
  FrmVisMod::FormCreate();
  comandoCampos = DmFinanceiro::kComandoCamposFinanceiro;
  comandowhere = DmFinanceiro::kComandoWhereFinanceiro;
  comandoorder = DmFinanceiro::kComandoOrderFinanceiro;
  locate = "FINANCEIRO_ID";
  limiteLinhas = kPagina;
  lblCaptionForm = "  Movimentação Financeira do sistema";
  colunas = {{"Vencimento", "DATA_VENCIMENTO"},
             {"Valor", "VALOR", false, "#,##0.00"},
             {"Descrição", "DESCRICAO"},
             {"Tipo Pagamento", "TIPOPAGAMENTO"},
             {"Valor Total", "VALORTOTAL", false, "#,##0.00"},
             {"Data Pagamento", "DATA_PAGAMENTO"},
             {"Destinatário", "CADASTRONOTA"},
             {"Tipo ", "tipo"}};
}

void FrmVisFinanceiro::FormShow() {
  // The list shows VALORTOTAL as the routine leaves it: it runs before any row is read. The table's
  // triggers keep every total, so the routine only looks up, through its index, rows that differ.
  BusyCursor busy(ui);
  ctx.dmDb.AtualizarValores();
  abrirLista();
}

void FrmVisFinanceiro::btnOpcoesClick() { ui.openWindow(janela::FrmCadMovimentoFinanceiro); }
