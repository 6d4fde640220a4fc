#include "app/frm_nova_senha.h"

#include "app/ui.h"

void FrmNovaSenha::FormCreate(const WindowArgs& args) {
  login = args.text("login");
  senhaProvisoria = args.text("senha");
  EdtSenha.clear();
  EdtCSenha.clear();
  entrada_ = {};
}

void FrmNovaSenha::recusar(const std::string& texto) {
  ui.error(texto);
  focarSenha = true;
  changed();
}

void FrmNovaSenha::BtnOkClick() {
  if (EdtSenha.empty()) return recusar(kMsgSenhaVazia);
  // Exactly as typed: the login compares the password with its letter case and blanks.
  if (EdtSenha != EdtCSenha) return recusar(kMsgSenhasDiferentes);
  // The temporary password was handed on paper: keeping it would leave it valid.
  if (EdtSenha == senhaProvisoria) return recusar(kMsgMesmaSenha);
  {
    BusyCursor busy(ui);
    const std::string erro = dmDb.trocarSenhaProvisoria(login, senhaProvisoria, EdtSenha);
    if (!erro.empty()) return recusar(erro);
    entrada_ = dmDb.entrar(login, EdtSenha);
  }
  // Whatever the login meets now, the password is changed: the next login takes the new one.
  senhaProvisoria.clear();
  EdtSenha.clear();
  EdtCSenha.clear();
  if (entrada_.situacao != DmDb::Entrada::Aceito) {
    ui.error(entrada_.texto.empty() ? DmDb::kMsgLoginInvalido : entrada_.texto);
    modalResult = ModalResult::Cancel;
    return;
  }
  modalResult = ModalResult::Ok;
}

void FrmNovaSenha::BtnCancelarClick() {
  EdtSenha.clear();
  EdtCSenha.clear();
  modalResult = ModalResult::Cancel;
}

WindowResult FrmNovaSenha::resultado() const {
  WindowResult r;
  r.accepted = modalResult == ModalResult::Ok && entrada_.situacao == DmDb::Entrada::Aceito;
  if (r.accepted) r.fields = {{"sLogin", entrada_.login}, {"sID", entrada_.id}, {"sPermi", entrada_.nivel}};
  return r;
}
