#pragma once
// A database server of the test program's own, started by scripts/dbserver.sh in a folder of this
// run and stopped (and removed) when the program ends: for what the shared test server cannot
// show (the script's start on the databases of its folder, the server's own folders and memory).

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/db/banco_de_teste.h"

namespace dbtest {

struct Saida {
  int status = -1;
  std::string texto;  // standard output and error together
};

using Ambiente = std::vector<std::pair<std::string, std::string>>;

// Runs `script` (scripts/dbserver.sh of the source tree by default) as "<script> <comando> <pasta>",
// without the database variables of the test's environment, with `ambiente` set.
Saida dbserver(const std::string& comando, const fs::path& pasta, const Ambiente& ambiente = {},
               const fs::path& script = fonte("scripts/dbserver.sh"));

// A copy of scripts/dbserver.sh (with its parts, scripts/dbserver/) and db/ of the source tree, in
// which a test adds, renames or removes migrations; with `ate`, only the migrations numbered up to
// it are copied (the script of a program of that version).
struct CopiaDoProjeto {
  explicit CopiaDoProjeto(int ate = 0);
  ~CopiaDoProjeto();
  CopiaDoProjeto(const CopiaDoProjeto&) = delete;
  CopiaDoProjeto& operator=(const CopiaDoProjeto&) = delete;
  fs::path pasta;
  fs::path script() const { return pasta / "scripts" / "dbserver.sh"; }
  fs::path migracao(const std::string& nome) const { return pasta / "db" / "migrations" / nome; }
};

class ServidorProprio {
 public:
  // Started on first use (with the buffer pool of the default rule), then left running.
  static ServidorProprio& instancia();
  const fs::path& pasta() const { return pasta_; }
  fs::path socket() const { return pasta_ / "mysql.sock"; }
  platform::db::ConnectionSettings banco(const std::string& nome) const { return noServidor(socket(), nome); }
  // "dbserver.sh start" of this folder for database `nome`.
  Saida start(const std::string& nome = "corvanexdb", const Ambiente& ambiente = {},
              const fs::path& script = fonte("scripts/dbserver.sh")) const;
  // A database the script made (so its start takes it as its own), then emptied and loaded with
  // `arquivos`, as a shop's database of that schema would stand.
  void criarComoDoScript(const std::string& nome, const std::vector<fs::path>& arquivos) const;
  // Runs `arquivo` in database `nome` through the server's own client, as root (DELIMITER and all).
  Saida noCliente(const std::string& nome, const fs::path& arquivo) const;
  // Stops the server and starts it again with `ambiente` (e.g. another buffer pool).
  Saida reiniciar(const Ambiente& ambiente = {}) const;
  void parar() const;

 private:
  ServidorProprio();
  fs::path pasta_;
};

}  // namespace dbtest
