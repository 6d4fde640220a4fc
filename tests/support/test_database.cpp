/*
 * Builds and removes whole MariaDB databases for tests. Creation works in two connections: one
 * with no database selected, which drops what is left under the name and makes an empty database,
 * then one to the new database, which runs the schema, seed and role scripts and makes a server
 * account for each seed user that has a CONTA. The program's own database is created on the first
 * request for its name, and emptying its tables goes through that same request. Failures to read a
 * file or open a session surface as std::runtime_error.
 */
#include "tests/support/test_database.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/db/conta_usuario.h"
#include "platform/db/db_session.h"
#include "platform/db/sql_script.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace testsupport {

namespace {
// An empty file gives an empty string; one that cannot be opened throws, so a missing script stops
// the setup.
std::string readAll(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// With no database selected, the session can open before the database exists and can drop it.
platform::db::ConnectionSettings serverSettings() {
  auto s = platform::db::ConnectionSettings::fromEnvironment();
  s.database.clear();
  return s;
}

// The server accounts and roles of database `name` (its users' accounts "<name>.<login>", the
// roles "<name>#nivel1"...), dropped so a database made again under the name starts without them.
void dropAccounts(platform::db::DbSession& server, const std::string& name) {
  // The extra character takes in the separator: for "vt_a" the first 5 characters must be "vt_a."
  // or "vt_a#", so accounts of "vt_ab" are left alone. Comparing with LEFT also keeps "_" from
  // acting as a LIKE wildcard.
  const std::string len = std::to_string(name.size() + 1);
  QSqlQuery q = server.query("SELECT User, Host, COALESCE(JSON_VALUE(Priv, '$.is_role'), 'false') IN ('true', '1') "
                             "FROM mysql.global_priv WHERE LEFT(User, " + len + ") IN ('" + name + ".', '" + name + "#')");
  // The statements are gathered first and run once the result has been read to its end, since they
  // go over the same session.
  std::vector<std::string> drops;
  while (q.next()) {
    const std::string user = q.value(0).toString().toStdString(), host = q.value(1).toString().toStdString();
    // A role is named without a host; a user is identified by name and host together.
    drops.push_back(q.value(2).toBool() ? "DROP ROLE IF EXISTS '" + user + "'"
                                         : "DROP USER IF EXISTS '" + user + "'@'" + host + "'");
  }
  for (const auto& d : drops) server.exec(d);
}
}  // namespace

std::string TestDatabase::rolesScript(const std::string& name) {
  std::string script = readAll(std::string(VONDREL_SOURCE_ROOT) + "/db/papeis.sql");
  // The search resumes after the inserted name, so the replaced text is never scanned again; 7 is
  // the length of the placeholder.
  for (size_t at = script.find("@BANCO@"); at != std::string::npos; at = script.find("@BANCO@", at + name.size()))
    script.replace(at, 7, name);
  return script;
}

std::vector<std::string> TestDatabase::loadFiles() {
  std::string dir = std::string(VONDREL_SOURCE_ROOT) + "/db/";
  std::istringstream order(readAll(dir + "load-order.txt"));
  std::vector<std::string> out;
  std::string line;
  while (std::getline(order, line)) {
    line = platform::trim(line);
    if (!line.empty() && line[0] != '#') out.push_back(dir + line);
  }
  return out;
}

platform::db::ConnectionSettings TestDatabase::settingsFor(const std::string& name) {
  auto s = platform::db::ConnectionSettings::fromEnvironment();
  s.database = name;
  return s;
}

void TestDatabase::create(const std::string& name) {
  {
    platform::db::DbSession server(serverSettings(), "testdb-admin");
    std::string err;
    if (!server.open(&err)) throw std::runtime_error("test database server: " + err);
    server.exec("DROP DATABASE IF EXISTS `" + name + "`");
    // Accounts and roles live in the server's own tables, so dropping the database does not remove
    // them.
    dropAccounts(server, name);
    server.exec("CREATE DATABASE `" + name + "` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci");
    // The free query's account of earlier versions, where the test server still has it, may read
    // this one (the server's script drops it now).
    const std::string conta = server.settings().queryUser;
    for (const char* host : {"localhost", "127.0.0.1"})
      if (server.scalar("SELECT COUNT(*) FROM mysql.user WHERE user = '" + conta + "' AND host = '" + host + "'")
              .toInt() > 0)
        server.exec("GRANT SELECT ON `" + name + "`.* TO '" + conta + "'@'" + host + "'");
  }
  platform::db::DbSession db(settingsFor(name), "testdb-load");
  std::string err;
  if (!db.open(&err)) throw std::runtime_error("test database: " + err);
  for (const auto& file : loadFiles()) platform::db::runSqlScript(db, readAll(file));
  // As scripts/dbserver.sh makes them on the server's socket: the levels' roles, and an account
  // for each user of the seed at localhost whose password is its login (the administrator's
  // "admin", as the seed keeps it).
  platform::db::runSqlScript(db, rolesScript(name));
  db.exec("INSERT INTO vondrel_hosts (HOST) VALUES ('localhost')");
  db.exec("UPDATE usuario SET CONTA = vondrel_conta(LOGIN_USER)");
  // A user with no PERMISSAO is given level 3.
  QSqlQuery users = db.query("SELECT CONTA, LOGIN_USER, COALESCE(PERMISSAO, 3) FROM usuario WHERE CONTA IS NOT NULL");
  std::vector<std::array<std::string, 3>> rows;
  while (users.next())
    rows.push_back({users.value(0).toString().toStdString(), users.value(1).toString().toStdString(),
                    users.value(2).toString().toStdString()});
  for (const auto& [conta, login, nivel] : rows) {
    // IDENTIFIED BY PASSWORD expects an already computed hash, not the clear password.
    db.exec("CREATE USER '" + conta + "'@'localhost' IDENTIFIED BY PASSWORD '" + platform::db::hashNativo(login) +
            "' WITH MAX_USER_CONNECTIONS 15");
    db.exec("CALL vondrel_acertar_papeis('" + conta + "', " + nivel + ")");
  }
}

void TestDatabase::drop(const std::string& name) {
  platform::db::DbSession server(serverSettings(), "testdb-admin");
  std::string err;
  if (!server.open(&err)) throw std::runtime_error("test database server: " + err);
  server.exec("DROP DATABASE IF EXISTS `" + name + "`");
  dropAccounts(server, name);
}

const std::string& TestDatabase::programDatabase() {
  // The static's initialiser runs once; if create throws, the variable stays unset and the next
  // call tries again.
  static const std::string name = [] {
    std::string n = "vt_" + platform::paths::executableName();
    create(n);
    ::setenv("CORVANEX_DB_NAME", n.c_str(), 1);
    return n;
  }();
  return name;
}

void TestDatabase::recreateProgramDatabase() {
  create(programDatabase());
}

void TestDatabase::truncate(const std::vector<std::string>& tables) {
  // Asking for the name here also creates the database when no test has used it yet. Truncating
  // removes seed rows too; recreateProgramDatabase brings them back.
  platform::db::DbSession db(settingsFor(programDatabase()), "testdb-truncate");
  std::string err;
  if (!db.open(&err)) throw std::runtime_error("test database: " + err);
  for (const auto& t : tables) db.exec("TRUNCATE TABLE `" + t + "`");
}

}  // namespace testsupport
