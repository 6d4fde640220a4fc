#pragma once
// The product editor, with the ICMS fields the issuer's tax regime (CRT) calls for. Saving writes
// the product and a zero-quantity stock movement together. A new product's id, and its code and
// reference while they show it, are the ones the database gives at the save (another station may
// have taken the id shown when the editor opened); idproduto then holds it.

#include <map>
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
  // The CSTs the list no longer offers, with the ordinals older records hold: "Salvar" asks for
  // another situation when the CST list shows one of them (as no choice).
  static const Itens kCSTForaDoLeiaute;
  static const std::vector<std::string> kPIS_CST, kCOFINS_CST, kIPI_CST;

  bool edtCSONVisible = false, edtCSTVisible = false;
  bool edtAliquotaEnabled = true, edtModBCEnabled = true;
  bool btnsaveGoVisible = true;
  // The price and tax boxes (niveis_acesso::campoDePrecoOuTributacao) for a user above the level
  // allowed to change them: shown, not typed into, and a save that changed one refused.
  bool precoTributacaoSomenteLeitura = false;

  // The operator's road into the editor's boxes. Chooses in the list box of `coluna` the item whose
  // shown text is `mostrado`; types `texto` into the box of `coluna`. Each answers false, changing
  // nothing, when the box is hidden or disabled under the issuer's regime or read-only for the
  // user, or the list shows no such item.
  bool escolher(const std::string& coluna, const std::string& mostrado);
  bool digitar(const std::string& coluna, const std::string& texto);

  void FormCreate() override;
  // Activation; a new product for a user who may not create one is refused (AcessoRecusado).
  void FormActivate();
  void BtnGravarClick() override;  // "Salvar"
  void btnsaveGoClick();           // "Salvar e continuar"
  void BtnCancelarClick() override;
  // Saves the product and its movement in one transaction. For a user who may not change prices
  // and taxes, a changed price or tax box refuses the save (AcessoRecusado, nothing written) and
  // the save leaves those columns as the table holds them.
  void Gravar();

  WindowArgs resultado() const { return {{"idproduto", std::to_string(idproduto)}}; }

  // What "Salvar" refuses, naming the product by its DESCRICAO (the xProd typed when it is empty).
  static std::string msgCestInvalido(const std::string& texto);  // "CEST inválido: '<texto>' (são 7 dígitos)."
  static std::string msgNcmInvalido(const std::string& texto);   // "NCM inválido: '<texto>' (são 8 dígitos)."
  // "Código de barras inválido: <código> (dígito verificador)." or "(prefixo)".
  static std::string msgGtinInvalido(const std::string& codigo, const std::string& falha);
  // `codigo` as the clerk reads it: "CST 10", "CSOSN 201".
  static std::string msgSemST(const std::string& descricao, const std::string& codigo);
  static std::string msgCredito(const std::string& descricao);  // CSOSN 101
  static std::string msgSemCest(const std::string& descricao, const std::string& codigo);

 private:
  // The checks of "Salvar" before anything is written: each refusal a platform::FieldError naming
  // the box (the view gives it the focus).
  void conferirCadastroFiscal();
  void novoProduto();
  bool somenteLeitura(const std::string& coluna) const;
  // The price and tax columns as the boxes showed them at the opening, and as the row held them.
  std::map<std::string, std::string> precoTributacaoMostrado_, precoTributacaoLido_;
};
