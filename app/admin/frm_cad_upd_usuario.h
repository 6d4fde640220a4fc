#pragma once
// The dialog that changes a user and its password, on the user the list is editing
// (DmUsuario::qryEditUsuario). "Nova Senha" starts with the stored password; saving needs the
// current password and the new one confirmed, both compared without regard to letter case.

#include <string>

#include "app/frm_cad_mod.h"

class Ui;

class FrmCadUpdUsuario : public FrmCadMod {
 public:
  FrmCadUpdUsuario(AppContext& ctx, Ui& ui) : FrmCadMod(ctx), ui(ui) {}
  Ui& ui;

  std::string senha;  // the user's password when the dialog opened (set by the opener)

  // Bound boxes: name, login, "Nova Senha"; unbound: "Senha Atual", "Confirma Nova Senha :".
  std::string edtNome, edtLogin, EdtSenha;
  std::string EdtSenhaAnt, EdtCSenha;
  std::string foco;  // the box a refused closing focuses

  void FormCreate() override;
  // Only when closing to save, in this order: empty name, empty login, wrong current password,
  // new password and confirmation differing, a login another user holds.
  bool FormCloseQuery() override;
  // Closing to save puts the boxes into the user being edited; the password as typed.
  void FormClose(ModalResult& result) override;

  static constexpr const char* kMsgSenhaAtual = "A Senha atual esta errada";
  static constexpr const char* kMsgSenhasDiferentes = "As Senhas digitadas estão diferentes";
};
