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

  // The lists of the tax pages: shown text and stored value. The ICMS, origin, PIS and COFINS
  // lists are the offered entries of the program's one table of codes (app/codigos_fiscais.h); a
  // record holding a code no longer offered (CST 45, 80, 81) shows its code and is refused at
  // "Salvar".
  using Itens = std::vector<std::pair<std::string, std::string>>;
  static const Itens kCSOSN, kCST, kOrigem, kModBC;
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
  // The value the ICMS_CSON, ICMS_CST, ICMS_orig or ICMS_modBC list stores for the item shown as
  // `mostrado` (a situation also by its bare code: "60" is "60 - ICMS cobrado anteriormente por
  // ST"); empty when the list offers no such item, or for another column.
  static std::string valorDaLista(const std::string& coluna, const std::string& mostrado);
  bool digitar(const std::string& coluna, const std::string& texto);

  void FormCreate() override;
  // Activation; a new product for a user who may not create one is refused (AcessoRecusado).
  void FormActivate();
  // "Salvar"; a product opened and left as it was says kMsgNadaAlterado and stays open.
  void BtnGravarClick() override;
  static constexpr const char* kMsgNadaAlterado = "Nenhuma alteração para gravar.";
  // The tooltip of the price and tax boxes locked for the user's level.
  static constexpr const char* kDicaPrecoTributacao = "Preço e impostos: somente nível 2 ou 1 altera.";
  void btnsaveGoClick();           // "Salvar e continuar"
  void BtnCancelarClick() override;
  // Saves the product and its movement in one transaction. For a user who may not change prices
  // and taxes, a changed price or tax box refuses the save (AcessoRecusado, nothing written) and
  // the save leaves those columns as the table holds them.
  void Gravar();

  WindowArgs resultado() const { return {{"idproduto", std::to_string(idproduto)}}; }

  // Some of what "Salvar" refuses, naming the product by its DESCRICAO (the xProd typed when it is
  // empty); the whole rule is cadastro_fiscal::cadastroVendavel's.
  static std::string msgCestInvalido(const std::string& texto);  // "CEST inválido: '<texto>' (são 7 dígitos)."
  static std::string msgNcmInvalido(const std::string& texto);   // "NCM inválido: '<texto>' (são 8 dígitos)."
  // "Código de barras inválido: <código> (dígito verificador)." or "(prefixo)".
  static std::string msgGtinInvalido(const std::string& codigo, const std::string& falha);
  // `codigo` as the clerk reads it: "CST 10", "CSOSN 201".
  static std::string msgSemST(const std::string& descricao, const std::string& codigo);
  static std::string msgCredito(const std::string& descricao);  // CSOSN 101
  static std::string msgSemCest(const std::string& descricao, const std::string& codigo);

 private:
  // The product's tax record read by the one rule before anything is written: its first fault a
  // platform::FieldError naming the box (the view gives it the focus); a sound record gets each
  // code and rate back as the rule read it (the NCM and CEST without dots, each rate in pt-BR form).
  void conferirCadastroFiscal();
  // The CST chosen and conferirCadastroFiscal: what "Salvar" refuses before anything is written.
  void conferirAntesDeGravar();
  void novoProduto();
  bool somenteLeitura(const std::string& coluna) const;
  bool nadaAlterado() const;
  // The price and tax columns as the boxes showed them at the opening, and as the row held them.
  std::map<std::string, std::string> precoTributacaoMostrado_, precoTributacaoLido_;
};
