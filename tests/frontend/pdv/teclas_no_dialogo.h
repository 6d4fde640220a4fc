#pragma once
// A modal window worked as the cashier works it once the code about to run opens it: as soon as a
// modal window holding the named control is the active window, the keys are typed into it one by
// one. Each opening gets the next string of keys; a window is typed into once.

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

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

// The message boxes and questions a window shows while the test drives it: each one's text is
// recorded; a question is answered with Enter (its default button) or by clicking `resposta`.
class CaixasDeMensagem {
 public:
  CaixasDeMensagem() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!m || !m->isVisible()) return;
      textos.push_back(m->text().toStdString());
      if (m->defaultButton()) padroes.push_back(m->defaultButton()->text().toStdString());
      QPushButton* clicar = nullptr;
      for (QAbstractButton* b : m->buttons())
        if (!resposta.isEmpty() && b->text() == resposta) clicar = static_cast<QPushButton*>(b);
      if (clicar)
        clicar->click();
      else
        QTest::keyClick(m, Qt::Key_Return);
    });
    timer_.start(10);
  }
  QString resposta;  // the button clicked in a question; empty: Enter
  std::vector<std::string> textos;
  std::vector<std::string> padroes;  // each box's default button

 private:
  QTimer timer_;
};

}  // namespace testsupport
