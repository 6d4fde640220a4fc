#pragma once
// The NF-e browser's window: the list window with "&Consultar" in place of "&Alterar", the
// buttons "Imprimir", "Sintegra" and "Direcionar", the grid's popup of the fiscal actions (built
// each time it opens) and the last reply of the authority in a small read-only view.

#include <QPlainTextEdit>

#include "app/frm_vis_mod_view.h"
#include "frontend/vis/frm_vis_nfe.h"

class FrmVisNFeView : public FrmVisModView {
 public:
  FrmVisNFeView(FrmVisNFe& controller, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;
  void aoMostrar() override;

 private:
  FrmVisNFe& c_;
  QToolButton* btnImprimir = nullptr;
  QToolButton* btnSintegra = nullptr;
  QToolButton* btnDirect = nullptr;
  QPlainTextEdit* WbResposta = nullptr;
};
