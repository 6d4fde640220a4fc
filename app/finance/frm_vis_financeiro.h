#pragma once
// The finance list: every finance row, newest due date first, brought up to date by the database
// routine each time the window is shown. Only "Sair" and "Opções" (the day movement and cash box)
// are offered. The list reads a page of rows at a time, so a year of a busy shop opens at once.

#include "app/frm_vis_mod.h"

class FrmVisFinanceiro : public FrmVisMod {
 public:
  using FrmVisMod::FrmVisMod;

  static constexpr int kPagina = 100;

  void FormCreate() override;
  // Runs AtualizarValores, then opens the list.
  void FormShow();
  // "Opções": the day movement and cash box.
  void btnOpcoesClick();
};
