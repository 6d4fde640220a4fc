#pragma once
// Driving the real windows as an operator does: a right-click on a grid row that goes the window
// system's way (press and release on the viewport, then the context-menu event), keys typed one by
// one into whatever control has the focus at that moment, and a dialog closed by Escape or by its
// close request. Nothing here calls a window's menu builders or sets a box's text directly.

#include <QString>
#include <QStringList>

#include <ostream>

class QAbstractItemView;
class QMenu;
class QWidget;

namespace testsupport {

// The popup a right-click opened: its item texts, a submenu's items as "Submenu > Item".
struct PopupSeen {
  bool opened = false;
  QStringList items;
  QStringList enabledItems;  // the same, only the items that can be chosen
};

// Right-clicks the cell (row, column) of a grid: a right-button press and release on the grid's
// viewport at the cell's centre, then the context-menu event (reason Mouse) sent to the viewport.
// Reads the popup that opened (the application's active popup widget) and closes it.
PopupSeen rightClickRow(QAbstractItemView* grid, int row, int column = 0);

// The item texts of a menu, a submenu's items as "Submenu > Item".
QStringList menuItems(const QMenu& menu, bool enabledOnly = false);

// What typing left behind.
struct Typed {
  QWidget* startedIn = nullptr;  // the control that had the focus before the first key
  QWidget* endedIn = nullptr;    // the control that has the focus after the last key
  QString text;                  // the first control's text (a line edit's or a combo box's)
};

// Types `keys` one key at a time where the window system sends each key: to the popup open at that
// moment (a list shown under a box), else to the control that has the focus, with
// `gapMs` milliseconds between keys (0: a bar-code scanner, events handled between keys as the
// event loop does). "\n" is Enter.
Typed typeKeys(const QString& keys, int gapMs = 0);

// How a dialog ended.
struct DialogEnd {
  bool hidden = false;
  int result = -1;  // QDialog::result(); -1 when the window is no dialog
};

// The captions of the buttons of `window` that the window would draw cut: each button that takes
// the focus is given it (its focus frame drawn as the operator sees it) and its caption, without
// its keyboard mark, measured in its font against the room the style leaves for it.
QStringList buttonsCutWhenFocused(QWidget* window);

// Escape pressed in the dialog's focused control (the dialog itself when nothing has focus).
DialogEnd pressEscape(QWidget* dialog);
// The window system's close request (the frame's X, Alt+F4) delivered to the dialog's window.
DialogEnd requestClose(QWidget* dialog);

}  // namespace testsupport

// Test failures show a list of texts as its texts.
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << "{";
  for (qsizetype i = 0; i < l.size(); ++i) *os << (i ? ", \"" : "\"") << l[i].toStdString() << "\"";
  *os << "}";
}
