#pragma once
// The stock list: each active product's balance; its popup opens the product's movement history.

#include "app/frm_vis_mod.h"

class FrmVisEstoque : public FrmVisMod {
 public:
  using FrmVisMod::FrmVisMod;

  void FormCreate() override;
  void FormActivate() { abrirLista(); }
  // Popup "Histórico do produto".
  void HistoricoProdutoClick();
};

// A product's stock movements, newest first.
class FrmVisHistoricoProduto : public FrmVisMod {
 public:
  using FrmVisMod::FrmVisMod;

  long long produto_id = 0;
  std::string DESCRICAO;

  void FormCreate() override;
  void FormShow();
};
