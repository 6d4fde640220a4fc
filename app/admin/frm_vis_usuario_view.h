#pragma once
// The users list's window, with the popup "Permissão" on its grid.

#include "app/admin/frm_vis_usuario.h"
#include "app/frm_vis_mod_view.h"

class FrmVisUsuarioView : public FrmVisModView {
 public:
  FrmVisUsuarioView(FrmVisUsuario& c, QtUi& ui, QWidget* dono);

 private:
  FrmVisUsuario& c_;
};
