#pragma once
// The payment split's window: the sale's number and total, the grid of payments
// with its popup "Excluir este Pagamento", the amount still missing beside
// "Resto: ", "Adiconar valores ", and "Continuar" / "Cancelar" at the bottom.

#include <QLineEdit>
#include <QTableWidget>

#include "app/frm_cad_mod_view.h"
#include "frontend/pdv/frm_cad_nfe_pagamento.h"

class FrmCadNfePagamentoView : public FrmCadModView {
 public:
  FrmCadNfePagamentoView(FrmCadNfePagamento& c, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;
  void aoMostrar() override;

 private:
  FrmCadNfePagamento& c_;
  QLineEdit* numNota_;
  QLineEdit* total_;
  QLineEdit* resto_;
  QTableWidget* grade_;
};
