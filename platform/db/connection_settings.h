#pragma once
// Where the program's database is. The program has fixed settings of its own (the local server,
// user "root"); the environment can override each of them, which is how tests and other set-ups
// point the program elsewhere:
//   CORVANEX_DB_SOCKET, CORVANEX_DB_HOST, CORVANEX_DB_PORT, CORVANEX_DB_USER, CORVANEX_DB_PASSWORD,
//   CORVANEX_DB_NAME.
// The free query ("Consultas") runs on an account of its own that may only read the program's
// database (scripts/dbserver.sh makes it; see the README for a shop's own server): its name and
// password are fixed here too, overridable by CORVANEX_DB_QUERY_USER and CORVANEX_DB_QUERY_PASSWORD.
// The server is chosen in this order:
//   CORVANEX_DB_SOCKET            that Unix socket;
//   CORVANEX_DB_HOST              that host (and CORVANEX_DB_PORT, or 3306), as the client library
//                                 reads a host: "localhost" is the system's default local socket;
//   CORVANEX_DB_PORT alone        TCP to 127.0.0.1 on that port;
//   none of them                  the program's own server when the root folder holds one
//                                 (<root>/mysql, made by scripts/dbserver.sh): its socket only,
//                                 whether or not the server runs, so a stopped private server
//                                 never lets the program open another server's database;
//                                 otherwise the fixed settings (the system's local server).

#include <filesystem>
#include <string>

namespace platform::db {

struct ConnectionSettings {
  std::string host = "localhost";
  int port = 3306;
  std::string socket;  // Unix socket; empty for a host
  std::string user = "root";
  std::string password = "302219";
  std::string database = "corvanexdb";
  // The free query's account.
  std::string queryUser = "corvanex_consulta";
  std::string queryPassword = "Consulta-302219";
  // The socket is the one of the program's own server under the root folder.
  bool privateServer = false;

  // The program's fixed settings with the environment's overrides applied. Throws
  // std::invalid_argument when CORVANEX_DB_PORT is not a port number.
  static ConnectionSettings fromEnvironment();
  // The same server and database, logged in as the free query's account.
  ConnectionSettings forQueries() const;
  // The folder of the program's own server under the root folder, and its socket.
  static std::filesystem::path privateServerFolder();
  static std::filesystem::path privateServerSocket();
};

}  // namespace platform::db
