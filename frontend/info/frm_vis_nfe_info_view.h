#pragma once
// The per-issuer defaults list's window: the list pattern's window with the button "Alíquotas por
// UF" on its speed bar, which opens the states' rates list.

#include <QToolButton>

#include "app/frm_vis_mod_view.h"
#include "frontend/info/frm_vis_nfe_info.h"

class FrmVisNfeInfoView : public FrmVisModView {
 public:
  FrmVisNfeInfoView(FrmVisNfeInfo& c, QtUi& ui, QWidget* dono);

  QToolButton* btnAliquotasUF = nullptr;
};
