/*
 * Asks the operator a question through the most capable interface the given Ui has: UiEscolhas
 * first, then the Qt dialogs, then the basic Ui calls, with dynamic_cast choosing at each call.
 */
#include "app/escolhas_operador.h"

#include <QApplication>
#include <QInputDialog>

#include "app/qt_ui.h"
#include "platform/db/db_session.h"

using platform::db::fromQ;
using platform::db::toQ;

namespace {
QString titulo(const std::string& caption) {
  return caption.empty() ? QApplication::applicationDisplayName() : toQ(caption);
}
}  // namespace

bool confirmarPadraoNao(Ui& ui, const std::string& text, const std::string& caption) {
  if (auto* escolhas = dynamic_cast<UiEscolhas*>(&ui)) return escolhas->confirmDefaultNo(text, caption);
  auto* qt = dynamic_cast<QtUi*>(&ui);
  // On this fallback the default button is whatever the Ui's own confirm gives.
  if (!qt) return ui.confirm(text, caption);
  return perguntarSimNao(qt->dono(), text, caption, false);
}

std::optional<std::string> pedirTextoLongo(Ui& ui, const std::string& caption, const std::string& prompt,
                                           const std::string& value) {
  if (auto* escolhas = dynamic_cast<UiEscolhas*>(&ui)) return escolhas->inputText(caption, prompt, value);
  auto* qt = dynamic_cast<QtUi*>(&ui);
  if (!qt) return ui.inputBox(caption, prompt, value);
  QInputDialog d(qt->dono());
  d.setWindowTitle(titulo(caption));
  d.setLabelText(toQ(prompt).replace("\r\n", "\n"));
  d.setOption(QInputDialog::UsePlainTextEditForTextInput);
  d.setTextValue(toQ(value));
  d.setOkButtonText("OK");
  d.setCancelButtonText("Cancelar");
  // Cancelling gives nullopt, while accepting an empty box gives an empty string; callers can tell
  // the two apart.
  if (d.exec() != QDialog::Accepted) return std::nullopt;
  return fromQ(d.textValue());
}
