#pragma once
// The window that changes a user and its password.

#include "app/admin/frm_cad_upd_usuario.h"
#include "app/frm_cad_mod_view.h"

class QCheckBox;

class FrmCadUpdUsuarioView : public FrmCadModView {
 public:
  FrmCadUpdUsuarioView(FrmCadUpdUsuario& c, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;

 private:
  FrmCadUpdUsuario& c_;
  QLineEdit *nome_, *login_, *senhaAnt_, *senha_, *cSenha_;
  QCheckBox* ativo_;
};
