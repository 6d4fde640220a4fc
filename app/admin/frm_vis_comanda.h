#pragma once
// The open tabs: sales notes marked open (ABERTO 'S') and unpaid (PAGO 'N'), newest first. The
// "Pesquisar" button carries a menu whose entries do nothing yet.

#include <vector>

#include "app/frm_vis_mod.h"

class FrmVisComanda : public FrmVisMod {
 public:
  using FrmVisMod::FrmVisMod;

  void FormCreate() override;
  void FormClose(ModalResult& result) override;
  // Opens the list: comandoCampos + " " + comandowhere + " " + comandoorder.
  void abreqry();

  // The entries of the "Pesquisar" menu.
  static const std::vector<const char*>& menuPesquisar();
  void menuPesquisarClick(int /*entrada*/) {}
};
