#include "tests/support/window_harness.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "tests/support/waits.h"

namespace testsupport {

QStringList menuItems(const QMenu& menu, bool enabledOnly) {
  QStringList out;
  for (QAction* a : menu.actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    if (QMenu* sub = a->menu()) {
      for (const QString& s : menuItems(*sub, enabledOnly)) out << a->text() + " > " + s;
    } else if (!enabledOnly || a->isEnabled()) {
      out << a->text();
    }
  }
  return out;
}

QStringList buttonsCutWhenFocused(QWidget* window) {
  QStringList cut;
  for (QPushButton* b : window->findChildren<QPushButton*>()) {
    if (!b->isVisible() || b->focusPolicy() == Qt::NoFocus) continue;
    b->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.state |= QStyle::State_HasFocus;
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    QString caption = b->text();
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
    if (b->fontMetrics().horizontalAdvance(caption) > room.width() ||
        b->fontMetrics().height() > b->height())
      cut << b->text();
  }
  return cut;
}

PopupSeen rightClickRow(QAbstractItemView* grid, int row, int column) {
  PopupSeen seen;
  QWidget* viewport = grid->viewport();
  const QPoint p = grid->visualRect(grid->model()->index(row, column)).center();
  QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, p);
  QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, p);
  // A popup may run its own event loop (exec) inside the event's delivery, or open and return
  // (popup): the look happens from the event loop in both cases.
  bool looked = false;
  QTimer::singleShot(0, grid, [&] {
    looked = true;
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      seen.opened = true;
      seen.items = menuItems(*menu);
      seen.enabledItems = menuItems(*menu, true);
      menu->close();
    }
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, p, viewport->mapToGlobal(p));
  QApplication::sendEvent(viewport, &event);
  // A menu that never opens is what `seen.opened` tells the caller; the wait's own answer adds nothing.
  static_cast<void>(QTest::qWaitFor([&] { return looked; }, kWaitMs));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return seen;
}

namespace {

QString textOf(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  return w ? w->property("text").toString() : QString();
}

QWidget* focusOrWindow(QWidget* dialog) {
  QWidget* f = QApplication::focusWidget();
  return f && f->window() == dialog->window() ? f : dialog;
}

DialogEnd endOf(QWidget* dialog) {
  QCoreApplication::processEvents();
  DialogEnd end;
  end.hidden = !dialog->isVisible();
  if (auto* d = qobject_cast<QDialog*>(dialog)) end.result = d->result();
  return end;
}

}  // namespace

Typed typeKeys(const QString& keys, int gapMs) {
  Typed t;
  QPointer<QWidget> start = QApplication::focusWidget();
  t.startedIn = start;
  for (QChar ch : keys) {
    // Where the window system delivers a key: to an open popup (its focused control, else the
    // popup itself), as a list opened under a box would take it; otherwise to the focused control.
    QWidget* target = QApplication::activePopupWidget();
    if (target && target->focusWidget()) target = target->focusWidget();
    if (!target) target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    if (!target) break;
    if (ch == '\n')
      QTest::keyClick(target, Qt::Key_Return);
    else
      QTest::keyClick(target, ch.toLatin1());
    if (gapMs > 0)
      QTest::qWait(gapMs);
    else
      QCoreApplication::processEvents();
  }
  t.endedIn = QApplication::focusWidget();
  t.text = textOf(start);
  return t;
}

DialogEnd pressEscape(QWidget* dialog) {
  QTest::keyClick(focusOrWindow(dialog), Qt::Key_Escape);
  return endOf(dialog);
}

DialogEnd requestClose(QWidget* dialog) {
  // What the platform does on the frame's close button: a close event to the top-level window,
  // which hands it to its widget.
  QWindow* window = dialog->window()->windowHandle();
  QCloseEvent event;
  if (window)
    QApplication::sendEvent(window, &event);
  else
    QApplication::sendEvent(dialog, &event);
  return endOf(dialog);
}

}  // namespace testsupport
