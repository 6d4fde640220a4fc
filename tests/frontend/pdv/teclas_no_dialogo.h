#pragma once
// A modal window worked as the cashier works it once the code about to run opens it: as soon as a
// modal window holding the named control is the active window, the keys are typed into it one by
// one. Each opening gets the next string of keys; a window is typed into once.

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "tests/support/waits.h"
#include "tests/support/window_harness.h"

namespace testsupport {

class TeclasNaJanela {
 public:
  TeclasNaJanela(QString controle, QStringList vezes) : controle_(std::move(controle)), vezes_(std::move(vezes)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible() || !w->findChild<QWidget*>(controle_) || w == ultima_) return;
      if (abertas >= vezes_.size()) return;
      ultima_ = w;
      timer_.stop();
      QPointer<QWidget> janela = w;
      if (auto* aviso = w->findChild<QLabel*>("lblAvisaResto")) avisos << aviso->text();
      for (QChar tecla : vezes_[abertas++]) {
        // A window that opened another one over it gets the focus back once that one closed, as
        // the window system gives it back.
        if (!janela || !janela->isVisible()) break;
        if (QApplication::activeWindow() != janela) {
          QApplication::setActiveWindow(janela);
          if (!QTest::qWaitForWindowActive(janela, kWaitMs)) break;
        }
        typeKeys(QString(tecla));
      }
      timer_.start(10);
    });
    timer_.start(10);
  }
  qsizetype abertas = 0;  // the openings typed into so far
  QStringList avisos;     // the payment dialog's notice of the amount missing, per opening

 private:
  QString controle_;
  QStringList vezes_;
  QTimer timer_;
  QPointer<QWidget> ultima_;  // the window typed into last
};


}  // namespace testsupport
