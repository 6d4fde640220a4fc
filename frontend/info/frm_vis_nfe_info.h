#pragma once
// The per-issuer fiscal defaults list ("Informações da NF-e"): one row per issuer and document
// kind of NFE_INFO; "Alterar" opens the defaults editor on the current row. Rows are neither
// added nor removed here. The button "Alíquotas por UF" opens the states' rates list, which the
// interstate notes read.

#include "app/frm_vis_mod.h"
#include "frontend/fiscal_context.h"

class FrmVisNfeInfo : public FrmVisMod {
 public:
  FrmVisNfeInfo(FiscalContext& contextoFiscal, Ui& operador)
      : FrmVisMod(contextoFiscal.app, operador), fctx(contextoFiscal) {}

  FiscalContext& fctx;

  // Lists every row: an issuing window may have narrowed the shared query to one issuer and
  // kind, so the full text is put back each time the list opens.
  void FormCreate() override;
  void abrir() override;
  // "Alíquotas por UF" (btnAliquotasUF on the speed bar).
  void btnAliquotasUFClick();
  void FormClose(ModalResult& result) override;
};
