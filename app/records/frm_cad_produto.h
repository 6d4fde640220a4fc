#pragma once
// The product editor, with the ICMS fields the issuer's tax regime (CRT) calls for. Saving writes
// the product and a zero-quantity stock movement together.

#include <string>
#include <utility>
#include <vector>

#include "app/frm_cad_mod.h"
#include "app/window_args.h"
#include "app/records/registro.h"

class Ui;

class FrmCadProduto : public FrmCadMod {
 public:
  FrmCadProduto(AppContext& ctx, Ui& ui);

  Ui& ui;
  long long idproduto = 0;  // 0 or less: a new product
  long long notaid = 0;     // ORIGEM_ID of the save's movement (the sales note's number)
  int crt = 0;              // the issuer's CRT

  Registro qryEditProduto;
  std::vector<std::string> qryLookGrupo;

  // The lists of the tax pages: shown text and stored value.
  using Itens = std::vector<std::pair<std::string, std::string>>;
  static const Itens kCSOSN, kCST, kOrigem, kModBC;
  static const std::vector<std::string> kPIS_CST, kCOFINS_CST, kIPI_CST;

  bool edtCSONVisible = false, edtCSTVisible = false;
  bool edtAliquotaEnabled = true, edtModBCEnabled = true;
  bool btnsaveGoVisible = true;

  void FormCreate() override;
  void FormActivate();
  void BtnGravarClick() override;  // "Salvar"
  void btnsaveGoClick();           // "Salvar e continuar"
  void BtnCancelarClick() override;
  // Saves the product and its movement in one transaction.
  void Gravar();

  WindowArgs resultado() const { return {{"idproduto", std::to_string(idproduto)}}; }

 private:
  void novoProduto();
};
