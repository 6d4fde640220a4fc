#pragma once
// The new password a login asks for when the user's password is a temporary one (the server's
// script gave it at an upgrade, or the administrator gave it): "Nova Senha" typed twice. OK changes
// the account's password on the server (DmDb::trocarSenhaProvisoria) and logs in with the new one;
// the opener (the login) reads the user's fields back. Cancel goes back to the login with nothing
// changed. Opened with the fields "login" and "senha" (the temporary password).

#include <string>

#include "app/dm_db.h"
#include "app/form_controller.h"
#include "app/window_args.h"

class Ui;

class FrmNovaSenha : public FormController {
 public:
  FrmNovaSenha(DmDb& banco, Ui& operador) : dmDb(banco), ui(operador) {}

  DmDb& dmDb;
  Ui& ui;

  // Set by the opener.
  std::string login, senhaProvisoria;
  // The boxes "Nova Senha" and "Confirma Nova Senha :".
  std::string EdtSenha, EdtCSenha;
  // The view gives the focus to "Nova Senha" and selects its text (after a refusal).
  bool focarSenha = false;

  static constexpr const char* kCaption = "Nova Senha";
  static constexpr const char* kAviso =
      "A sua senha é provisória: digite uma senha nova, duas vezes, para entrar no sistema.";
  static constexpr const char* kMsgSenhaVazia = "Digite a Nova Senha";
  static constexpr const char* kMsgSenhasDiferentes = "As Senhas digitadas estão diferentes";
  static constexpr const char* kMsgMesmaSenha = "A Nova Senha deve ser diferente da senha provisória";

  // The fields the opener sets ("login", "senha").
  void FormCreate(const WindowArgs& args);
  // OK (and Enter in "Confirma Nova Senha :").
  void BtnOkClick();
  // "Cancelar" (and Escape).
  void BtnCancelarClick();

  // What came of it: accepted with the login's fields (sLogin, sID, sPermi) once the new password
  // logged in.
  WindowResult resultado() const;

 private:
  void recusar(const std::string& texto);
  DmDb::ResultadoEntrada entrada_;
};
