#include "app/admin/frm_cad_usuario.h"

#include "app/admin/edicao.h"
#include "app/admin/regras_usuario.h"
#include "app/dm_db.h"
#include "app/dm_usuario.h"
#include "app/ui.h"
#include "platform/senha_hash.h"
#include "platform/text.h"

void FrmCadUsuario::FormCreate() {
  FrmCadMod::FormCreate();
  lblCaptionForm = "  Usuários do Sistema ";
  EditDataset& q = ctx.dmUsuario->qryEditUsuario;
  NOME_USER = q.text("NOME_USER");
  LOGIN_USER = q.text("LOGIN_USER");
  // The box never shows what the database keeps: a hash, not a password.
  SENHA_USER.clear();
  ctx.dmUsuario->senhaNova.reset();
  PERMISSAO = q.text("PERMISSAO");
  ATIVO = q.text("ATIVO") == "S";
}

bool FrmCadUsuario::FormCloseQuery() {
  if (!bSaveOnClose) return true;
  if (NOME_USER.empty()) {
    foco = "NOME_USER";
    changed();
    ui.error(kMsgNome);
    return false;
  }
  if (LOGIN_USER.empty()) {
    foco = "LOGIN_USER";
    changed();
    ui.error(kMsgLogin);
    return false;
  }
  // A level outside the three the program knows would give its user no rule at all.
  const std::string nivel = platform::trim(PERMISSAO);
  if (nivel != "1" && nivel != "2" && nivel != "3") {
    foco = "PERMISSAO";
    changed();
    ui.error(std::string(kMsgNivel) + (nivel.empty() ? "" : ", não '" + PERMISSAO + "'"));
    return false;
  }
  if (!regras_usuario::podeDarNivel(ctx.usuario.sPermiID, regras_usuario::nivel(nivel))) {
    foco = "PERMISSAO";
    changed();
    ui.error(regras_usuario::kMsgNivelAcima);
    return false;
  }
  // Another station may store the same login before this one is saved; the save checks again,
  // and the database's unique key has the last word.
  if (regras_usuario::donoDoLogin(ctx.dmDb, LOGIN_USER, 0) != 0) {
    foco = "LOGIN_USER";
    changed();
    ui.error(regras_usuario::msgLoginExiste(LOGIN_USER));
    return false;
  }
  return true;
}

void FrmCadUsuario::FormClose(ModalResult& result) {
  FrmCadMod::FormClose(result);
  if (result != ModalResult::Ok) return;
  EditDataset& q = ctx.dmUsuario->qryEditUsuario;
  edicao::gravarCampo(q, "NOME_USER", NOME_USER);
  edicao::gravarCampo(q, "LOGIN_USER", LOGIN_USER);
  ctx.dmUsuario->senhaNova = platform::senha::gerarHash(SENHA_USER);
  SENHA_USER.clear();
  edicao::gravarCampo(q, "PERMISSAO", PERMISSAO, true, kRotuloNivel);
  if (ATIVO != (q.text("ATIVO") == "S")) q.setField("ATIVO", ATIVO ? "S" : "N");
}
