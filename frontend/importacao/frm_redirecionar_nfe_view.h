#pragma once
// The redirect window: "Valor da Nota" and the button that picks the origin note's file.

#include "app/form_view.h"
#include "frontend/importacao/frm_redirecionar_nfe.h"

class QDoubleSpinBox;

class FrmRedirecionarNfeView : public FormView {
 public:
  FrmRedirecionarNfeView(FrmRedirecionarNfe& c, QtUi& ui, QWidget* dono);

  static constexpr const char* kTitulo = " Direcionar NF-e";

 protected:
  bool FormShortCut(QKeyEvent* e) override;

 private:
  FrmRedirecionarNfe& c_;
  QDoubleSpinBox* edtTotalNota;
  QPushButton* butnAbrirXML;
};
