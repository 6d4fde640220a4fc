#pragma once
// The users list: "Novo" and "Alterar" open the user dialogs on DmUsuario::qryEditUsuario and hand
// what was typed to the database's routines, which create or change the user's row and its server
// account together (regras_usuario); users are never deleted (the "Ativo" box deactivates them).
// The popup "Permissão" sets a user's level and is offered only to level 1 users. A new user's id
// is the database's at the insert, and a save is refused with "Já existe um usuário com o login
// <LOGIN>." when another user holds the login, also one another station stored a moment before. A
// user above the operator's level is not changed by them.

#include <string>

#include "app/frm_vis_mod.h"

class FrmVisUsuario : public FrmVisMod {
 public:
  using FrmVisMod::FrmVisMod;

  void FormCreate() override;
  void FormDestroy();
  void novo() override;
  // Refuses a user of a level above the operator's ("Você não pode criar ou alterar um usuário com
  // nível acima do seu.") before the dialog opens; the operator's own row always opens. Saved
  // with nothing changed and "Ativo" ticked, it lifts the server's block of a login after 5 wrong
  // passwords (level 1 only: "Somente um usuário de nível 1 desbloqueia um login.").
  void abrir() override;

  // Whether the grid's popup "Permissão" (PopupMenu1, a right-click on RxDBGrid1) opens: not for a
  // logged-in level greater than 1.
  bool podeMudarPermissao() const;
  // Its items Total1 "Total", Parcial1 "Parcial" and PDV1 "PDV": the current user's level becomes
  // 1, 2 or 3. The list is not read again.
  void darNivelTotal() { mudarPermissao(1); }
  void darNivelParcial() { mudarPermissao(2); }
  void darNivelPdv() { mudarPermissao(3); }
  // Its item SenhaProvisoria1 "Senha provisória" (level 1 only): the operator types a password for
  // the current user, who must change it at the next login ("Nova Senha"). The input box shows it,
  // to be handed over on paper; cancelling it changes nothing.
  void darSenhaProvisoria();
  static constexpr const char* kCaptionSenhaProvisoria = "Senha provisória";
  // "Senha provisória de <LOGIN> (o próximo login pede uma senha nova):"
  static std::string perguntaSenhaProvisoria(const std::string& login);
  // "Senha provisória gravada: no próximo login, <LOGIN> escolhe uma senha nova."
  static std::string msgSenhaProvisoriaGravada(const std::string& login);

 private:
  void mudarPermissao(int nivel);
};
