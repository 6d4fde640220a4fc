#pragma once
// The payment split of a consumer sale: the payments recorded for the sale in
// nfe_pagamento, an "Adicionar valores" that asks the payment dialog for one
// more, a delete per row, and the amount of the sale still uncovered. The rows
// are written as they are added; "Continuar" keeps them (only once they add up
// to the sale's total). "Cancelar", "X", Escape and the window system's close
// request remove every payment of the sale, after kPerguntaDescartar when there
// is one: a split one key away from "Continuar" is never lost unasked.

#include <string>
#include <vector>

#include "app/frm_cad_mod.h"
#include "platform/currency.h"

class DmNFE;
class Ui;

class FrmCadNfePagamento : public FrmCadMod {
 public:
  FrmCadNfePagamento(AppContext& ctx, DmNFE& dmNFE, Ui& ui);

  // Set by the opener.
  int iddanota = 0;        // NFE_DADOS_ID of the sale
  int Lookidtipopag = 0;   // the sale's selected payment type (not read here)
  std::string edtNumNota;  // the sale's number, as its label shows it
  platform::Currency EdtTotal;

  struct Pagamento {
    int NFE_PAGAMENTO_ID = 0;
    int NFE_TIPOPAG_ID = 0;
    std::string DESCRICAO;
    platform::Currency VALOR;
  };
  // The grid: the sale's payments with their type's description, and the
  // current row.
  std::vector<Pagamento> pagamentos;
  int linhaAtual = -1;
  platform::Currency EdtResto;
  // The control the operator goes on with (an object name), set by a handler for the view; empty
  // leaves the focus where it is.
  std::string foco;

  void FormCreate() override;
  void FormActivate();
  void qryGrid();
  platform::Currency somaNota() const;
  bool taZerado() const { return EdtResto <= platform::Currency(); }

  // "Adicionar valores" (button btnAdicionar): asks the payment dialog for one more payment, its
  // list limited to the types an NFC-e carries (kTipoNfceDe..kTipoNfceAte). Then the focus is on
  // "Adicionar valores" while something of the total remains, on "Continuar" once nothing does.
  void adicionarPagamento();
  // "Excluir este Pagamento" (the grid's popup, Delete in the grid) on the current row.
  void excluirPagamento();
  // "Continuar" refuses while the payments do not add up to the total.
  void BtnGravarClick() override;
  // Any closing but "Continuar" (a handler's Cancel, or the close request, which starts from
  // none) while the sale has payments asks kPerguntaDescartar, "Não" its default: "Não" keeps the
  // window open as it was.
  bool FormCloseQuery() override;
  void FormClose(ModalResult& result) override;
  static constexpr const char* kPerguntaDescartar = "Descartar os pagamentos lançados nesta venda?";

  // "#,##0.00".
  static std::string formatar(platform::Currency valor);
  // "A soma dos pagamentos (20,00) difere do total da nota (43,95)": a split that does not cover
  // the sale, here and at the point of sale's F9.
  static std::string somaDifere(platform::Currency soma, platform::Currency total);

  static constexpr const char* kCaption = "  Formas de pagamento";
  // The payment types that have an NFC-e payment code (tPag): type 0, the commercial notes'
  // "Dinheiro", has none.
  static constexpr int kTipoNfceDe = 1;
  static constexpr int kTipoNfceAte = 99;

 private:
  DmNFE& dmNFE_;
  Ui& ui_;
};
