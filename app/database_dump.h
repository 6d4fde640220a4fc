#pragma once
// One run of the database's dump tool (mariadb-dump) into an SQL file, or through gzip into a
// compressed one. The tools are started with argument lists, never through a shell; the connection
// settings reach the dump through a private option file. It writes under a temporary name beside
// the target, and the file takes the target's name only once every tool has ended with success, so
// a failed or cut dump never lies under the name of a backup. The dump holds the whole shop's
// data: both files are readable by their owner only (mode 600) from the moment they exist.
// The program dumps as the logged-in user's own account (DmDb::conexaoDoUsuario), inside one
// consistent transaction: no account of the program may lock tables.
// Every dump holds the tables and their rows, never the routines or triggers: a user's account
// may not read their bodies (it holds no TRIGGER and nothing on the server's own tables), and a
// backup must restore the same whoever made it. They are the program's own, in db/schema.sql, and
// scripts/dbserver.sh restore creates them there after loading the rows.

#include <QProcess>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/client_option_file.h"
#include "platform/db/connection_settings.h"

class DatabaseDump {
 public:
  explicit DatabaseDump(platform::db::ConnectionSettings conexao, std::string programa = "mariadb-dump");
  // A dump still running is waited for, so its files are settled before the object goes.
  ~DatabaseDump();
  DatabaseDump(const DatabaseDump&) = delete;
  DatabaseDump& operator=(const DatabaseDump&) = delete;

  // Starts the tool with `argumentos` (the dump options and the database; the connection comes
  // from the option file; routines and triggers are left out whatever they say) writing to a temporary file beside `destino`. With `substituir` false
  // an existing `destino` is never replaced. Throws std::runtime_error when the dump cannot start
  // (the target exists, the folder is missing, full or not writable (fraseDaPasta), the option
  // file cannot be written, the tool cannot be run).
  // With `compressor` (the gzip program) the tool's output goes through a pipe into it, at its
  // fastest level, and the file is one gzip stream; a compressor that cannot be run throws too.
  void start(const std::vector<std::string>& argumentos, const std::filesystem::path& destino,
             bool substituir, const std::string& compressor = {});
  bool running() const;
  // Comment lines the compressed file opens with, before the dump (start() writes them as a gzip
  // member of their own: the file still inflates as one text). Set before start().
  void cabecalho(std::string linhas) { cabecalho_ = std::move(linhas); }
  // The bytes written so far to the file being made (0 before it exists).
  std::uintmax_t bytesGravados() const;
  // Waits for the tools to end, calling `aguardando` about every 100 ms meanwhile, and judges the
  // run by their exit statuses: on success the file takes its final name and the result is
  // empty; otherwise the temporary file is removed and the result says why (a full disk first in
  // Portuguese, then the tools' own text).
  std::string finish(const std::function<void()>& aguardando = {});

  const std::filesystem::path& destino() const { return destino_; }

  // The clerk's sentence for a folder a backup could not be written into, by the system's error
  // number: "Disco cheio em <pasta>: o backup não foi gravado; o backup anterior continua lá."
  // (no space, the folder holding an earlier backup of database `banco`) or "...; não há backup
  // anterior nesta pasta." (no space, none there), "A pasta <pasta> não existe.", "Sem permissão
  // para gravar em <pasta>." (no permission, a read-only disk); empty for any other number.
  static std::string fraseDaPasta(const std::filesystem::path& pasta, int erro, const std::string& banco = {});
  // Whether `pasta` holds an earlier backup of database `banco` (any database when empty): an
  // exit backup's daily file (backupDDMMYYYY.sql.gz, the exit backups' folder is the database's
  // own), or a manual backup (Backup….sql) whose opening lines name the database; not empty.
  static bool haBackupAnterior(const std::filesystem::path& pasta, const std::string& banco = {});
  const std::filesystem::path& temporario() const { return temporario_; }

 private:
  std::string motivoDaFalha() const;
  void limpar();

  platform::db::ConnectionSettings conexao_;
  std::string programa_;
  std::unique_ptr<platform::db::ClientOptionFile> opcoes_;
  std::unique_ptr<QProcess> processo_;
  std::unique_ptr<QProcess> compressor_;  // gzip, when the dump is compressed
  std::string programaCompressor_;
  std::filesystem::path destino_, temporario_;
  std::string cabecalho_;
  bool substituir_ = false;
};
