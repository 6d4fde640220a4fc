#pragma once
// The payment dialog's window: "OK" and "Calcel" at the bottom; Enter in the amount is "OK".

#include <QComboBox>

#include "app/admin/frm_cad_forma_pagamento.h"
#include "app/frm_cad_mod_view.h"

class FrmCadFormaPagamentoView : public FrmCadModView {
 public:
  FrmCadFormaPagamentoView(FrmCadFormaPagamento& c, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;
  bool FormShortCut(QKeyEvent* e) override;

 private:
  FrmCadFormaPagamento& c_;
  QLineEdit* valor_;
  QComboBox* tipopag_;
  QLabel* avisaResto_;
};
