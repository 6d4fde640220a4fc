#pragma once
// The splash window of the start-up: the product's names and its gauge, advanced once for each
// module and window created.

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

class FrmSplash : public QWidget {
 public:
  FrmSplash();
  // Advances the gauge by one and paints it at once.
  void avancar();
  QProgressBar* Gauge1 = nullptr;
};
