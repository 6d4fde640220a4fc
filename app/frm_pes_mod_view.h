#pragma once
// The search-and-pick dialog: search text, match kind, field, search button, grid, "Ok" and
// "Cancelar". F3 searches; the apostrophe cannot be typed into the search text; Enter on the grid
// or a double-click picks the row.

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

#include "app/form_view.h"
#include "app/frm_pes_mod.h"
#include "app/grade_view.h"

class FrmPesModView : public FormView {
 public:
  FrmPesModView(FrmPesMod& controller, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;
  void aoMostrar() override;
  bool FormShortCut(QKeyEvent* e) override;
  bool eventFilter(QObject* alvo, QEvent* e) override;

  FrmPesMod& c;
  QWidget* painelPesquisa = nullptr;  // derived dialogs add their state panels here
  QLineEdit* EdtTexto = nullptr;
  QComboBox* CmbTPesq = nullptr;
  QComboBox* comboPes = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QTableView* DBGrid1 = nullptr;
  QPushButton* BtnGravar = nullptr;
  QPushButton* BtnCancelar = nullptr;
  GradeDelegate* delegate_ = nullptr;
};
