#pragma once
// The payment split's window: the sale's number and total, the grid of payments
// with its popup "Excluir este Pagamento", the amount still missing beside
// "Resto: ", "Adicionar valores", and "Continuar" / "Cancelar" at the bottom. By keyboard: the
// window opens on "Adicionar valores"; Enter or Space presses the focused button, which shows a
// focus frame; Delete in the grid is "Excluir este Pagamento"; Escape, like "X", is "Cancelar".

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
  void reject() override;

 private:
  // The discard question answered "Não": the window keeps the keyboard, the focus on the button
  // it had (without a window manager nothing gives it back by itself).
  void ficarComTeclado();

  FrmCadNfePagamento& c_;
  QLineEdit* numNota_;
  QLineEdit* total_;
  QLineEdit* resto_;
  QTableWidget* grade_;
  QPushButton* adicionar_;
};
