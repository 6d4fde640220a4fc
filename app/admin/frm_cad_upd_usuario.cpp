#include "app/admin/frm_cad_upd_usuario.h"

#include <QString>

#include "app/admin/edicao.h"
#include "app/admin/frm_cad_usuario.h"
#include "app/admin/regras_usuario.h"
#include "app/dm_db.h"
#include "app/dm_usuario.h"
#include "app/ui.h"

namespace {
QString maiusculas(const std::string& s) { return QString::fromStdString(s).toUpper(); }
}  // namespace

void FrmCadUpdUsuario::FormCreate() {
  FrmCadMod::FormCreate();
  lblCaptionForm = "  Usuários do Sistema ";
  EditDataset& q = ctx.dmUsuario->qryEditUsuario;
  edtNome = q.text("NOME_USER");
  edtLogin = q.text("LOGIN_USER");
  EdtSenha = q.text("SENHA_USER");
}

bool FrmCadUpdUsuario::FormCloseQuery() {
  if (!bSaveOnClose) return true;
  struct Regra {
    bool recusa;
    const char* box;
    const char* msg;
  };
  const Regra regras[] = {
      {edtNome.empty(), "edtNome", FrmCadUsuario::kMsgNome},
      {edtLogin.empty(), "edtLogin", FrmCadUsuario::kMsgLogin},
      {maiusculas(EdtSenhaAnt) != maiusculas(senha), "EdtSenhaAnt", kMsgSenhaAtual},
      {maiusculas(EdtSenha) != maiusculas(EdtCSenha), "EdtSenha", kMsgSenhasDiferentes},
  };
  for (const Regra& r : regras)
    if (r.recusa) {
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
  edicao::gravarCampo(q, "SENHA_USER", EdtSenha);
}
