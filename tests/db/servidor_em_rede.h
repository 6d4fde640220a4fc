#pragma once
// A server of the test program's own that serves the "network" on the loopback, as a shop's PC
// that keeps the database serves its stations: scripts/dbserver.sh start --listen 127.0.0.1
// --port <a free port>, TLS required, the station folder in <pasta>/estacao. Stopped and removed
// when the object goes away.

#include <string>

#include "tests/db/servidor_proprio.h"

namespace dbtest {

// A TCP port of the loopback that nothing listens on right now.
int portaLivre();

class ServidorEmRede {
 public:
  // `opcoes` are added to the first start (e.g. "--clients 127.0.0.%").
  explicit ServidorEmRede(const std::string& opcoes = "");
  ~ServidorEmRede();
  ServidorEmRede(const ServidorEmRede&) = delete;
  ServidorEmRede& operator=(const ServidorEmRede&) = delete;

  const fs::path& pasta() const { return pasta_; }
  fs::path estacao() const { return pasta_ / "estacao"; }  // conexao.cnf and ca.pem
  fs::path socket() const { return pasta_ / "mysql.sock"; }
  int porta() const { return porta_; }
  // "dbserver.sh start <opcoes> <pasta>".
  Saida start(const std::string& opcoes = "", const Ambiente& ambiente = {}) const;
  Saida stop() const;
  // What the first start printed.
  const std::string& saidaDoInicio() const { return saidaDoInicio_; }

 private:
  fs::path pasta_;
  std::string saidaDoInicio_;
  int porta_ = 0;
};

// Runs the `mariadb` client (`argumentos` as the shell reads them) in folder `onde`; standard
// output and error together.
Saida mariadb(const fs::path& onde, const std::string& argumentos);

}  // namespace dbtest
