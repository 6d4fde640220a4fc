#include "app/admin/frm_cad_upd_usuario.h"

#include <functional>

#include "app/admin/edicao.h"
#include "app/admin/frm_cad_usuario.h"
#include "app/admin/regras_usuario.h"
#include "app/dm_db.h"
#include "app/dm_usuario.h"
#include "app/ui.h"
#include "platform/db/conta_usuario.h"

void FrmCadUpdUsuario::FormCreate() {
  FrmCadMod::FormCreate();
  lblCaptionForm = "  Usuários do Sistema ";
  EditDataset& q = ctx.dmUsuario->qryEditUsuario;
  edtNome = q.text("NOME_USER");
  edtLogin = q.text("LOGIN_USER");
  ATIVO = q.text("ATIVO") == "S";
  EdtSenha.clear();
  ctx.dmUsuario->senhaNova.reset();
}

bool FrmCadUpdUsuario::FormCloseQuery() {
  if (!bSaveOnClose) return true;
  const long long id = ctx.dmUsuario->qryEditUsuario.fieldByName("USUARIO_ID").toLongLong();
  // In order; the current password is asked of the database only when name and login pass. It is
  // exact, as the login's: "Segredo" is not "segredo". So is the confirmation.
  struct Regra {
    const char* box;
    std::function<std::string()> recusa;  // the text of the refusal; empty when the rule passes
  };
  auto se = [](bool recusa, std::string texto) { return recusa ? texto : std::string(); };
  const Regra regras[] = {
      {"edtNome", [&] { return se(edtNome.empty(), FrmCadUsuario::kMsgNome); }},
      {"edtLogin", [&] { return se(edtLogin.empty(), FrmCadUsuario::kMsgLogin); }},
      {"EdtSenhaAnt",
       [&] { return se(!regras_usuario::conferirSenha(ctx.dmDb, id, EdtSenhaAnt), kMsgSenhaAtual); }},
      {"EdtSenha", [&] { return se(EdtSenha != EdtCSenha, kMsgSenhasDiferentes); }},
      {"edtLogin",
       [&] {
         return se(regras_usuario::donoDoLogin(ctx.dmDb, edtLogin, id) != 0, regras_usuario::msgLoginExiste(edtLogin));
       }},
      {"edtNome", [&] { return regras_usuario::recusaDoTamanho(ctx.dmDb, "NOME_USER", "Nome Completo", edtNome); }},
      {"edtLogin", [&] { return regras_usuario::recusaDoTamanho(ctx.dmDb, "LOGIN_USER", "Login", edtLogin); }},
      {"edtLogin", [&] { return regras_usuario::recusaDoLogin(ctx.dmDb, edtLogin); }},
  };
  for (const Regra& r : regras)
    if (std::string texto = r.recusa(); !texto.empty()) {
      foco = r.box;
      changed();
      ui.error(texto);
      return false;
    }
  return true;
}

void FrmCadUpdUsuario::FormClose(ModalResult& result) {
  FrmCadMod::FormClose(result);
  if (result == ModalResult::Ok) {
    EditDataset& q = ctx.dmUsuario->qryEditUsuario;
    edicao::gravarCampo(q, "NOME_USER", edtNome);
    edicao::gravarCampo(q, "LOGIN_USER", edtLogin);
    if (ATIVO != (q.text("ATIVO") == "S")) q.setField("ATIVO", ATIVO ? "S" : "N");
    // Left empty with its confirmation: the password stays as it is.
    if (!EdtSenha.empty()) ctx.dmUsuario->senhaNova = platform::db::hashNativo(EdtSenha);
  }
  EdtSenhaAnt.clear();
  EdtSenha.clear();
  EdtCSenha.clear();
}
