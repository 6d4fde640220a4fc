#pragma once
// The dialog that changes a user and its password, on the user the list is editing
// (DmUsuario::qryEditUsuario). Saving needs the current password ("Senha Atual", checked exactly
// against the hash the database keeps: letter case counts) and the new one typed twice alike.
// "Nova Senha" starts empty, as the database keeps no password to show: left empty with its
// confirmation, the password stays as it is.

#include <string>

#include "app/frm_cad_mod.h"

class Ui;

class FrmCadUpdUsuario : public FrmCadMod {
 public:
  FrmCadUpdUsuario(AppContext& ctx, Ui& ui) : FrmCadMod(ctx), ui(ui) {}
  Ui& ui;

  std::string senha;  // the user's stored password hash when the dialog opened (set by the opener)

  // Bound boxes: name, login, "Nova Senha"; unbound: "Senha Atual", "Confirma Nova Senha :".
  std::string edtNome, edtLogin, EdtSenha;
  std::string EdtSenhaAnt, EdtCSenha;
  std::string foco;  // the box a refused closing focuses

  void FormCreate() override;
  // Only when closing to save, in this order: empty name, empty login, wrong current password,
  // new password and confirmation differing, a login another user holds.
  bool FormCloseQuery() override;
  // Closing to save puts the boxes into the user being edited, and the hash of a new password into
  // DmUsuario::senhaNova.
  void FormClose(ModalResult& result) override;

  static constexpr const char* kMsgSenhaAtual = "A Senha atual esta errada";
  static constexpr const char* kMsgSenhasDiferentes = "As Senhas digitadas estão diferentes";
};
