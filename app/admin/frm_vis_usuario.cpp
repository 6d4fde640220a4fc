#include "app/admin/frm_vis_usuario.h"

#include "app/admin/edicao.h"
#include "app/admin/regras_usuario.h"
#include "app/dm_db.h"
#include "app/dm_usuario.h"
#include "app/janelas.h"
#include "app/ui.h"
#include "platform/text.h"

void FrmVisUsuario::FormCreate() {
  FrmVisMod::FormCreate();
  lblCaptionForm = " Usuários do sistema ";
  comandoCampos = "SELECT * FROM USUARIO";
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

std::optional<long long> FrmVisUsuario::editarUsuario(const std::string& janela, const WindowArgs& args,
                                                       const std::function<void()>& campos) {
  EditDataset& q = ctx.dmUsuario->qryEditUsuario;
  std::string login;
  long long id = 0;
  try {
    // The hash a dialog leaves is this save's only: none from an earlier one, none kept after.
    struct Descarta {
      DmUsuario& d;
      ~Descarta() { d.senhaNova.reset(); }
    } descarta{*ctx.dmUsuario};
    descarta.d.senhaNova.reset();
    return edicao::editarNoDialogo(
        ui, q, janela, args,
        [&] {
          if (campos) campos();
          login = q.text("LOGIN_USER");
          id = q.fieldByName("USUARIO_ID").toLongLong();
          if (regras_usuario::donoDoLogin(ctx.dmDb, login, id) != 0)
            throw DmDb::DbError(regras_usuario::msgLoginExiste(login));
        },
        [&](long long chave) {
          if (ctx.dmUsuario->senhaNova) regras_usuario::gravarSenha(ctx.dmDb, chave, *ctx.dmUsuario->senhaNova);
        });
  } catch (const std::exception& e) {
    // Another station stored the same login between this one's check and its insert: the unique
    // key refused the row (or the two met on its lock). Nothing of this save was written.
    if (!login.empty() && e.what() != regras_usuario::msgLoginExiste(login) &&
        regras_usuario::donoDoLogin(ctx.dmDb, login, id) != 0)
      throw DmDb::DbError(regras_usuario::msgLoginExiste(login));
    throw;
  }
}

void FrmVisUsuario::BtnNovoClick() {
  FrmVisMod::BtnNovoClick();
  EditDataset& q = ctx.dmUsuario->qryEditUsuario;
  q.open();
  q.insert();
  // The key is the database's at the insert: another station may add a user meanwhile.
  auto id = editarUsuario(janela::FrmCadUsuario, {}, [&] {
    q.setField("FUNCIONARIO_ID", 0);
    q.setField("CIAEMPRESA_ID", 0);
    q.setField("CIAREDE", 0);
    q.setField("ATIVO", "S");
  });
  if (!id) return;
  locat = *id;
  abrirLista();
}

void FrmVisUsuario::BtnAlterarClick() {
  FrmVisMod::BtnAlterarClick();
  const QVariant id = campo("USUARIO_ID");
  EditDataset& q = ctx.dmUsuario->qryEditUsuario;
  q.sql = "select * from usuario where USUARIO_ID =" + id.toString().toStdString();
  q.open();
  if (!q.locate("USUARIO_ID", id)) return;  // gone since the list was read
  q.edit();
  // The stored hash as this read found it (the list's rows may be older than another station's
  // change of the password): "Senha Atual" is checked against it.
  WindowArgs args{{"senha", q.text("SENHA_USER")}};
  if (!editarUsuario(janela::FrmCadUpdUsuario, args)) return;
  locat = id.toLongLong();
  abrirLista();
}

bool FrmVisUsuario::podeMudarPermissao() const {
  auto nivel = platform::parseInt(platform::trim(ctx.usuario.sPermiID));
  return nivel && *nivel <= 1;
}

void FrmVisUsuario::mudarPermissao(int nivel) {
  const QVariant id = campo("USUARIO_ID");
  if (!id.isValid() || id.isNull()) return;
  if (!regras_usuario::podeDarNivel(ctx.usuario.sPermiID, nivel)) {
    ui.error(regras_usuario::kMsgNivelAcima);
    return;
  }
  ctx.dmDb.executarSql("UPDATE USUARIO SET PERMISSAO = " + std::to_string(nivel) +
                       " WHERE USUARIO_ID = " + id.toString().toStdString());
}
