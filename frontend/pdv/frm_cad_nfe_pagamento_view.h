#pragma once
// The payment split's window: the sale's number and total, the grid of payments
// with its popup "Excluir este Pagamento", the amount still missing beside
// "Resto: ", "Adiconar valores ", and "Continuar" / "Cancelar" at the bottom. By keyboard: the
// window opens on "Adiconar valores "; Enter or Space presses the focused button; Delete in the
// grid is "Excluir este Pagamento"; Escape, like "X", is "Cancelar".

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
  bool FormShortCut(QKeyEvent* e) override;

 private:
  FrmCadNfePagamento& c_;
  QLineEdit* numNota_;
  QLineEdit* total_;
  QLineEdit* resto_;
  QTableWidget* grade_;
  QPushButton* adicionar_;
};
