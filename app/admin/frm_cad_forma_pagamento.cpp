/*
 * Collects one payment: an amount as text and a type id that must be in the current list.
 * FormCreate chooses the list, either the context's or the dialog's own; definirCampos may then
 * narrow it and preset the fields; FormCloseQuery refuses a bad amount or type; and resultado
 * hands both texts back.
 */
#include "app/admin/frm_cad_forma_pagamento.h"

#include "app/consulta_grade.h"
#include "app/dm_db.h"
#include "app/ui.h"
#include "platform/text.h"
#include "platform/typed_field.h"

void FrmCadFormaPagamento::definirCampos(const WindowArgs& args) {
  edtValor = args.text("edtValor", edtValor);
  lblAvisaResto = args.text("lblAvisaResto", lblAvisaResto);
  edtTipopag = args.text("edtTipopag", edtTipopag);
  const auto de = platform::parseInt(args.text("tipopagDe"));
  const auto ate = platform::parseInt(args.text("tipopagAte"));
  // Both bounds are needed; with one missing or unreadable the full list stays. The range includes
  // its ends: 1 and 5 offer types 1 to 5.
  if (de && ate) {
    consulta_grade::abrir(proprio_, ctx.dmDb.SqlConnection(),
                          std::string(kQryLookFormaPag) + " where tipopag_id between ? and ? order by tipopag_id",
                          {static_cast<int>(*de), static_cast<int>(*ate)});
    // The limited query uses the dialog's own model, so a list shared through the context keeps
    // all its rows.
    lista_ = &proprio_;
  }
}

void FrmCadFormaPagamento::FormCreate() {
  FrmCadMod::FormCreate();
  lblCaptionForm = "Forma de Pagamento";
  if (ctx.lookFormaPag) {
    lista_ = &ctx.lookFormaPag();
  } else {
    consulta_grade::abrir(proprio_, ctx.dmDb.SqlConnection(), kQryLookFormaPag);
    lista_ = &proprio_;
  }
}

bool FrmCadFormaPagamento::FormCloseQuery() {
  if (!bSaveOnClose) return true;
  std::optional<double> valor;
  try {
    valor = platform::readOptionalNumberField("Valor", edtValor);
  } catch (const platform::FieldError& e) {
    foco = "edtValor";
    changed();
    ui.error(e.what());
    return false;
  }
  // An empty box raises no FieldError, so it is caught here with a message of its own.
  if (!valor) {
    foco = "edtValor";
    changed();
    ui.error(kMsgValor);
    return false;
  }
  // A payment of nothing or below it is no payment: the document would be refused.
  if (*valor <= 0) {
    foco = "edtValor";
    changed();
    ui.error("Valor: valor inválido: '" + platform::trim(edtValor) + "'");
    return false;
  }
  // Checks against the list in use, so a preset id outside a limited range is refused: with types
  // 1 to 5, a preset 7 does not pass.
  if (edtTipopag.empty() ||
      consulta_grade::localizar(qryLookFormaPag(), "tipopag_id", QString::fromStdString(edtTipopag)) < 0) {
    foco = "edtTipopag";
    changed();
    ui.error(kMsgTipo);
    return false;
  }
  return true;
}

void FrmCadFormaPagamento::FormClose(ModalResult& result) {
  FrmCadMod::FormClose(result);
  // Trimmed only on OK, so the opener reads the amount without the spaces the check tolerated.
  if (result == ModalResult::Ok) edtValor = platform::trim(edtValor);
}

WindowArgs FrmCadFormaPagamento::resultado() const {
  return {{"edtValor", edtValor}, {"edtTipopag", edtTipopag}};
}

std::string FrmCadFormaPagamento::descricaoTipopag(const std::string& id) const {
  int linha = consulta_grade::localizar(qryLookFormaPag(), "tipopag_id", QString::fromStdString(id));
  if (linha < 0) return {};
  return consulta_grade::valor(qryLookFormaPag(), linha, "descricao").toString().toStdString();
}
