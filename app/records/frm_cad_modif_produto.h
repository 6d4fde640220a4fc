#pragma once
// The product split ("Desmembrar Produto"): stock leaves one product and enters another, which may
// be a copy of a product, an existing one or a new one made from the leaving product. The entering
// product and both movements are written together.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/frm_cad_mod.h"
#include "app/window_args.h"
#include "app/records/registro.h"

class Ui;

class FrmCadModifProduto : public FrmCadMod {
 public:
  FrmCadModifProduto(AppContext& ctx, Ui& ui);

  Ui& ui;
  long long idProdutoSai = 0;    // the leaving product (the product list's current row)
  long long idProdutoEntra = 0;  // the entering product

  // The leaving product's fields, read-only.
  std::map<std::string, std::string> produtoSai;
  std::string edtQsai = "1";
  std::string edtQentra;
  // The captions of the two quantity boxes, as a refusal names them.
  static constexpr const char* kLegendaQsai = "Quantidade que sai";
  static constexpr const char* kLegendaQentra = "Quantidade que entra";

  Registro qryLookEditProduto;  // the entering product
  std::vector<std::pair<long long, std::string>> qryLookProduto;  // id and xProd, by xProd
  long long edtLookProduto = 0;  // the product chosen in the lookup
  bool edtLookProdutoReadOnly = false;

  enum Opcao { Copiar = 0, Editar = 1, Novo = 2 };
  static constexpr const char* kOpcoes[] = {"Copiar  ", "Editar  ", "Novo"};
  int rgOpcoes = -1;

  bool dicaVisivel = true;  // "Informe a quantidade que vai sair do estoque  "

  void FormCreate() override;
  // The leaving product, once idProdutoSai is set.
  void FormShow();
  void edtLookProdutoChange(long long produtoId);
  void rgOpcoesClick(int opcao);
  void edtQsaiExit();
  void BtnGravarClick() override;
  void BtnCancelarClick() override;

  WindowArgs resultado() const { return {{"idProdutoEntra", std::to_string(idProdutoEntra)}}; }

 private:
  void ConcluirMovimento();
  // A new entering product with the next id, copied from `origem`.
  void copiarDe(long long origem);
};
