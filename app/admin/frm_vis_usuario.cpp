#include "app/admin/frm_vis_usuario.h"

#include "app/admin/regras_usuario.h"
#include "app/dm_db.h"
#include "app/dm_usuario.h"
#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "app/ui.h"
#include "platform/db/conta_usuario.h"
#include "platform/text.h"

namespace {

// What a dialog left in the users' data module lasts for one save: the set goes back to no change
// and the password's hash is dropped, whether the save went through, was cancelled or failed.
struct DescartaDigitado {
  DmUsuario& d;
  ~DescartaDigitado() {
    d.senhaNova.reset();
    d.qryEditUsuario.cancel();
  }
};

}  // namespace

void FrmVisUsuario::FormCreate() {
  FrmVisMod::FormCreate();
  lblCaptionForm = " Usuários do sistema ";
  comandoCampos = DmUsuario::kCamposUsuario;
  comandowhere.clear();
  comandoorder = "ORDER BY LOGIN_USER";
  locate = "USUARIO_ID";
  colunas = {{"Código", "USUARIO_ID"},
             {"Nome", "NOME_USER"},
             {"Login", "LOGIN_USER"},
             {"Nivel", "PERMISSAO"},
             {"Acessos", "ACESSO"},
             {"Ativo", "ATIVO", true}};
  abrirLista();
}

void FrmVisUsuario::FormDestroy() { DtsModelo.clear(); }

void FrmVisUsuario::novo() {
  FrmVisMod::novo();
  DmUsuario& dm = *ctx.dmUsuario;
  EditDataset& q = dm.qryEditUsuario;
  q.open();
  q.insert();
  DescartaDigitado descarta{dm};
  dm.senhaNova.reset();
  if (!ui.openWindow(janela::FrmCadUsuario, {}).accepted) return;
  if (!dm.senhaNova) throw DmDb::DbError(regras_usuario::kMsgSenhaVazia);
  // The routine inserts the row (its id the database's at the insert, FUNCIONARIO_ID, CIAEMPRESA_ID
  // and CIAREDE 0) and makes the account; a new user is active.
  const long long id = regras_usuario::criarUsuario(ctx.dmDb, q.text("NOME_USER"), q.text("LOGIN_USER"),
                                                    *dm.senhaNova, regras_usuario::nivel(q.text("PERMISSAO")), true);
  locat = id;
  abrirLista();
}

void FrmVisUsuario::abrir() {
  FrmVisMod::abrir();
  const QVariant id = campo("USUARIO_ID");
  DmUsuario& dm = *ctx.dmUsuario;
  EditDataset& q = dm.qryEditUsuario;
  // The user as it is now (the list's rows may be older than another station's change).
  q.sql = std::string(DmUsuario::kCamposUsuario) + " where USUARIO_ID =" + std::to_string(id.toLongLong());
  q.open();
  if (!q.locate("USUARIO_ID", id)) return;  // gone since the list was read
  if (!regras_usuario::podeAlterar(ctx.usuario, id.toLongLong(), q.text("PERMISSAO"))) {
    ui.error(regras_usuario::kMsgNivelAcima);
    return;
  }
  const std::string nomeAntes = q.text("NOME_USER"), loginAntes = q.text("LOGIN_USER"), ativoAntes = q.text("ATIVO");
  q.edit();
  DescartaDigitado descarta{dm};
  dm.senhaNova.reset();
  if (!ui.openWindow(janela::FrmCadUpdUsuario, {}).accepted) return;
  // Saved as it was, "Ativo" ticked: the unlock of a login the server blocked after 5 wrong
  // passwords, which only level 1 may do (the server cannot say whether the login is blocked
  // now, so the act is the same either way).
  if (q.text("ATIVO") == "S" && ativoAntes == "S" && q.text("NOME_USER") == nomeAntes &&
      q.text("LOGIN_USER") == loginAntes && !dm.senhaNova) {
    // The window's own rule first (the routine checks the caller's account again).
    if (niveis_acesso::nivel(ctx.usuario.sPermiID) != 1) {
      ui.error(regras_usuario::kMsgSoNivel1Desbloqueia);
      return;
    }
    regras_usuario::desbloquearLogin(ctx.dmDb, id.toLongLong());
    locat = id.toLongLong();
    abrirLista();
    return;
  }
  regras_usuario::alterarUsuario(ctx.dmDb, id.toLongLong(), q.text("NOME_USER"), q.text("LOGIN_USER"), dm.senhaNova,
                                 q.text("ATIVO") == "S");
  locat = id.toLongLong();
  abrirLista();
}

bool FrmVisUsuario::podeMudarPermissao() const {
  auto nivel = platform::parseInt(platform::trim(ctx.usuario.sPermiID));
  return nivel && *nivel <= 1;
}

void FrmVisUsuario::mudarPermissao(int nivel) {
  if (!podeMudarPermissao()) return;
  const QVariant id = campo("USUARIO_ID");
  if (!id.isValid() || id.isNull()) return;
  regras_usuario::mudarNivel(ctx.dmDb, id.toLongLong(), nivel);
}

std::string FrmVisUsuario::perguntaSenhaProvisoria(const std::string& login) {
  return "Senha provisória de " + login + " (o próximo login pede uma senha nova):";
}

std::string FrmVisUsuario::msgSenhaProvisoriaGravada(const std::string& login) {
  return "Senha provisória gravada: no próximo login, " + login + " escolhe uma senha nova.";
}

void FrmVisUsuario::darSenhaProvisoria() {
  if (!niveis_acesso::permitir(ui, ctx.usuario, niveis_acesso::acao::SenhaProvisoria)) return;
  const QVariant id = campo("USUARIO_ID");
  if (!id.isValid() || id.isNull()) return;
  const std::string login = campo("LOGIN_USER").toString().toStdString();
  const auto senha = ui.inputBox(kCaptionSenhaProvisoria, perguntaSenhaProvisoria(login));
  if (!senha) return;
  // Exactly as typed, as the login compares it; an account without a password opens to no one.
  if (senha->empty()) {
    ui.error(regras_usuario::kMsgSenhaVazia);
    return;
  }
  // The routine checks the level again and refuses a user above the operator.
  regras_usuario::darSenhaProvisoria(ctx.dmDb, id.toLongLong(), platform::db::hashNativo(*senha));
  ui.message(msgSenhaProvisoriaGravada(login));
}
