#pragma once
// The product list: active products past the reserved ids, in the order chosen, searched by two
// boxes on the first five columns. Products are deactivated, never deleted.

#include <string>
#include <vector>

#include "app/cadastro_fiscal.h"
#include "app/frm_vis_mod.h"

class FrmVisProduto : public FrmVisMod {
 public:
  using FrmVisMod::FrmVisMod;

  // The order choices: caption and order-by part.
  struct Ordem {
    const char* titulo;
    const char* comando;
  };
  static const std::vector<Ordem> kOrdens;

  std::string Ordenar;  // caption of the order chosen; empty keeps the order
  // The two search boxes: the text and the index of the field chosen among the first five columns.
  std::string edtPesquisa1, edtPesquisa2;
  int cmbCampo1 = 0, cmbCampo2 = 1;
  std::vector<std::string> camposTitulos, camposNomes;  // the fields offered (titles, names)

  void FormCreate() override;
  void FormActivate();
  void novo() override;
  void abrir() override;
  void excluir() override;
  // Also Enter in either search box.
  void pesquisar() override;
  // Popup "Abrir Embalagem": the split of the current product.
  void AbrirEmbalagemClick();
  // Popup "Conferir cadastros fiscais" (level 1): the active products whose tax record the sale
  // would refuse, each with its first fault as the product editor words it.
  void ConferirCadastrosFiscaisClick();
  // "<id> <DESCRICAO>: <falha>" a line each, then "Conferidos N produtos, M a corrigir."
  static std::string textoDaConferencia(const cadastro_fiscal::ConferenciaDosCadastros& c);
  // Sets the order from "Ordenar" and reopens.
  void reabrir();

 private:
  bool ativado_ = false;
};
