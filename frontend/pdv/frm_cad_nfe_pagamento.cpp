/*
 * Keeps the payments of one sale both in nfe_pagamento and in a list in memory. Adding or deleting
 * a payment writes to the database first, then qryGrid() reads the rows back and works out what is
 * left of the total. The opener has to set iddanota and EdtTotal before FormActivate(), since that
 * first load uses both. Closing with any result but Ok removes the sale's rows again.
 */
#include "frontend/pdv/frm_cad_nfe_pagamento.h"

#include <QSqlQuery>
#include <QVariant>
#include <stdexcept>

#include "app/dm_db.h"
#include "app/escolhas_operador.h"
#include "app/janelas.h"
#include "app/ui.h"
#include "frontend/dados/dm_nfe.h"
#include "platform/text.h"

using platform::Currency;

FrmCadNfePagamento::FrmCadNfePagamento(AppContext& contexto, DmNFE& dmNFE, Ui& operador)
    : FrmCadMod(contexto), dmNFE_(dmNFE), ui_(operador) {}

void FrmCadNfePagamento::FormCreate() {
  FrmCadMod::FormCreate();
  lblCaptionForm = kCaption;
}

std::string FrmCadNfePagamento::formatar(Currency valor) { return platform::formatFloat("#,##0.00", valor.toDouble()); }

std::string FrmCadNfePagamento::somaDifere(Currency soma, Currency total) {
  return "A soma dos pagamentos (" + formatar(soma) + ") difere do total da nota (" + formatar(total) + ")";
}

void FrmCadNfePagamento::qryGrid() {
  QSqlQuery q = dmNFE_.dmDb().session().execBound(
      std::string(ListasNfe::kQryPagamentosDaNota) + " order by pg.NFE_PAGAMENTO_ID", {iddanota});
  pagamentos.clear();
  while (q.next()) {
    Pagamento p;
    p.NFE_PAGAMENTO_ID = q.value("NFE_PAGAMENTO_ID").toInt();
    p.NFE_TIPOPAG_ID = q.value("NFE_TIPOPAG_ID").toInt();
    p.DESCRICAO = q.value("DESCRICAO").toString().toStdString();
    p.VALOR = Currency::fromDouble(q.value("VALOR").toDouble());
    pagamentos.push_back(std::move(p));
  }
  // Every reload puts the current row back on the first payment, so deleting the third of three
  // leaves the first one current; -1 on an empty list makes excluirPagamento() do nothing.
  linhaAtual = pagamentos.empty() ? -1 : 0;
  // May go below zero: payments of 50,00 on a total of 43,95 leave -6,05, which taZerado() also
  // counts as covered.
  EdtResto = EdtTotal - somaNota();
  changed();
}

Currency FrmCadNfePagamento::somaNota() const {
  Currency soma;
  for (const auto& p : pagamentos) soma += p.VALOR;
  return soma;
}

void FrmCadNfePagamento::FormActivate() { qryGrid(); }

void FrmCadNfePagamento::adicionarPagamento() {
  if (taZerado()) {
    ui_.message("Os pagamentos já cobrem o total da nota (" + formatar(EdtTotal) + ")");
    return;
  }
  WindowArgs args{{"lblAvisaResto", " Falta :  " + formatar(EdtResto) + "  Para o Total"},
                  {"tipopagDe", std::to_string(kTipoNfceDe)},
                  {"tipopagAte", std::to_string(kTipoNfceAte)}};
  WindowResult r = ui_.openWindow(janela::FrmCadFormaPagamento, args);
  // Set before the result is looked at, so a cancelled dialog or a refused value also brings the
  // focus back to this button.
  foco = "btnAdicionar";
  if (!r.accepted) return;
  // The dialog refuses to close without an amount and a type; what it gives
  // back is checked again, so a value that is no amount never becomes a payment
  // row.
  auto valor = Currency::parse(r.fields.text("edtValor"));
  auto tipo = platform::parseInt(r.fields.text("edtTipopag"));
  // Nor does an amount of nothing or below it: the note would be refused after the sale is recorded.
  if (!valor) {
    ui_.message("Valor: valor inválido: '" + r.fields.text("edtValor") + "'");
    return;
  }
  if (*valor <= Currency()) {
    ui_.message("Valor: o pagamento deve ser maior que zero");
    return;
  }
  if (!tipo) {
    ui_.message("Tipo de pagamento: escolha um tipo da lista");
    return;
  }
  dmNFE_.dmDb().inserirRegistro(
      "nfe_pagamento",
      {{"NFE_DADOS_ID", iddanota}, {"NFE_TIPOPAG_ID", static_cast<int>(*tipo)}, {"VALOR", valor->toDouble()}},
      "NFE_PAGAMENTO_ID");
  // Has to come before taZerado(), which reads EdtResto: until the reload that still holds the
  // remainder without the new payment.
  qryGrid();
  if (taZerado()) foco = "BtnGravar";
}

void FrmCadNfePagamento::excluirPagamento() {
  if (linhaAtual < 0 || linhaAtual >= static_cast<int>(pagamentos.size())) return;
  dmNFE_.dmDb().executarSql("delete from nfe_pagamento where nfe_pagamento_id = ?",
                            {pagamentos[linhaAtual].NFE_PAGAMENTO_ID});
  qryGrid();
}

// Tests equality and not taZerado(), which an overpaid split would pass too. On a refusal the base
// handler is not run.
void FrmCadNfePagamento::BtnGravarClick() {
  // An NFC-e whose payments differ from its total is refused by the authority:
  // the split is kept only when it covers the sale exactly.
  if (somaNota() != EdtTotal) {
    ui_.message(somaDifere(somaNota(), EdtTotal));
    return;
  }
  FrmCadMod::BtnGravarClick();
}

bool FrmCadNfePagamento::FormCloseQuery() {
  if (modalResult == ModalResult::Ok || pagamentos.empty()) return true;
  return confirmarPadraoNao(ui_, kPerguntaDescartar);
}

void FrmCadNfePagamento::FormClose(ModalResult& result) {
  // The base receives the result by reference and runs first, so the test below sees the value it
  // leaves.
  FrmCadMod::FormClose(result);
  // Deletes by sale, not by the rows in the list, so payments recorded before this window opened
  // go too.
  if (result != ModalResult::Ok)
    dmNFE_.dmDb().executarSql("delete from nfe_pagamento where nfe_dados_id = ?", {iddanota});
}
