#pragma once
// Small pieces the views of these windows share: a labelled box in a form layout, a box whose
// typing goes to a controller field, and focusing the box a refused closing names.

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

#include <string>

namespace admin_views {

// A line edit named `nome`, added to `form` under `rotulo`; each edit goes to `*campo`.
QLineEdit* caixa(QFormLayout* form, const char* nome, const QString& rotulo, std::string* campo,
                 bool senha = false);
// Focuses the child of `janela` named `foco` (when one is) and clears `foco`.
void focar(QWidget* janela, std::string& foco);

}  // namespace admin_views
