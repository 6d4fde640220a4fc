#pragma once
// Choosing an item of a popup as the operator does: whatever opens the popup (a right-click on a
// grid row, a click on a label) runs, then the item is clicked with the left button in the popup
// that opened, its submenu first opened the same way ("Submenu > Item"). The item's handler runs
// from the menu's own mouse event, as on screen.

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

#include "tests/support/waits.h"
#include "tests/support/window_harness.h"

namespace testsupport {

struct PopupChoice {
  bool opened = false;
  QStringList items;         // what the popup showed, as PopupSeen has them
  QStringList enabledItems;  // the same, only the items that can be chosen
  bool clicked = false;      // the item was found and clicked
  bool menuGone = false;     // the popup's menu object no longer exists afterwards
};

namespace popup_item_detalhe {

inline QAction* acaoDeTexto(QMenu& menu, const QString& texto) {
  for (QAction* a : menu.actions())
    if (!a->isSeparator() && a->isVisible() && a->text() == texto) return a;
  return nullptr;
}

// A left click in `menu` on `acao`, the pointer first moved onto it.
inline void clicar(QMenu& menu, QAction* acao) {
  const QPoint centro = menu.actionGeometry(acao).center();
  QTest::mouseMove(&menu, centro);
  QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, centro);
}

}  // namespace popup_item_detalhe

// Runs `abrir`, then chooses `caminho` ("Item" or "Submenu > Item") in the popup it opened.
inline PopupChoice chooseInPopup(const std::function<void()>& abrir, const QString& caminho) {
  PopupChoice escolha;
  QPointer<QMenu> aberto;
  bool olhou = false;
  // The popup may be shown by popup() (abrir returns) or exec() (abrir returns when it closes):
  // the choice is made from the event loop in both cases.
  QObject contexto;  // a look not made by the time this returns is dropped with it
  QTimer::singleShot(0, &contexto, [&] {
    olhou = true;
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    aberto = menu;
    escolha.opened = true;
    escolha.items = menuItems(*menu);
    escolha.enabledItems = menuItems(*menu, true);
    const QStringList partes = caminho.split(" > ");
    QMenu* atual = menu;
    for (qsizetype i = 0; i < partes.size(); ++i) {
      QAction* acao = popup_item_detalhe::acaoDeTexto(*atual, partes[i]);
      if (!acao) break;
      if (i + 1 < partes.size()) {
        if (!acao->menu()) break;
        popup_item_detalhe::clicar(*atual, acao);
        if (!QTest::qWaitFor([&] { return QApplication::activePopupWidget() == acao->menu(); }, kWaitMs)) break;
        atual = acao->menu();
        continue;
      }
      escolha.clicked = true;
      popup_item_detalhe::clicar(*atual, acao);
    }
    // What was not chosen is closed, as a click elsewhere would.
    while (QWidget* p = QApplication::activePopupWidget()) p->close();
  });
  abrir();
  if (!QTest::qWaitFor([&] { return olhou; }, kWaitMs)) return escolha;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  escolha.menuGone = escolha.opened && aberto.isNull();
  return escolha;
}

// The right-click on the cell (row, column) of a grid, as rightClickRow makes it.
inline std::function<void()> rightClickOn(QAbstractItemView* grid, int row, int column = 0) {
  return [grid, row, column] {
    QWidget* viewport = grid->viewport();
    const QPoint p = grid->visualRect(grid->model()->index(row, column)).center();
    QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, p);
    QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, p);
    QContextMenuEvent event(QContextMenuEvent::Mouse, p, viewport->mapToGlobal(p));
    QApplication::sendEvent(viewport, &event);
  };
}

// The right-click in the middle of a control.
inline std::function<void()> rightClickOn(QWidget* control) {
  return [control] {
    const QPoint p = control->rect().center();
    QTest::mousePress(control, Qt::RightButton, Qt::NoModifier, p);
    QTest::mouseRelease(control, Qt::RightButton, Qt::NoModifier, p);
    QContextMenuEvent event(QContextMenuEvent::Mouse, p, control->mapToGlobal(p));
    QApplication::sendEvent(control, &event);
  };
}

}  // namespace testsupport
