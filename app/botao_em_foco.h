#pragma once
// Enter or Space on a focused button presses it, in the windows worked by keyboard alone (the
// record editor's "Enter moves to the next control" stays for the boxes), and the focused button
// shows it has the focus.

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>
#include <QSize>
#include <QString>

#include <algorithm>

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
// The frame's border and padding around a focused button's caption, each side.
inline constexpr int kBordaFoco = 2, kFolgaHorizontal = 12, kFolgaVertical = 3;

// The least size a button needs to show `legenda` whole inside the focus frame (its keyboard mark
// "&" not drawn).
inline QSize tamanhoComMoldura(const QFontMetrics& fm, QString legenda) {
  legenda.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
  return {fm.horizontalAdvance(legenda) + 2 * (kBordaFoco + kFolgaHorizontal) + 4,
          fm.height() + 2 * (kBordaFoco + kFolgaVertical)};
}

inline void moldurarFoco(QWidget* janela) {
  static const QString kRegra = QStringLiteral(
      "QPushButton:focus { border: 2px solid rgb(60, 141, 188); border-radius: 3px;"
      " background-color: palette(button); padding: 3px 12px; }");
  if (!janela->styleSheet().contains(kRegra)) janela->setStyleSheet(janela->styleSheet() + kRegra);
  // The layout sizes a button by its look without the focus: the frame's padding would then cut
  // the caption of the focused button on both sides. Each button gets room for it beforehand.
  for (QPushButton* b : janela->findChildren<QPushButton*>()) {
    // A button that never takes the focus never wears the frame.
    if (b->focusPolicy() == Qt::NoFocus) continue;
    const QSize minimo = tamanhoComMoldura(b->fontMetrics(), b->text());
    b->setMinimumSize(std::max(b->minimumWidth(), minimo.width()), std::max(b->minimumHeight(), minimo.height()));
  }
}

}  // namespace botao_em_foco
