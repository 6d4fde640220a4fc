#include "app/frm_alterar_senha.h"

#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/ui.h"

void FrmAlterarSenha::FormCreate() {
  limpar();
  foco = Foco::SenhaAtual;
}

void FrmAlterarSenha::limpar() {
  EdtSenhaAtual.clear();
  EdtSenha.clear();
  EdtCSenha.clear();
}

void FrmAlterarSenha::recusar(const std::string& texto, Foco onde) {
  ui.error(texto);
  foco = onde;
  changed();
}

void FrmAlterarSenha::BtnOkClick() {
  // Exactly as typed: the login compares the password with its letter case and blanks.
  if (EdtSenha.empty()) return recusar(kMsgSenhaVazia, Foco::NovaSenha);
  if (EdtSenha != EdtCSenha) return recusar(kMsgSenhasDiferentes, Foco::NovaSenha);
  // No account has an empty password: nothing to ask the server.
  if (EdtSenhaAtual.empty()) return recusar(DmDb::kMsgSenhaAtualErrada, Foco::SenhaAtual);
  std::string erro;
  {
    BusyCursor busy(ui);
    erro = dmDb.alterarSenha(usuario_.sUserLogin, EdtSenhaAtual, EdtSenha);
  }
  if (!erro.empty())
    return recusar(erro, erro == DmDb::kMsgSenhaAtualErrada ? Foco::SenhaAtual : Foco::NovaSenha);
  limpar();
  ui.message(kMsgSenhaAlterada);
  modalResult = ModalResult::Ok;
}

void FrmAlterarSenha::BtnCancelarClick() {
  limpar();
  modalResult = ModalResult::Cancel;
}
