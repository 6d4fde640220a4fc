#include "app/admin/frm_cad_upd_usuario.h"

#include <functional>

#include "app/admin/edicao.h"
#include "app/admin/frm_cad_usuario.h"
#include "app/admin/regras_usuario.h"
#include "app/dm_db.h"
#include "app/dm_usuario.h"
#include "app/ui.h"
#include "platform/senha_hash.h"

void FrmCadUpdUsuario::FormCreate() {
  FrmCadMod::FormCreate();
  lblCaptionForm = "  Usuários do Sistema ";
  EditDataset& q = ctx.dmUsuario->qryEditUsuario;
  edtNome = q.text("NOME_USER");
  edtLogin = q.text("LOGIN_USER");
  EdtSenha.clear();
  ctx.dmUsuario->senhaNova.reset();
}

bool FrmCadUpdUsuario::FormCloseQuery() {
  if (!bSaveOnClose) return true;
  // In order; the current password's check (a slow hash) runs only when name and login pass. It
  // is exact, as the login's: a hash cannot be compared without regard to letter case, and
  // "Segredo" is not "segredo". So is the confirmation.
  struct Regra {
    std::function<bool()> recusa;
    const char* box;
    const char* msg;
  };
  const Regra regras[] = {
      {[&] { return edtNome.empty(); }, "edtNome", FrmCadUsuario::kMsgNome},
      {[&] { return edtLogin.empty(); }, "edtLogin", FrmCadUsuario::kMsgLogin},
      {[&] { return !platform::senha::confere(EdtSenhaAnt, senha); }, "EdtSenhaAnt", kMsgSenhaAtual},
      {[&] { return EdtSenha != EdtCSenha; }, "EdtSenha", kMsgSenhasDiferentes},
  };
  for (const Regra& r : regras)
    if (r.recusa()) {
      foco = r.box;
      changed();
      ui.error(r.msg);
      return false;
    }
  const long long id = ctx.dmUsuario->qryEditUsuario.fieldByName("USUARIO_ID").toLongLong();
  if (regras_usuario::donoDoLogin(ctx.dmDb, edtLogin, id) != 0) {
    foco = "edtLogin";
    changed();
    ui.error(regras_usuario::msgLoginExiste(edtLogin));
    return false;
  }
  return true;
}

void FrmCadUpdUsuario::FormClose(ModalResult& result) {
  FrmCadMod::FormClose(result);
  if (result != ModalResult::Ok) return;
  EditDataset& q = ctx.dmUsuario->qryEditUsuario;
  edicao::gravarCampo(q, "NOME_USER", edtNome);
  edicao::gravarCampo(q, "LOGIN_USER", edtLogin);
  // Left empty with its confirmation: the password stays as it is.
  if (!EdtSenha.empty()) ctx.dmUsuario->senhaNova = platform::senha::gerarHash(EdtSenha);
  EdtSenhaAnt.clear();
  EdtSenha.clear();
  EdtCSenha.clear();
}
