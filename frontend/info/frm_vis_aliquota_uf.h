#pragma once
// The states' rates list ("Alíquotas por UF"): the 27 rows of `aliquota_uf`, each state's general
// internal ICMS rate and its poverty fund (FCP). "Alterar" opens the rate editor on the current
// row; rows are neither added nor removed here (a state is a state). It opens from the button
// "Alíquotas por UF" of the per-issuer defaults list ("Informações da NF-e").

#include "app/frm_vis_mod.h"
#include "frontend/fiscal_context.h"

class FrmVisAliquotaUF : public FrmVisMod {
 public:
  FrmVisAliquotaUF(FiscalContext& contextoFiscal, Ui& operador)
      : FrmVisMod(contextoFiscal.app, operador), fctx(contextoFiscal) {}

  FiscalContext& fctx;

  static constexpr const char* kQryAliquotas = "select UF, ALIQ_INTERNA, ALIQ_FCP from aliquota_uf";

  void FormCreate() override;
  // The editor on the current row's state; after "Salvar" the list shows the new rates and stays
  // on the row.
  void abrir() override;
  void FormClose(ModalResult& result) override;
};
