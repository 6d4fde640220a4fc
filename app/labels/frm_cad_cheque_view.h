#pragma once
// The cheque dialog's window: the five boxes and "ok" above the editor's own buttons.

#include "app/frm_cad_mod_view.h"
#include "app/labels/frm_cad_cheque.h"

class QLineEdit;

class FrmCadChequeView : public FrmCadModView {
 public:
  FrmCadChequeView(FrmCadCheque& c, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;

 private:
  FrmCadCheque& c_;
  QLineEdit *nominal_, *valor_, *quantidade_, *local_, *data_;
};
