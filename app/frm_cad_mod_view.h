#pragma once
// The record editor's window: title panel, the editor's own controls in `corpo`, and the bottom
// panel with "Salvar" and "Cancelar". Enter moves to the next control, except in a memo.

#include <QVBoxLayout>

#include "app/form_view.h"
#include "app/frm_cad_mod.h"

class FrmCadModView : public FormView {
 public:
  FrmCadModView(FrmCadMod& controller, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;
  bool FormShortCut(QKeyEvent* e) override;

  FrmCadMod& c;
  QWidget* corpo = nullptr;  // derived editors lay out their controls here
  QPushButton* BtnGravar = nullptr;
  QPushButton* BtnCancelar = nullptr;
};
