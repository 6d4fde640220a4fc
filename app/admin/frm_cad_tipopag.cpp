/*
 * Copies two columns of the shared edit set into texts and, on OK, puts the changed ones back. It
 * does not post the row; that is left to whoever opened the dialog.
 */
#include "app/admin/frm_cad_tipopag.h"

#include "app/admin/edicao.h"
#include "app/dm_financeiro.h"
#include "app/ui.h"

void FrmCadTipopag::FormCreate() {
  FrmCadMod::FormCreate();
  lblCaptionForm = "Tipo Pagamento";
  EditDataset& q = ctx.dmFinanceiro->qryEditTipopag;
  DESCRICAO = q.text("DESCRICAO");
  PARCELAS = q.text("PARCELAS");
}

bool FrmCadTipopag::FormCloseQuery() {
  if (!bSaveOnClose || edicao::inteiroOuVazio(PARCELAS)) return true;
  foco = "PARCELAS";
  changed();
  ui.error(edicao::msgNaoInteiro(kRotuloParcelas, PARCELAS));
  return false;
}

void FrmCadTipopag::FormClose(ModalResult& result) {
  FrmCadMod::FormClose(result);
  // Without OK the set's fields stay untouched, so nothing typed here reaches the row.
  if (result != ModalResult::Ok) return;
  EditDataset& q = ctx.dmFinanceiro->qryEditTipopag;
  edicao::gravarCampo(q, "DESCRICAO", DESCRICAO);
  edicao::gravarCampo(q, "PARCELAS", PARCELAS, true, kRotuloParcelas);
}
