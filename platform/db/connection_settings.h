#pragma once
// Where the program's database is. The program has fixed settings of its own (the local server,
// user "root"); a station of a shop whose database lives on another computer names that server in
// its station file, <root>/conexao.cnf (platform/db/station_file.h); the environment can override
// each value, which is how tests and other set-ups point the program elsewhere:
//   CORVANEX_DB_SOCKET, CORVANEX_DB_HOST, CORVANEX_DB_PORT, CORVANEX_DB_USER, CORVANEX_DB_PASSWORD,
//   CORVANEX_DB_NAME.
// The free query ("Consultas") and the backups run as the logged-in person's own account
// (DmDb::conexaoDoUsuario); nothing here names an account for them.
// Each variable wins over the value it names; then the station file; then the private server;
// then the fixed settings. The server is chosen in this order:
//   CORVANEX_DB_SOCKET            that Unix socket;
//   CORVANEX_DB_HOST              that host (and CORVANEX_DB_PORT, or 3306), as the client library
//                                 reads a host: "localhost" is the system's default local socket;
//   CORVANEX_DB_PORT alone        TCP to 127.0.0.1 on that port;
//   none of them                  the station file's host and port when the root folder holds
//                                 one; else the program's own server when the root folder holds
//                                 one (<root>/mysql, made by scripts/dbserver.sh): its socket only,
//                                 whether or not the server runs, so a stopped private server
//                                 never lets the program open another server's database;
//                                 otherwise the fixed settings (the system's local server).
// A connection to the station file's host always uses TLS and never falls back to a plain one;
// the server's certificate must come from the file's ssl-ca and name that host. A host that is
// not this machine's loopback with no ssl-ca is refused before anything is sent to it. The
// corvanex.ini keys SERVIDOR, BANCO, SENHA, PORTA and USERDB are never read for the connection: a
// settings file carried over from another installation must not redirect a till.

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
  // The socket is the one of the program's own server under the root folder.
  bool privateServer = false;
  // The connection must use TLS; its server's certificate is checked against sslCa (and must
  // name the host) when sslCa is set.
  bool tls = false;
  std::string sslCa;
  // The station file the server came from; empty when none.
  std::string stationFile;
  // The server (host, port, ssl-ca) is the station file's, no variable chose another: a lost
  // connection reads the file again before each attempt (releDoArquivo), so a station whose file
  // was replaced (a promoted standby's) dials the server it names now.
  bool servidorDoArquivo = false;
  // The server is another computer's (or this one's over TCP) and no account was given: the
  // session is the person's own server account, opened by the login with the typed password
  // (DmDb::entrar). Set for the CORVANEX_DB_HOST/PORT variables without CORVANEX_DB_USER, and for
  // a station file that names no account of its own; a file that still names one (written before
  // the accounts were per person) keeps its account until it is written again.
  bool loginDaPessoa = false;
  bool precisaLogin() const { return loginDaPessoa; }

  // How long a connect to a TCP server waits for the server's answer, so a server that is off or
  // unplugged does not freeze the login.
  static constexpr int kConnectTimeoutSeconds = 5;

  // The program's fixed settings with the station file and the environment's overrides applied.
  // Throws std::invalid_argument when CORVANEX_DB_PORT is not a port number, StationFileError
  // (an invalid_argument) when the station file cannot be used, and std::invalid_argument when
  // its host is another machine and it names no ssl-ca.
  static ConnectionSettings fromEnvironment();
  // <root>/conexao.cnf
  static std::filesystem::path stationFilePath();
  // Reads the station file `s` came from again and takes its host, port and ssl-ca (the file's
  // other values stay as they were read at the start). True when it took them (the same or
  // new ones); false, `s` untouched and the reason in `motivo`, when the file cannot be read now
  // (half written, its rights changed, a host on another machine without ssl-ca): the last good
  // server is kept. Does nothing (true) when the server is not the file's (servidorDoArquivo).
  static bool releDoArquivo(ConnectionSettings& s, std::string* motivo = nullptr);
  // 127.0.0.0/8, ::1 and "localhost": this machine.
  static bool isLoopback(const std::string& host);
  // Where the server is, for messages: "host:port", or the socket.
  std::string place() const;
  // The folder of the program's own server under the root folder, and its socket.
  static std::filesystem::path privateServerFolder();
  static std::filesystem::path privateServerSocket();
};

}  // namespace platform::db
