#pragma once
// The city picker: the cities of Brazil, filtered by state and by part of the name; the current
// row is the pick, and the picker always closes with OK.

#include <string>

#include "app/frm_vis_mod.h"

class FrmVisCidade : public FrmVisMod {
 public:
  using FrmVisMod::FrmVisMod;

  static constexpr const char* kTodas = "UF";
  static constexpr const char* kUFs[] = {"UF", "AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO",
                                         "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI", "RJ",
                                         "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};

  std::string edtCidade;
  std::string cmbUF = kTodas;
  // The pick.
  std::string cidade, codigo, uf, pais, cod_pais;
  long long cidadeId = 0;

  void FormCreate() override;
  void cmbUFChange(const std::string& estado);
  void pesquisar() override;
  // The current row changed (or a row was double-clicked): it becomes the pick.
  void linhaMudou(int linha);
  // A double-click or Enter on a row: it becomes the pick and the picker closes with it.
  void escolher(int linha);
  void FormClose(ModalResult& result) override { result = ModalResult::Ok; }

  WindowArgs resultado() const {
    return {{"cidade", cidade}, {"codigo", codigo}, {"uf", uf}, {"pais", pais}, {"cod_pais", cod_pais},
            {"cidade_id", std::to_string(cidadeId)}};
  }

  void carregar();
};
