#pragma once
// "Alterar minha senha"'s window. Enter moves to the next box, Enter in "Confirma Nova Senha :" is
// OK; Escape cancels.

#include <QLineEdit>

#include "app/form_view.h"
#include "app/frm_alterar_senha.h"

class FrmAlterarSenhaView : public FormView {
 public:
  FrmAlterarSenhaView(FrmAlterarSenha& controller, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;
  bool FormShortCut(QKeyEvent* e) override;

  FrmAlterarSenha& c;
  QLineEdit* EdtSenhaAtual = nullptr;
  QLineEdit* EdtSenha = nullptr;
  QLineEdit* EdtCSenha = nullptr;
  QPushButton* BtnOk = nullptr;
  QPushButton* BtnCancelar = nullptr;
};
