#pragma once
// The login dialog's window. Enter in the password box logs in, elsewhere it moves to the next
// box; Escape cancels.

#include <QLabel>
#include <QLineEdit>

#include "app/form_view.h"
#include "app/frm_login.h"

class FrmLoginView : public FormView {
 public:
  FrmLoginView(FrmLogin& controller, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;
  bool FormShortCut(QKeyEvent* e) override;

  FrmLogin& c;
  QLineEdit* EdtLogin = nullptr;
  QLineEdit* EdtSenha = nullptr;
  QPushButton* BtnEntrar = nullptr;
  QPushButton* BtnCancelar = nullptr;
  QLabel* LblConectando = nullptr;
  QLabel* ImgConectand = nullptr;
  QLabel* LblHint = nullptr;
};
