#pragma once
// The payment types list: "Novo" and "Alterar" open the payment type editor on
// DmFinanceiro::qryEditTipopag; a new type is always of TIPO 1 and not store credit, and its
// TIPOPAG_ID is the one the database gives it at the insert.

#include "app/frm_vis_mod.h"

class FrmVisTipoPag : public FrmVisMod {
 public:
  using FrmVisMod::FrmVisMod;

  void FormCreate() override;
  void FormDestroy();
  void novo() override;
  void abrir() override;
};
