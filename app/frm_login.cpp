#include "app/frm_login.h"

#include <QSqlQuery>

#include <iostream>

#include "app/backup_saida.h"
#include "app/dm_db.h"
#include "app/ui.h"
#include "platform/clock.h"
#include "platform/db/db_session.h"
#include "platform/senha_hash.h"

using platform::db::fromQ;
using platform::db::toQ;

void FrmLogin::FormCreate() {
  loginCancelado = false;
  caption = "Bem vindo ao Sistema  " + dmDb.StrCaption;
}

bool FrmLogin::Do_Login(const std::string& VLogin, const std::string& VSenha) {
  BusyCursor busy(ui);
  QSqlQuery q = dmDb.session().execBound(
      "SELECT * FROM usuario WHERE ATIVO = 'S' AND LOGIN_USER = ?", {QVariant(toQ(VLogin))});
  if (!q.next()) return false;
  auto texto = [&](const char* campo) {
    QVariant v = q.value(campo);
    return v.isNull() ? std::string() : fromQ(v.toString());
  };
  encontrado_ = {texto("LOGIN_USER"), texto("USUARIO_ID"), texto("PERMISSAO")};
  // The password must match exactly: letter case and blanks count. The database keeps its salted
  // hash only; a password an older version left in clear is never accepted (the server script's
  // migration hashes them all).
  return platform::senha::confere(VSenha, texto("SENHA_USER"));
}

void FrmLogin::BtnEntrarClick() {
  LblHintVisible = false;
  LblHint.clear();
  LblConectandoVisible = true;
  changed();
  struct EscondeConectando {  // also when Conectar raises
    FrmLogin& f;
    ~EscondeConectando() {
      f.LblConectandoVisible = false;
      f.LblHintVisible = true;
      f.changed();
    }
  };
  std::string erro;
  {
    EscondeConectando esconde{*this};
    if (!dmDb.Conectar(erro)) {
      ui.error("Erro ao tentar conectar com o Banco de Dados\r\nMensagem Original:\r\n" + erro);
      return;
    }
  }
  bValidLogin = Do_Login(EdtLogin, EdtSenha);
  if (bValidLogin) {
    modalResult = ModalResult::Ok;
    sLogin = encontrado_.login;
    sID = encontrado_.id;
    sPermi = encontrado_.permissao;
    // The typed password goes with the dialog: nothing after the login keeps it.
    EdtSenha.clear();
    dmDb.executarSql("UPDATE usuario SET ACESSO = ACESSO+1 WHERE USUARIO_ID = " + sID);
    loginCancelado = false;
    // Only now, with the user known: a wrong password never runs it, and only a level that may
    // change every row applies it. Whatever becomes of it, the login goes on.
    const DmDb::ResultadoScript script = dmDb.AtualizaBancoDados(sLogin, sPermi);
    if (!script.mensagem.empty()) ui.error(script.mensagem);
    // Told here, once the user is in, at any station: the station that backs the shop up is
    // maybe never looked at.
    try {
      const platform::Clock& hoje = clock ? *clock : platform::SystemClock::instance();
      if (auto aviso = backup_saida::aviso(dmDb, hoje.today())) ui.message(*aviso, Ui::Icon::Warning);
    } catch (const std::exception& e) {
      std::cerr << "vondrel: o resultado do último backup de saída não foi lido: " << e.what() << "\n";
    }
  } else {
    ui.error("O Login ou Senha digitados está inválido");
    selecionarSenha = true;
    changed();
  }
}

void FrmLogin::BtnCancelarClick() {
  bValidLogin = false;
  loginCancelado = true;
  modalResult = ModalResult::Cancel;
}

void FrmLogin::FormClose(ModalResult&) {
  if (!bValidLogin) terminarAplicacao = true;
}

WindowResult FrmLogin::resultado() const {
  WindowResult r;
  r.accepted = bValidLogin;
  r.fields = {{"bValidLogin", bValidLogin ? "1" : "0"},
              {"loginCancelado", loginCancelado ? "1" : "0"},
              {"sLogin", sLogin},
              {"sID", sID},
              {"sPermi", sPermi}};
  return r;
}
