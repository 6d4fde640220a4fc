/*
 * Builds a fixed-size, frameless start-up window, centred on the primary screen, with an icon,
 * five captions and a progress bar in one column. The constructor does not show it: the caller
 * does, then calls avancar once per finished step.
 */
#include "app/frm_splash.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

FrmSplash::FrmSplash() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName("frmSplash");
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(60, 141, 188));
  pal.setColor(QPalette::WindowText, Qt::white);
  setPalette(pal);

  auto* tudo = new QVBoxLayout(this);
  tudo->setContentsMargins(28, 20, 28, 20);
  auto rotulo = [&](const QString& texto, int pontos, bool negrito) {
    auto* l = new QLabel(texto, this);
    QFont f = l->font();
    f.setPointSize(pontos);
    f.setBold(negrito);
    l->setFont(f);
    tudo->addWidget(l);
    return l;
  };
  auto* logo = new QLabel(this);
  logo->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(64, 64));
  tudo->addWidget(logo);
  rotulo("VONDREL", 34, true);
  rotulo("Emissor Fiscal", 14, true);
  rotulo("Automação fiscal", 11, false);
  rotulo("Gerenciador Comercial Completo", 11, false);
  tudo->addStretch(1);
  rotulo("Corvanex Automação Comercial", 9, false);
  Gauge1 = new QProgressBar(this);
  Gauge1->setObjectName("Gauge1");
  // Eleven calls to avancar fill the bar; QProgressBar ignores a value beyond its range, so
  // further calls leave it full.
  Gauge1->setRange(0, 11);
  Gauge1->setValue(0);
  Gauge1->setTextVisible(false);
  tudo->addWidget(Gauge1);
  setFixedSize(460, 300);
  if (QScreen* tela = QGuiApplication::primaryScreen()) move(tela->availableGeometry().center() - rect().center());
}

void FrmSplash::avancar() {
  Gauge1->setValue(Gauge1->value() + 1);
  repaint();
  // Pending paints and timers run here, while clicks and keys stay queued until loading is over.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
