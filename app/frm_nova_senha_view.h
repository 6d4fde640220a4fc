#pragma once
// The new password's window. Enter in "Nova Senha" moves to "Confirma Nova Senha :", Enter there
// is OK; Escape cancels.

#include <QLabel>
#include <QLineEdit>

#include "app/form_view.h"
#include "app/frm_nova_senha.h"

class FrmNovaSenhaView : public FormView {
 public:
  FrmNovaSenhaView(FrmNovaSenha& controller, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;
  bool FormShortCut(QKeyEvent* e) override;

  FrmNovaSenha& c;
  QLineEdit* EdtSenha = nullptr;
  QLineEdit* EdtCSenha = nullptr;
  QPushButton* BtnOk = nullptr;
  QPushButton* BtnCancelar = nullptr;
};
