#pragma once
// A popup menu on a control, built afresh each time it opens (so an item can depend on the current
// row), shown only when it has items.

#include <QMenu>
#include <QWidget>

template <class F>
void menuDeContexto(QWidget* alvo, F&& montar) {
  alvo->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(alvo, &QWidget::customContextMenuRequested, alvo, [alvo, montar](const QPoint& p) {
    QMenu menu(alvo);
    montar(menu);
    if (!menu.isEmpty()) menu.exec(alvo->mapToGlobal(p));
  });
}
