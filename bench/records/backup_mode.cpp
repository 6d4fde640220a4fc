// backup: the main window's backups.
//
//   bench_records backup --user LOGIN --dir DIR
// The manual backup run by a logged-in user, the folder chosen. Prints each text the window shows
// as "message: TEXT" and, when the dump was written, "arquivo: PATH"; exits 1 when the backup was
// refused or failed.
//
//   bench_records backup --out DIR
//   bench_records backup --exit [--data dd/mm/aaaa]
// The manual backup into DIR (run at level 1, the folder question answered DIR), or the exit
// backup into <root>/Aplicativo/Backup as the program makes it at its end, as if today were the
// date given (the daily file backupDDMMYYYY.sql.gz and the archive files it adds, waited for as the
// program waits for it, with the pruning of older daily files). Prints the texts shown as above
// (the manual backup's success names its file and size), then "backup: <file> <bytes> bytes <ms>
// ms", for each archive file written "arquivo-xml: <file> <bytes> bytes <rows> documentos", and
// "removidos: <n>"; the exit backup's progress goes to the error output as "progresso: <n> MB".
// An exit that dumps nothing: "backup: dispensado, já existe <file>" and "removidos: 0" when the
// folder holds the date's daily file, "backup: dispensado, feito pela estação <nome>" at a station
// other than the one that makes the shop's exit backups; exit 0. A station that takes the exit
// backups over from one that has made none for more than 2 days first prints "backup: esta estação
// passou a fazer o backup de saída (a estação <nome> não faz desde dd/mm)". A failed exit backup prints
// "backup: falhou: <the reason the program keeps for the next login>", exit 1. A date that is not
// one is a wrong command line, exit 2.
#include <QSqlQuery>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/backup_saida.h"
#include "app/dm_db.h"
#include "app/frm_principal.h"
#include "bench/common/login_bench.h"
#include "bench/records/modes.h"
#include "platform/clock.h"
#include "platform/text.h"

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
  // The exit backup's progress: the megabytes written so far.
  void progress(const std::string& text, int done, int) override {
    if (text.rfind("Aguarde, efetuando o Backup… ", 0) == 0) std::fprintf(stderr, "progresso: %d MB\n", done);
  }

 private:
  std::string pasta_;
};

}  // namespace

namespace {

// The manual backup into `pasta` or the exit backup (as if today were `data`), timed from the start
// to the files in place.
int backupMedido(const std::string* pasta, const std::optional<platform::Date>& data) {
  DmDb db;
  // The administrator's run: the backup is for level 1.
  login_bench::entrarOuFalhar(db);
  UiBackup ui(pasta ? *pasta : std::string());
  const platform::Clock& sistema = platform::SystemClock::instance();
  platform::FixedClock naData{data ? platform::DateTime(*data, sistema.now().time) : sistema.now()};
  const platform::Clock& relogio = data ? static_cast<const platform::Clock&>(naData) : sistema;
  const auto inicio = std::chrono::steady_clock::now();
  std::filesystem::path arquivo;
  // The exit backup as the program makes it at its end, without the main window.
  backup_saida::Saida saida(db, ui, relogio);
  if (pasta) {
    FrmPrincipal principal(db, ui, relogio);
    principal.sPermiID = "1";  // the backup is for level 1
    principal.fazerbackup();
    arquivo = principal.arquivoBackup;
  } else {
    saida.iniciar();
    const std::string motivo = saida.aguardar();
    if (!saida.assumido.empty()) std::printf("%s\n", saida.assumido.c_str());
    if (saida.dispensado && !saida.estacaoQueFaz.empty()) {
      std::printf("backup: dispensado, feito pela estação %s\n", saida.estacaoQueFaz.c_str());
      return 0;
    }
    if (saida.dispensado) {
      std::printf("backup: dispensado, já existe %s\n", saida.arquivo.c_str());
      std::printf("removidos: 0\n");
      return 0;
    }
    if (!motivo.empty()) {
      // What the program keeps for the next login, not a text of the bench's own.
      std::string guardado;
      try {
        guardado = db.getCampoTabela("select MOTIVO from backup_saida where RESULTADO = 'falhou' and DATA = '" +
                                     platform::formatDateTime("yyyy-mm-dd", relogio.now()) + "'");
      } catch (const std::exception&) {
      }
      std::printf("backup: falhou: %s\n", (guardado.empty() ? motivo : guardado).c_str());
      return 1;
    }
    arquivo = saida.arquivo;
  }
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio).count();
  if (arquivo.empty()) return 1;
  std::printf("backup: %s %llu bytes %lld ms\n", arquivo.c_str(),
              static_cast<unsigned long long>(std::filesystem::file_size(arquivo)), static_cast<long long>(ms));
  for (const auto& x : saida.arquivosXml) {
    std::error_code ec;
    std::printf("arquivo-xml: %s %llu bytes %lld documentos\n", x.arquivo.c_str(),
                static_cast<unsigned long long>(std::filesystem::file_size(x.arquivo, ec)), x.documentos);
  }
  std::printf("removidos: %d\n", saida.removidos);
  return 0;
}

}  // namespace

int modoBackup(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[0] == "--out") return backupMedido(&args[1], std::nullopt);
  if (args.size() == 1 && args[0] == "--exit") return backupMedido(nullptr, std::nullopt);
  if (args.size() == 3 && args[0] == "--exit" && args[1] == "--data") {
    const auto data = platform::parseDateBr(args[2]);
    if (!data || !data->isValid() || args[2].size() != 10) {
      std::fprintf(stderr, "bench_records: --data %s não é uma data (dd/mm/aaaa)\n", args[2].c_str());
      return 2;
    }
    return backupMedido(nullptr, data);
  }
  std::string login, pasta;
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--user") login = args[i + 1];
    else if (args[i] == "--dir") pasta = args[i + 1];
    else login.clear(), i = args.size();
  }
  if (login.empty() || pasta.empty() || args.size() != 4) {
    std::fprintf(stderr, "uso: bench_records backup --user LOGIN --dir DIR | --out DIR | --exit [--data dd/mm/aaaa]\n");
    return 2;
  }
  DmDb db;
  const UsuarioLogado usuario = login_bench::entrarOuFalhar(db, login);
  UiBackup ui(pasta);
  FrmPrincipal principal(db, ui, platform::SystemClock::instance());
  // The main window's fields as the login leaves them (a level without a number is the most
  // restricted one).
  static_cast<UsuarioLogado&>(principal) = usuario;
  principal.fazerbackup();
  if (principal.arquivoBackup.empty()) return 1;
  std::printf("arquivo: %s\n", principal.arquivoBackup.c_str());
  return 0;
}
