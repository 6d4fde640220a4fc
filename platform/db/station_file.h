#pragma once
// The station file: a MariaDB client option file in the root folder (<root>/conexao.cnf) that
// points a station at the shop's database server. The server's script writes it, the shop copies
// it with the server's CA certificate (ca.pem) into each station's root folder, and it can be
// tried with the server's own client (mariadb --defaults-file=conexao.cnf), so it is read here as
// that client reads it:
//
//   [client]                       host, port, user, password, ssl-ca (a relative name is taken
//                                  from the file's folder), ssl-verify-server-cert,
//                                  default-character-set; other client options are left alone
//   [vondrel]                      database, consulta-user, consulta-password (the free query's
//                                  account)
//
// '#' and ';' start a comment line, '#' outside quotes ends a line, '_' and '-' are the same in
// a key, a value may be quoted ("..." or '...') and takes the client's backslash escapes.
// Other groups are skipped. A file without `user` names the server only: each person then logs in
// with their own account (ConnectionSettings::precisaLogin). The file may hold an account's password: one that other users of the
// machine can read or change is refused. So is host=localhost, which the client library takes for
// its Unix socket, without TLS.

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
  std::string user;
  std::optional<std::string> password;
  std::string sslCa;  // as written; empty when the file names none
  std::optional<std::string> database;
  std::optional<std::string> queryUser, queryPassword;

  // Throws StationFileError when the file is readable or writable by others, cannot be read, or
  // a line cannot be parsed, or the file names no host, or names localhost.
  static StationFile read(const std::filesystem::path& path);

  // ssl-ca as a path: a relative name from the file's folder; empty when the file names none.
  std::filesystem::path sslCaPath() const;

  static std::string msgLegivelPorOutros(const std::filesystem::path& path);
  static std::string msgAlteravelPorOutros(const std::filesystem::path& path);
  static std::string msgHostLocal(const std::filesystem::path& path);
};

}  // namespace platform::db
