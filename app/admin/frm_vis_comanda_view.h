#pragma once
// The open tabs' window: the list, with the menu of "Pesquisar".

#include <QMenu>

#include "app/admin/frm_vis_comanda.h"
#include "app/frm_vis_mod_view.h"

class FrmVisComandaView : public FrmVisModView {
 public:
  FrmVisComandaView(FrmVisComanda& c, QtUi& ui, QWidget* dono);
};
