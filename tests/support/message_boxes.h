#pragma once
// The message boxes a window shows while the test drives it: each one's text is recorded and the
// box closed as its OK closes it, so an action that refuses something can be followed to the end.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <string>
#include <vector>

namespace testsupport {

class MessageBoxes {
 public:
  MessageBoxes() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); m && m->isVisible()) {
        texts.push_back(m->text().toStdString());
        m->done(0);
      }
    });
    timer_.start(10);
  }
  std::vector<std::string> texts;

 private:
  QTimer timer_;
};

}  // namespace testsupport
