/*
 * Ties a line edit to a controller's string and moves the focus to a widget found by object name,
 * which is why caixa sets that name.
 */
#include "app/admin/admin_views.h"

namespace admin_views {

QLineEdit* caixa(QFormLayout* form, const char* nome, const QString& rotulo, std::string* campo, bool senha) {
  auto* e = new QLineEdit(form->parentWidget());
  e->setObjectName(nome);
  if (senha) e->setEchoMode(QLineEdit::Password);
  form->addRow(rotulo, e);
  // textEdited fires for typing but not for setText, so refilling a box does not write back.
  // `campo` must outlive the box.
  QObject::connect(e, &QLineEdit::textEdited, e, [campo](const QString& t) { *campo = t.toStdString(); });
  return e;
}

void focar(QWidget* janela, std::string& foco) {
  if (foco.empty()) return;
  if (auto* w = janela->findChild<QWidget*>(QString::fromStdString(foco))) w->setFocus();
  foco.clear();
}

}  // namespace admin_views
