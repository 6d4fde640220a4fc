#pragma once
// Enter or Space on a focused button presses it, in the windows worked by keyboard alone (the
// record editor's "Enter moves to the next control" stays for the boxes).

#include <QKeyEvent>
#include <QPushButton>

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

}  // namespace botao_em_foco
