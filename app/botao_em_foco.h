#pragma once
// Enter or Space on a focused button presses it, in the windows worked by keyboard alone (the
// record editor's "Enter moves to the next control" stays for the boxes), and the focused button
// shows it has the focus.

#include <QKeyEvent>
#include <QPushButton>
#include <QString>

namespace botao_em_foco {

inline bool ehEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

// True when `e` pressed the button `foco` is.
inline bool pressionar(const QKeyEvent* e, QWidget* foco) {
  if (!ehEnter(e) && e->key() != Qt::Key_Space) return false;
  auto* b = qobject_cast<QPushButton*>(foco);
  if (!b) return false;
  b->click();
  return true;
}

// The focused button of `janela` drawn with a frame in the title panel's blue, whatever moved the
// focus there: the style draws its own focus mark only after Tab, and in these windows the focus
// moves to the button the operator goes on with (Enter presses it) by the program's choice.
inline void moldurarFoco(QWidget* janela) {
  static const QString kRegra = QStringLiteral(
      "QPushButton:focus { border: 2px solid rgb(60, 141, 188); border-radius: 3px;"
      " background-color: palette(button); padding: 3px 12px; }");
  if (!janela->styleSheet().contains(kRegra)) janela->setStyleSheet(janela->styleSheet() + kRegra);
}

}  // namespace botao_em_foco
