#pragma once
// Popup menus on controls and grids, built afresh each time they open (so an item can depend on
// the current row), shown only when they have items.

#include <QAbstractItemView>
#include <QMenu>
#include <QWidget>

namespace menu_contexto_detalhe {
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
  QObject::connect(alvo, &QWidget::customContextMenuRequested, alvo, [alvo, montar](const QPoint& p) {
    menu_contexto_detalhe::abrir(alvo, montar, alvo->mapToGlobal(p));
  });
}

// Runs `abrir(global position)` on a right-click in a grid. A grid is a scroll area: the
// context-menu event its viewport receives is handed to the grid itself, so the policy that
// counts is the grid's (one set on the viewport is never asked), and the position it reports is
// the viewport's.
template <class F>
void aoMenuDaGrade(QAbstractItemView* grade, F&& abrir) {
  grade->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(grade, &QWidget::customContextMenuRequested, grade,
                   [grade, abrir](const QPoint& p) { abrir(grade->viewport()->mapToGlobal(p)); });
}

// A popup on a grid, built by `montar(QMenu&)` each time it opens.
template <class F>
void menuDeGrade(QAbstractItemView* grade, F&& montar) {
  aoMenuDaGrade(grade, [grade, montar](const QPoint& global) { menu_contexto_detalhe::abrir(grade, montar, global); });
}
