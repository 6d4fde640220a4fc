/*
 * Carries a period into a dialog and back as dd/mm/yyyy text. pedirPeriodo formats the dates,
 * opens the window and parses the fields of an accepted result, while preencher and resultado use
 * the same two field names on the dialog's side, so a key must be renamed in all of them together.
 */
#include "frontend/vis/frm_fil_nfe.h"

#include "app/janelas.h"
#include "app/ui.h"
#include "platform/text.h"

void FrmFilNfe::FormCreate() {
  FrmCadMod::FormCreate();
  lblCaptionForm = kTitulo;
}

void FrmFilNfe::preencher(const WindowArgs& args) {
  // Each date is parsed on its own, so one unreadable field does not keep the other from being
  // set.
  if (auto d = platform::parseDateBr(args.text("DateEdit1"))) DateEdit1 = *d;
  if (auto d = platform::parseDateBr(args.text("DateEdit2"))) DateEdit2 = *d;
}

WindowArgs FrmFilNfe::resultado() const {
  return {{"DateEdit1", platform::formatDate(DateEdit1)}, {"DateEdit2", platform::formatDate(DateEdit2)}};
}

namespace frontend {

std::optional<std::pair<platform::Date, platform::Date>> pedirPeriodo(::Ui& ui, const platform::Date& inicio,
                                                                      const platform::Date& fim) {
  const WindowResult r = ui.openWindow(
      janela::FrmFilNfe, {{"DateEdit1", platform::formatDate(inicio)}, {"DateEdit2", platform::formatDate(fim)}});
  if (!r.accepted) return std::nullopt;
  const auto ini = platform::parseDateBr(r.fields.text("DateEdit1"));
  const auto fin = platform::parseDateBr(r.fields.text("DateEdit2"));
  // A dialog that said OK without two dates changes nothing rather than searching a zero date.
  if (!ini || !fin) return std::nullopt;
  return std::make_pair(*ini, *fin);
}

}  // namespace frontend
