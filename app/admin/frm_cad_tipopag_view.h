/*
 * Declares a two-box view that refers to its controller without owning it, so the controller must
 * outlive it.
 */
#pragma once
// The payment type editor's window.

#include "app/admin/frm_cad_tipopag.h"
#include "app/frm_cad_mod_view.h"

class FrmCadTipopagView : public FrmCadModView {
 public:
  FrmCadTipopagView(FrmCadTipopag& c, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;

 private:
  FrmCadTipopag& c_;
  QLineEdit *descricao_, *parcelas_;
};
