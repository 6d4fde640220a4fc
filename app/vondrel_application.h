#pragma once
// The program's QApplication. Every window handler already runs under the views' exception guard;
// this is the last line behind it: an exception that still reaches the event loop is shown as
// the system's default handler would show it, instead of ending the program.

#include <QApplication>

class VondrelApplication : public QApplication {
 public:
  VondrelApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
