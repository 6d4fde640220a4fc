#include "app/frm_login.h"

#include <iostream>

#include "app/aviso_reserva.h"
#include "app/backup_saida.h"
#include "app/dm_db.h"
#include "app/erros_banco.h"
#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "app/ui.h"
#include "platform/clock.h"
#include "platform/db/db_session.h"

void FrmLogin::FormCreate() {
  loginCancelado = false;
  caption = "Bem vindo ao Sistema  " + dmDb.StrCaption;
}

void FrmLogin::BtnEntrarClick() {
  LblHintVisible = false;
  LblHint.clear();
  LblConectandoVisible = true;
  changed();
  struct EscondeConectando {  // also when the login raises
    FrmLogin& f;
    ~EscondeConectando() {
      f.LblConectandoVisible = false;
      f.LblHintVisible = true;
      f.changed();
    }
  };
  DmDb::ResultadoEntrada entrada;
  {
    EscondeConectando esconde{*this};
    BusyCursor busy(ui);
    entrada = dmDb.entrar(EdtLogin, EdtSenha);
  }
  switch (entrada.situacao) {
    case DmDb::Entrada::Aceito:
      aceitar(entrada.login, entrada.id, entrada.nivel);
      return;
    case DmDb::Entrada::SenhaProvisoria: {
      // The typed password was right but must be changed first; the new one logs in there.
      const WindowResult nova = ui.openWindow(janela::FrmNovaSenha, {{"login", EdtLogin}, {"senha", EdtSenha}});
      EdtSenha.clear();
      if (nova.accepted) {
        aceitar(nova.fields.text("sLogin"), nova.fields.text("sID"), nova.fields.text("sPermi"));
        return;
      }
      selecionarSenha = true;
      changed();
      return;
    }
    case DmDb::Entrada::Recusado:
      bValidLogin = false;
      // A login the server blocked after 5 wrong passwords says so; any other refusal is one text.
      ui.error(entrada.texto.empty() ? DmDb::kMsgLoginInvalido : entrada.texto);
      selecionarSenha = true;
      changed();
      return;
    case DmDb::Entrada::Falhou:
    case DmDb::Entrada::VersaoErrada:
    case DmDb::Entrada::Reserva:  // a standby: the primary is where the shop works
      bValidLogin = false;
      ui.error("Erro ao tentar conectar com o Banco de Dados\r\nMensagem Original:\r\n" + erros_banco::paraOperador(entrada.texto));
      return;
  }
}

void FrmLogin::aceitar(const std::string& login, const std::string& id, const std::string& nivel) {
  bValidLogin = true;
  modalResult = ModalResult::Ok;
  sLogin = login;
  sID = id;
  sPermi = nivel;
  // The typed password goes with the dialog: nothing after the login keeps it.
  EdtSenha.clear();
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
    // Who can name another station hears when the shop has gone days without one.
    if (niveis_acesso::nivel(sPermi) == 1)
      if (auto aviso = backup_saida::avisoSemBackup(dmDb, hoje.today())) ui.message(*aviso, Ui::Icon::Warning);
  } catch (const std::exception& e) {
    std::cerr << "vondrel: o resultado do último backup de saída não foi lido: " << e.what() << "\n";
  }
  // A standby that stopped confirming: sales since then are on this server alone.
  aviso_reserva::avisar(dmDb, ui, sPermi);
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
