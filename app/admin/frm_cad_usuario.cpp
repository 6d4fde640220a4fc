#include "app/admin/frm_cad_usuario.h"

#include <functional>

#include "app/admin/edicao.h"
#include "app/admin/regras_usuario.h"
#include "app/dm_db.h"
#include "app/dm_usuario.h"
#include "app/ui.h"
#include "platform/db/conta_usuario.h"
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
  // A new user starts "Ativo": one made to log in, unless the box is cleared.
  ATIVO = q.state() == EditDataset::Estado::Inserindo ? q.text("ATIVO") != "N" : q.text("ATIVO") == "S";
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
  // Another station may store the same login before this one is saved; the database's routine
  // checks again and has the last word.
  if (regras_usuario::donoDoLogin(ctx.dmDb, LOGIN_USER, 0) != 0) {
    foco = "LOGIN_USER";
    changed();
    ui.error(regras_usuario::msgLoginExiste(LOGIN_USER));
    return false;
  }
  const std::pair<const char*, std::function<std::string()>> depois[] = {
      {"NOME_USER", [&] { return regras_usuario::recusaDoTamanho(ctx.dmDb, "NOME_USER", "Nome Completo", NOME_USER); }},
      {"LOGIN_USER", [&] { return regras_usuario::recusaDoTamanho(ctx.dmDb, "LOGIN_USER", "Login", LOGIN_USER); }},
      {"LOGIN_USER", [&] { return regras_usuario::recusaDoLogin(ctx.dmDb, LOGIN_USER); }},
  };
  for (const auto& [box, recusa] : depois)
    if (std::string r = recusa(); !r.empty()) {
      foco = box;
      changed();
      ui.error(r);
      return false;
    }
  // The server keeps no account without a password: one would open to anyone, or to no one.
  if (SENHA_USER.empty()) {
    foco = "SENHA_USER";
    changed();
    ui.error(regras_usuario::kMsgSenhaVazia);
    return false;
  }
  return true;
}

void FrmCadUsuario::FormClose(ModalResult& result) {
  FrmCadMod::FormClose(result);
  if (result == ModalResult::Ok) {
    EditDataset& q = ctx.dmUsuario->qryEditUsuario;
    edicao::gravarCampo(q, "NOME_USER", NOME_USER);
    edicao::gravarCampo(q, "LOGIN_USER", LOGIN_USER);
    ctx.dmUsuario->senhaNova = platform::db::hashNativo(SENHA_USER);
    edicao::gravarCampo(q, "PERMISSAO", PERMISSAO, true, kRotuloNivel);
    if (q.state() == EditDataset::Estado::Inserindo || ATIVO != (q.text("ATIVO") == "S"))
      q.setField("ATIVO", ATIVO ? "S" : "N");
  }
  SENHA_USER.clear();
}
