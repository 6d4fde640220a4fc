#pragma once
// A combo box whose list drops down under the box (or over it when the screen has no room below),
// the same place every time. Some styles open a non-editable combo box's list as a menu centred on
// the current entry, so the row under the mouse changes with the entry chosen last and the same
// click picks a different entry from one time to the next. Every combo box of the point of sale
// and of the payment dialog goes through this, and so do the look-up boxes' lists.
//
// Where a list opens is taken from where the box really is on the screen, asked of the window
// system when the list opens. The position the toolkit keeps for a window is the one it asked for
// or last heard of: a window manager that places a dialog elsewhere (its own placement rule, a
// frame around it) can leave that position behind, and a list placed from it opens away from its
// box.

#include <QComboBox>
#include <QPoint>
#include <QProxyStyle>
#include <QRect>

namespace lista_abaixo {

// The application's style, except that a combo box's list is never a menu placed over the box.
class EstiloListaAbaixo : public QProxyStyle {
 public:
  int styleHint(StyleHint dica, const QStyleOption* opcao = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* retorno = nullptr) const override {
    if (dica == QStyle::SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(dica, opcao, widget, retorno);
  }
};

// Where the point `local` of `w` is on the screen, as the window system reports it now (the
// toolkit's own mapping where there is no window system to ask, as offscreen).
QPoint naTela(const QWidget* w, const QPoint& local = QPoint(0, 0));

// Where the list of `altura` pixels of the box whose screen rectangle is `caixa` opens on a
// screen whose free area is `tela`: its top-left corner, right under the box, or right over it
// when the list does not fit below and fits better above.
QPoint posicaoDaLista(const QRect& caixa, int altura, const QRect& tela);

// From now on, every time the list `lista` (a window of its own) opens, it opens under `caixa`
// (or over it), wherever the toolkit placed it. The watch lives as long as the box.
void manterSob(QWidget* lista, QWidget* caixa);

// The box's list opens below it from now on; the style lives as long as the box.
void abrirAbaixo(QComboBox* caixa);

}  // namespace lista_abaixo
