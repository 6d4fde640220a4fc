#pragma once
// The payment dialog's window: "Valor" (focused as the dialog opens, its text selected), the type
// list ("Forma de Pagamento": the first letters of a type select it, Up/Down move), the notice of
// the amount missing, "OK" and "Cancelar" at the bottom. Enter anywhere is "OK" (on a focused
// "Cancelar" it presses that, the focused button framed), Space presses the focused button,
// Escape is "Cancelar".

#include <QComboBox>

#include "app/admin/frm_cad_forma_pagamento.h"
#include "app/frm_cad_mod_view.h"

class FrmCadFormaPagamentoView : public FrmCadModView {
 public:
  FrmCadFormaPagamentoView(FrmCadFormaPagamento& c, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;
  void aoMostrar() override;
  bool FormShortCut(QKeyEvent* e) override;

 private:
  void focarValor();

  FrmCadFormaPagamento& c_;
  QLineEdit* valor_;
  QComboBox* tipopag_;
  QLabel* avisaResto_;
  bool mostrando_ = false;  // atualizar() is positioning the list: no choice of the operator's
};
