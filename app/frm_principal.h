#pragma once
// The main window: the logged-in user's fields, the buttons and menus that open every working
// window, the backups (manual on request, automatic at exit) and the internet connection check.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/form_controller.h"
#include "app/window_args.h"

class DatabaseDump;
class DmDb;
class Ui;
namespace platform {
class Clock;
}

class FrmPrincipal : public FormController, public UsuarioLogado {
 public:
  FrmPrincipal(DmDb& dmDb, Ui& ui, const platform::Clock& clock);
  ~FrmPrincipal() override;

  DmDb& dmDb;
  Ui& ui;
  const platform::Clock& clock;

  // Public fields besides the user's (UsuarioLogado).
  std::string sCaption;  // copy of the application caption

  // What the window shows.
  std::string caption;        // window caption
  std::string Label1;         // today's date on the bottom panel
  std::string Label3;         // title label
  std::string PnlUsuario;     // bottom panel: the user's login
  std::string LblVisModelo;   // application label on the speed bar
  int LblVisModeloFontSize = 60;
  bool btnUserEnabled = true;  // "Usuários"
  bool ConsultasVisible = false;  // "Consultas": the free query, for level 1 or below
  bool encerrar = false;       // the application is to end (login not valid, "Sair")

  // Where the dump tool, the exit backup's compressor and the connection check go; tests point
  // them elsewhere.
  std::string programaDump = "mariadb-dump";
  std::string programaGzip = "gzip";
  std::string urlConexao;

  void FormCreate();
  // First display: caption, application label, login, menu rule.
  void FormShow();
  // Run once a user has logged in validly, before the window is used: the program's start-up
  // gives it the work of the fiscal side (the station's documents into the database).
  std::function<void()> depoisDoLogin;
  // "Usuários" and "Consultas" as the access levels' table allows them.
  void menus();
  // Font size of the application label for a caption of `caracteres` characters.
  static int tamanhoFonte(size_t caracteres);

  // One opener of the window's buttons and menu items.
  struct Abertura {
    const char* controle;  // the control's name
    const char* janela;    // the window it opens (app/janelas.h)
    WindowArgs campos;     // public fields set before showing
  };
  static const std::vector<Abertura>& aberturas();
  // Runs the opener of `controle`; throws std::out_of_range for a control that opens nothing.
  void abrir(const std::string& controle);

  void btnSairClick() { encerrar = true; }
  // "conectado" or "Desconectado".
  void btnconexaoClick();
  // The internet connection check: a GET of one page within one second.
  bool CheckConect();

  // The manual backup into a folder the operator picks (level 1 only).
  void fazerbackup();
  // The file the last manual backup wrote; empty when it wrote none.
  std::string arquivoBackup;
  // Where the folder choice starts: the program's folder "Aplicativo", made when missing, or the
  // nearest folder above it that exists when it cannot be made.
  static std::filesystem::path pastaInicialBackup();
  // The exit backup, once a date: started as the window goes, not waited for by the window. The
  // dump goes through gzip into nomeBackupAutomatico. When the folder already holds that date's
  // exit backup (compressed, or the plain one of an earlier version) nothing is dumped: the
  // exit ends at once (backupSaidaDispensado, arquivoBackupSaida naming that file).
  void backupAutomatico();
  // Waits for the exit backup to settle (main() calls it last), showing the manual backup's
  // progress text until it ends. After a successful dump the folder keeps the exit backups of the
  // newest dates only (podarBackupsSaida). A failure is only logged, and returned (empty on
  // success or when no exit backup was started).
  std::string aguardarBackupAutomatico();
  // The file the exit backup writes (or the day's file that made it unnecessary), and how many
  // older exit backups its pruning deleted.
  std::filesystem::path arquivoBackupSaida;
  bool backupSaidaDispensado = false;
  int backupsSaidaRemovidos = 0;
  // Deletes the exit backups of `pasta` (files named "backup" + ddmmyyyy + ".sql.gz", or ".sql" as
  // earlier versions wrote them; nothing else) whose dates are older than the `manter` newest
  // dates there; `recente`, the file just written, is always kept. Returns how many it deleted; a
  // file that cannot be deleted is left, and logged.
  static int podarBackupsSaida(const std::filesystem::path& pasta, int manter, const std::filesystem::path& recente);
  static constexpr int kDatasBackupSaida = 7;

  // Backup file names.
  std::string nomeBackupManual() const;      // "Backup" + ddmmyyyyhhnn + ".sql"
  // The manual backup's file in `pasta`: nomeBackupManual, or when a file already holds that name
  // (a second backup in the same minute) the first free of "Backup" + ddmmyyyyhhnn + "-2.sql", "-3", …
  std::filesystem::path arquivoBackupManual(const std::filesystem::path& pasta) const;
  std::string nomeBackupAutomatico() const;  // "backup" + ddmmyyyy + ".sql.gz"
  static const char* const kMsgBackupOk;
  static const char* const kMsgBackupFalhou;
  static const char* const kMsgAguardeBackup;  // the progress text while a dump runs

 private:
  std::unique_ptr<DatabaseDump> backupSaida_;
  std::string motivoBackupSaida_;  // why the exit backup could not start
};
