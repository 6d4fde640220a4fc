// backup: the main window's backups.
//
//   bench_records backup --user LOGIN --dir DIR
// The manual backup run by a logged-in user, the folder chosen. Prints each text the window shows
// as "message: TEXT" and, when the dump was written, "arquivo: PATH"; exits 1 when the backup was
// refused or failed.
//
//   bench_records backup --out DIR
//   bench_records backup --exit
// The manual backup into DIR (run at level 1, the folder question answered DIR), or the exit
// backup into <root>/Aplicativo/Backup (backupDDMMYYYY.sql.gz) waited for as the program waits for
// it at its end, with the pruning of older exit backups. Prints the texts shown as above, then
// "backup: <file> <bytes> bytes <ms> ms" and "removidos: <n>"; exits 1 when the backup failed. An
// exit whose folder already holds the day's exit backup dumps nothing: "backup: dispensado, já
// existe <file>" and "removidos: 0", exit 0.
#include <QSqlQuery>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/dm_db.h"
#include "app/frm_principal.h"
#include "bench/records/modes.h"
#include "frontend/programa_montado.h"
#include "platform/clock.h"

namespace {

// The operator who picks the folder and reads what the window says.
class UiBackup : public UiSemOperador {
 public:
  explicit UiBackup(std::string pasta) : pasta_(std::move(pasta)) {}
  void message(const std::string& text, Icon, const std::string&) override {
    std::string uma;
    for (char c : text) {
      if (c == '\r') continue;
      if (c == '\n') uma += "\\n";
      else uma += c;
    }
    std::printf("message: %s\n", uma.c_str());
  }
  std::optional<std::string> pickFolder(const std::string&, const std::string&) override { return pasta_; }

 private:
  std::string pasta_;
};

}  // namespace

namespace {

// The manual backup into `pasta` or the exit backup, timed from the start to the file in place.
int backupMedido(const std::string* pasta) {
  DmDb db;
  conectarComoOPrograma(db);
  UiBackup ui(pasta ? *pasta : std::string());
  FrmPrincipal principal(db, ui, platform::SystemClock::instance());
  principal.sPermiID = "1";  // the backup is for level 1
  const auto inicio = std::chrono::steady_clock::now();
  std::filesystem::path arquivo;
  if (pasta) {
    principal.fazerbackup();
    arquivo = principal.arquivoBackup;
  } else {
    principal.backupAutomatico();
    const std::string motivo = principal.aguardarBackupAutomatico();
    if (principal.backupSaidaDispensado) {
      std::printf("backup: dispensado, já existe %s\n", principal.arquivoBackupSaida.c_str());
      std::printf("removidos: 0\n");
      return 0;
    }
    if (motivo.empty()) {
      arquivo = principal.arquivoBackupSaida;
    } else {
      ui.message(std::string(FrmPrincipal::kMsgBackupFalhou) + "\r\n" + motivo, Ui::Icon::Error, "");
    }
  }
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio).count();
  if (arquivo.empty()) return 1;
  std::printf("backup: %s %llu bytes %lld ms\n", arquivo.c_str(),
              static_cast<unsigned long long>(std::filesystem::file_size(arquivo)), static_cast<long long>(ms));
  std::printf("removidos: %d\n", principal.backupsSaidaRemovidos);
  return 0;
}

}  // namespace

int modoBackup(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[0] == "--out") return backupMedido(&args[1]);
  if (args.size() == 1 && args[0] == "--exit") return backupMedido(nullptr);
  std::string login, pasta;
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--user") login = args[i + 1];
    else if (args[i] == "--dir") pasta = args[i + 1];
    else login.clear(), i = args.size();
  }
  if (login.empty() || pasta.empty() || args.size() != 4) {
    std::fprintf(stderr, "uso: bench_records backup --user LOGIN --dir DIR | --out DIR | --exit\n");
    return 2;
  }
  DmDb db;
  conectarComoOPrograma(db);
  QSqlQuery u = db.session().execBound(
      "select USUARIO_ID, PERMISSAO, LOGIN_USER from usuario where LOGIN_USER = ? and ATIVO = 'S'",
      {QString::fromStdString(login)});
  if (!u.next()) {
    std::fprintf(stderr, "bench_records: no active user %s\n", login.c_str());
    return 1;
  }
  UiBackup ui(pasta);
  FrmPrincipal principal(db, ui, platform::SystemClock::instance());
  // The main window's fields as the login leaves them: a column without a value reads as an
  // empty text (a level without a number is the most restricted one).
  auto texto = [&](int i) { return u.value(i).isNull() ? std::string() : u.value(i).toString().toStdString(); };
  principal.sUserID = texto(0);
  principal.sPermiID = texto(1);
  principal.sUserLogin = texto(2);
  principal.fazerbackup();
  if (principal.arquivoBackup.empty()) return 1;
  std::printf("arquivo: %s\n", principal.arquivoBackup.c_str());
  return 0;
}
