#pragma once
// The period dialog's window: the two date edits over the record editor's "Salvar" and "Cancelar".

#include <QDateEdit>

#include "app/frm_cad_mod_view.h"
#include "frontend/vis/frm_fil_nfe.h"

class FrmFilNfeView : public FrmCadModView {
 public:
  FrmFilNfeView(FrmFilNfe& controller, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;

 private:
  FrmFilNfe& c_;
  QDateEdit* DateEdit1 = nullptr;
  QDateEdit* DateEdit2 = nullptr;
};
