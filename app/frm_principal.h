#pragma once
// The main window: the logged-in user's fields, the buttons and menus that open every working
// window, the backups (manual on request, automatic at exit) and the internet connection check.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/backup_saida.h"
#include "app/form_controller.h"
#include "app/window_args.h"
#include "platform/datetime.h"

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

  // The manual backup into a folder the operator picks (level 1 only). Both backups dump as the
  // logged-in user's own account (DmDb::conexaoDoUsuario) in one consistent transaction, never
  // locking a table.
  void fazerbackup();
  // The file the last manual backup wrote; empty when it wrote none.
  std::string arquivoBackup;
  // Where the folder choice starts: the program's folder "Aplicativo", made when missing, or the
  // nearest folder above it that exists when it cannot be made.
  static std::filesystem::path pastaInicialBackup();
  // The exit backup (backup_saida::Saida, app/backup_saida.h), started as the window goes with
  // the fields below; the window does not wait for it.
  void backupAutomatico();
  // Waits for the exit backup to settle (main() calls it last); returns the reason it failed
  // (empty on success or when nothing was dumped).
  std::string aguardarBackupAutomatico();
  // The file the exit backup writes (or the day's file that made it unnecessary), the archive
  // files it added, and how many older exit backups its pruning deleted.
  std::filesystem::path arquivoBackupSaida;
  using ArquivoXmlGravado = backup_saida::Saida::ArquivoGravado;
  std::vector<ArquivoXmlGravado> arquivosXmlSaida;
  bool backupSaidaDispensado = false;
  std::string backupSaidaEstacao;  // when dispensed because another station makes the backups: its name
  // When this station took the exit backups over from one that stopped making them:
  // "backup: esta estação passou a fazer o backup de saída (a estação <nome> não faz desde dd/mm)".
  std::string backupSaidaAssumido;
  int backupsSaidaRemovidos = 0;
  // This station as the exit backup names it (platform/station_id.h and the computer's name);
  // tests set another.
  std::string estacaoId, estacaoNome;
  // The free bytes of a folder; tests put a short disk here.
  std::function<std::uintmax_t(const std::filesystem::path&)> espacoLivre;
  // The exit backup's progress text: "Aguarde, efetuando o Backup… <n> MB de cerca de <m> MB".
  static std::string textoProgressoSaida(long long mb, long long deCerca);
  static int podarBackupsSaida(const std::filesystem::path& pasta, int manter, const std::filesystem::path& recente);
  static constexpr int kDatasBackupSaida = backup_saida::Saida::kDatas;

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
  // The exit backup's outcome into the fields above.
  void saidaFeita();

  std::unique_ptr<backup_saida::Saida> saida_;
};
