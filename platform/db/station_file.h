#pragma once
// The station file: a MariaDB client option file in the root folder (<root>/conexao.cnf) that
// points a station at the shop's database server. The server's script writes it, the shop copies
// it with the server's CA certificate (ca.pem) into each station's root folder, and it can be
// tried with the server's own client (mariadb --defaults-file=conexao.cnf), so it is read here as
// that client reads it:
//
//   [client]                       host, port, ssl-ca (a relative name is taken from the file's
//                                  folder), ssl-verify-server-cert, default-character-set; other
//                                  client options are left alone
//   [vondrel]                      database
//
// '#' and ';' start a comment line, '#' outside quotes ends a line, '_' and '-' are the same in
// a key, a value may be quoted ("..." or '...') and takes the client's backslash escapes.
// Other groups are skipped. The file names the server only: each person logs in with their own
// account (ConnectionSettings::precisaLogin). A file of an earlier version also holds an account
// and its password ([client] user and password, [vondrel] consulta-user and consulta-password):
// they are read past and never used, so such a file still points the station at its server and
// opens nothing by itself. One that other users of the machine can read or change is refused
// (whoever changes it can point the till at a server of their own). So is host=localhost, which
// the client library takes for its Unix socket, without TLS. The file the server's script keeps on
// the server's own computer names the server's Unix socket instead (socket, an absolute path, and no
// host): the program there logs in as each person over the socket, the account's entry at localhost.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform::db {

// A station file that cannot be used; the text names the file (and the line, where one is at fault).
class StationFileError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

struct StationFile {
  std::filesystem::path path;
  std::string host;
  std::optional<int> port;
  // Never filled: an account or password in the file opens nothing (see above).
  std::string user;
  std::optional<std::string> password;
  std::string sslCa;  // as written; empty when the file names none
  std::string socket;  // the server's Unix socket (the server's own computer); empty for a station
  std::optional<std::string> database;
  // Never filled, as user and password.
  std::optional<std::string> queryUser, queryPassword;

  // Throws StationFileError when the file is readable or writable by others, cannot be read, or
  // a line cannot be parsed, or the file names no host (nor socket), names localhost, or names a
  // host and a socket.
  static StationFile read(const std::filesystem::path& path);

  // ssl-ca as a path: a relative name from the file's folder; empty when the file names none.
  std::filesystem::path sslCaPath() const;

  static std::string msgLegivelPorOutros(const std::filesystem::path& path);
  static std::string msgAlteravelPorOutros(const std::filesystem::path& path);
  static std::string msgHostLocal(const std::filesystem::path& path);
  static std::string msgHostESoquete(const std::filesystem::path& path);
};

}  // namespace platform::db
