#pragma once
// The login dialog shown at the main window's first display. Each attempt logs in through the
// database module (DmDb::entrar): the server checks the login's account and password, and the
// user's level is the account's role; nothing stored in a table opens anything. A valid login
// leaves the user's fields (login, id, level: never the password) for the main window and then
// applies a pending update script (DmDb::AtualizaBancoDados: level 1, or the server's
// administrator), telling the operator when it could not. A temporary password opens the new
// password's window (FrmNovaSenha), which changes it and logs in with the new one; cancelling that
// comes back here. A valid login then warns when the shop's last exit backup was not written
// (app/backup_saida.h), at every login until one is, and a level-1 login also when no exit backup
// has ended well for more than 2 days. Closing it without a valid login ends the program.

#include <string>

#include "app/form_controller.h"
#include "app/window_args.h"

class DmDb;
class Ui;
namespace platform {
class Clock;
}

class FrmLogin : public FormController {
 public:
  FrmLogin(DmDb& banco, Ui& operador) : dmDb(banco), ui(operador) {}

  DmDb& dmDb;
  Ui& ui;

  // Public fields, read by the main window.
  bool bValidLogin = false;
  std::string sLogin, sID, sPermi;
  bool loginCancelado = false;  // set by "Cancelar"

  // What the dialog shows.
  std::string caption;           // "Bem vindo ao Sistema  " + the application caption
  std::string EdtLogin, EdtSenha;
  bool LblConectandoVisible = false;  // "Aguarde, Conectando com o Banco de Dados..." and its picture
  bool LblHintVisible = true;
  std::string LblHint;
  bool selecionarSenha = false;  // the view focuses the password box and selects its text
  bool terminarAplicacao = false;  // closed without a valid login: the program ends
  // Today, for the exit backup's notice; the system's clock when not set.
  const platform::Clock* clock = nullptr;

  static constexpr const char* kTitulo = "Acesso ao Sistema";
  static constexpr const char* kConectando = "Aguarde, Conectando com o Banco de Dados...";

  void FormCreate();
  // "Login", and Enter in the password box.
  void BtnEntrarClick();
  // "Cancelar", and Escape.
  void BtnCancelarClick();
  void FormClose(ModalResult& result) override;

  // The fields the main window reads back.
  WindowResult resultado() const;

 private:
  // The user is in: the fields, the update script, the exit backup's notice.
  void aceitar(const std::string& login, const std::string& id, const std::string& nivel);
};
