#pragma once
// Popup menus on controls and grids, built afresh each time they open (so an item can depend on
// the current row), shown only when they have items.
//
// A menu asked for with the mouse opens where the click was, as the window system reported the
// click (the screen position of the event), never a position worked out from where the toolkit
// believes the window is: a window manager may have placed the window elsewhere. A menu asked for
// with the keyboard opens at its control, placed from where the window really is on the screen.

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QMenu>
#include <QWidget>

#include "app/lista_abaixo.h"

namespace menu_contexto_detalhe {

// Remembers how the request being delivered was made; the request's signal gives only a position
// inside the control.
class Pedido : public QObject {
 public:
  // `alvos`: the widgets that receive the control's context-menu events (a grid's viewport for
  // the mouse, the grid itself for the keyboard).
  Pedido(QObject* dono, std::initializer_list<QWidget*> alvos) : QObject(dono) {
    for (QWidget* w : alvos) w->installEventFilter(this);
  }
  // The screen position for the request whose position inside `w` is `local`.
  QPoint global(const QWidget* w, const QPoint& local) const {
    return doMouse_ ? clique_ : lista_abaixo::naTela(w, local);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::ContextMenu) {
      auto* pedido = static_cast<QContextMenuEvent*>(e);
      doMouse_ = pedido->reason() == QContextMenuEvent::Mouse;
      clique_ = pedido->globalPos();
    }
    return false;
  }

 private:
  bool doMouse_ = false;
  QPoint clique_;
};
template <class F>
void abrir(QWidget* dono, const F& montar, const QPoint& global) {
  auto* menu = new QMenu(dono);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  montar(*menu);
  if (menu->isEmpty()) {
    delete menu;
    return;
  }
  menu->popup(global);
}
}  // namespace menu_contexto_detalhe

// A popup built by `montar(QMenu&)` and opened now at `global` (a control whose click opens it).
template <class F>
void abrirMenu(QWidget* dono, const F& montar, const QPoint& global) {
  menu_contexto_detalhe::abrir(dono, montar, global);
}

// A popup on a plain control (a label, a box).
template <class F>
void menuDeContexto(QWidget* alvo, F&& montar) {
  alvo->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* pedido = new menu_contexto_detalhe::Pedido(alvo, {alvo});
  QObject::connect(alvo, &QWidget::customContextMenuRequested, alvo, [alvo, montar, pedido](const QPoint& p) {
    menu_contexto_detalhe::abrir(alvo, montar, pedido->global(alvo, p));
  });
}

// Runs `abrir(global position)` on a right-click in a grid. A grid is a scroll area: the
// context-menu event its viewport receives is handed to the grid itself, so the policy that
// counts is the grid's (one set on the viewport is never asked), and the position it reports is
// the viewport's.
template <class F>
void aoMenuDaGrade(QAbstractItemView* grade, F&& abrir) {
  grade->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* pedido = new menu_contexto_detalhe::Pedido(grade, {grade->viewport(), grade});
  QObject::connect(grade, &QWidget::customContextMenuRequested, grade, [grade, abrir, pedido](const QPoint& p) {
    abrir(pedido->global(grade->viewport(), p));
  });
}

// A popup on a grid, built by `montar(QMenu&)` each time it opens.
template <class F>
void menuDeGrade(QAbstractItemView* grade, F&& montar) {
  aoMenuDaGrade(grade, [grade, montar](const QPoint& global) { menu_contexto_detalhe::abrir(grade, montar, global); });
}
