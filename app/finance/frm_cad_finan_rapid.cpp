/*
 * Checks the description, then the amount, and writes one cash row through the finance module. A
 * failed check shows a message, names the box to focus and returns without setting modalResult, so
 * nothing is written.
 */
#include "app/finance/frm_cad_finan_rapid.h"

#include "app/finance/dm_financeiro.h"
#include "app/ui.h"
#include "app/window_args.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/typed_field.h"

void FrmCadFinanRapid::preencher(const WindowArgs& args) {
  tipo = static_cast<int>(args.integer("tipo", 1));
  origem = args.text("origem");
}

void FrmCadFinanRapid::edtDescricaoEnter() {
  foco = "edtValor";
  changed();
}

void FrmCadFinanRapid::BtnGravarClick() {
  if (platform::trimmed(edtDescricao).empty()) {
    ui.message(kMsgDescricao);
    foco = "edtDescricao";
    return;
  }
  // An empty box is an amount of zero, as a currency box reads it.
  const std::string digitado = platform::trim(edtValor);
  std::optional<double> valor;
  try {
    // Empty text becomes 0 and is refused below with kMsgValor, while unreadable text throws and
    // gets a message quoting what was typed.
    valor = platform::readOptionalNumberField("Valor", digitado).value_or(0);
  } catch (const platform::FieldError&) {
    ui.message(platform::invalidValueMessage("Valor", edtValor));
    foco = "edtValor";
    return;
  }
  if (*valor == 0) {
    ui.message(kMsgValor);
    foco = "edtValor";
    return;
  }
  // A user id that does not parse is recorded as 0.
  const auto usuario = platform::parseInt(ctx.usuario.sUserID);
  financeiroId = dm.inserirMovimentoCaixa(tipo, origem, edtDescricao, *valor, usuario ? *usuario : 0,
                                          ctx.clock.today());
  modalResult = ModalResult::Ok;
}
