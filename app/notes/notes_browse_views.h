#pragma once
// The notes browse and the notes filter dialog as windows.

#include "app/form_view.h"
#include "app/frm_vis_mod_view.h"
#include "app/notes/frm_fil_nota.h"
#include "app/notes/frm_vis_nota_compra.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;

class FrmVisNotaCompraView : public FrmVisModView {
 public:
  FrmVisNotaCompraView(FrmVisNotaCompra& c, QtUi& ui, QWidget* dono);
  // The grid's popup, built for the current row each time it opens.
  void montarMenu(QMenu& m);

 protected:
  void atualizar() override;
  void aoMostrar() override { cc.FormShow(); }
  FrmVisNotaCompra& cc;
  QLineEdit* edtNumNota = nullptr;
  QLabel* lblRodape = nullptr;
  QDateEdit* dataRodape = nullptr;
};

class FrmFilNotaView : public FormView {
 public:
  FrmFilNotaView(FrmFilNota& c, QtUi& ui, QWidget* dono);

 private:
  FrmFilNota& c;
};
