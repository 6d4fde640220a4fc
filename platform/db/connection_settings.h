#pragma once
// Where the program's database is. The program has fixed settings of its own (the local server,
// user "root"); the environment can override each of them, which is how tests and other set-ups
// point the program elsewhere:
//   CORVANEX_DB_SOCKET, CORVANEX_DB_HOST, CORVANEX_DB_PORT, CORVANEX_DB_USER, CORVANEX_DB_PASSWORD,
//   CORVANEX_DB_NAME.
// Without CORVANEX_DB_SOCKET, the socket of the private server under the root folder is used when
// it exists (scripts/dbserver.sh), otherwise TCP to host:port.

#include <string>

namespace platform::db {

struct ConnectionSettings {
  std::string host = "localhost";
  int port = 3306;
  std::string socket;  // Unix socket; empty for TCP
  std::string user = "root";
  std::string password = "302219";
  std::string database = "corvanexdb";

  // The program's fixed settings with the environment's overrides applied.
  static ConnectionSettings fromEnvironment();
};

}  // namespace platform::db
