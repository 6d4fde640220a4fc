#pragma once
// "Alterar minha senha": the logged-in person changes their own password, whatever their level
// (the main window's footer button beside the user's name, and the picture's menu). "Senha atual",
// "Nova Senha" and "Confirma Nova Senha :"; OK has the server check the current password on the
// person's own account and then set the new one (DmDb::alterarSenha). A refusal shows its text and
// keeps the window open with nothing changed; Cancel changes nothing.

#include <string>

#include "app/form_controller.h"

class DmDb;
class Ui;
struct UsuarioLogado;

class FrmAlterarSenha : public FormController {
 public:
  FrmAlterarSenha(DmDb& banco, Ui& operador, const UsuarioLogado& usuario)
      : dmDb(banco), ui(operador), usuario_(usuario) {}

  DmDb& dmDb;
  Ui& ui;

  // The boxes "Senha atual", "Nova Senha" and "Confirma Nova Senha :" (they show "*").
  std::string EdtSenhaAtual, EdtSenha, EdtCSenha;
  // The box the view focuses (its text selected) after a refusal.
  enum class Foco { Nenhum, SenhaAtual, NovaSenha };
  Foco foco = Foco::Nenhum;

  static constexpr const char* kCaption = "Alterar minha senha";
  static constexpr const char* kMsgSenhaVazia = "Digite a Nova Senha";
  static constexpr const char* kMsgSenhasDiferentes = "As Senhas digitadas estão diferentes";
  static constexpr const char* kMsgSenhaAlterada = "Senha alterada.";

  void FormCreate();
  // OK (and Enter in "Confirma Nova Senha :").
  void BtnOkClick();
  // "Cancelar" (and Escape).
  void BtnCancelarClick();

 private:
  void recusar(const std::string& texto, Foco onde);
  void limpar();
  const UsuarioLogado& usuario_;
};
