#pragma once
// The dialog that changes a user and its password, on the user the list is editing
// (DmUsuario::qryEditUsuario). Saving needs the current password ("Senha Atual", checked by the
// database against the user's server account, exactly: letter case counts) and the new one typed
// twice alike. "Nova Senha" starts empty, as no password is kept anywhere to show: left empty with
// its confirmation, the password stays as it is. "Ativo" unticked deactivates the user (its server
// account is locked: it logs in nowhere).

#include <string>

#include "app/frm_cad_mod.h"

class Ui;

class FrmCadUpdUsuario : public FrmCadMod {
 public:
  FrmCadUpdUsuario(AppContext& contexto, Ui& operador) : FrmCadMod(contexto), ui(operador) {}
  Ui& ui;

  // Bound boxes: name, login, "Nova Senha", "Ativo" (chkAtivo); unbound: "Senha Atual",
  // "Confirma Nova Senha :".
  std::string edtNome, edtLogin, EdtSenha;
  bool ATIVO = false;
  std::string EdtSenhaAnt, EdtCSenha;
  std::string foco;  // the box a refused closing focuses

  void FormCreate() override;
  // Only when closing to save, in this order: empty name, empty login, wrong current password,
  // new password and confirmation differing, a login another user holds; then a name or login
  // longer than its column and a login the server cannot name an account after.
  bool FormCloseQuery() override;
  // Closing to save puts the boxes into the user being edited, and the server's hash of a new
  // password into DmUsuario::senhaNova; the typed passwords are then forgotten.
  void FormClose(ModalResult& result) override;

  static constexpr const char* kMsgSenhaAtual = "A Senha atual esta errada";
  static constexpr const char* kMsgSenhasDiferentes = "As Senhas digitadas estão diferentes";
};
