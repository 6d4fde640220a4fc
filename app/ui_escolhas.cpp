/*
 * Asks the operator for two things the Ui port has no call for: a Yes/No question that defaults to
 * No, and a text of several lines. Both functions choose the same way: a Ui that is also a
 * UiEscolhas answers by itself, a QtUi gets a dialog built here over its own window, and any other
 * Ui falls back to its plain confirm or inputBox.
 */
#include "app/ui_escolhas.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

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
  if (!qt) return ui.confirm(text, caption);
  // The Qt port's question, its buttons in Portuguese, "Não" the default.
  QMessageBox box(QMessageBox::Question, titulo(caption), toQ(text).replace("\r\n", "\n"), QMessageBox::NoButton,
                  qt->dono());
  QPushButton* sim = box.addButton("&Sim", QMessageBox::YesRole);
  QPushButton* nao = box.addButton("&Não", QMessageBox::NoRole);
  box.setDefaultButton(nao);
  // Esc or closing the box counts as "Não", so the comparison below is true only when "Sim" itself
  // was pressed.
  box.setEscapeButton(nao);
  box.exec();
  return box.clickedButton() == sim;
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
  // An accepted empty text comes back as an empty string, distinct from the nothing of a cancel.
  if (d.exec() != QDialog::Accepted) return std::nullopt;
  return fromQ(d.textValue());
}
