/*
 * Holds the window's widgets, which atualizar refills from the controller; c_ is only a reference,
 * so the controller must outlive the window.
 */
#pragma once
// The new-user dialog's window.

#include "app/admin/frm_cad_usuario.h"
#include "app/frm_cad_mod_view.h"

class QCheckBox;
class QComboBox;

class FrmCadUsuarioView : public FrmCadModView {
 public:
  FrmCadUsuarioView(FrmCadUsuario& c, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;

 private:
  FrmCadUsuario& c_;
  QLineEdit *nome_, *login_, *senha_;
  QComboBox* nivel_;
  QCheckBox* ativo_;
};
