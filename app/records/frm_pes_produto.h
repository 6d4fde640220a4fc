#pragma once
// The product search. It opens on every active product and searches again on every change of the
// text; the grid holds a page of rows at a time, so a table of many thousands of products answers
// as fast as a small one.

#include "app/frm_pes_mod.h"

class FrmPesProduto : public FrmPesMod {
 public:
  using FrmPesMod::FrmPesMod;

  static constexpr const char* kAtivos = "Ativos";
  static constexpr const char* kDesativados = "Desativados";
  static constexpr int kPagina = 100;

  std::string estado = kAtivos;
  bool painelEstadoVisivel = false;

  void FormCreate() override;
  // Every change of the text, and F3.
  void pesquisar() override;
  void EdtTextoChange(const std::string& texto);
  void btnEstadoClick();

  // The query of a state and a search condition: products with their stock balance, in product
  // order. The inner select scans the products alone, reading only the searched column, and stops
  // at the page's last row; the whole rows are read for that page only. Each product finds its
  // balance by key (the stock table holds one row per product).
  std::string consulta(const std::string& condicao) const;
  // The page's limit goes inside, where the scan stops.
  std::string comLimite(const std::string& sql, int limite) const override;
};
