#include "tests/support/test_database.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/db/db_session.h"
#include "platform/db/sql_script.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace testsupport {

namespace {
std::string readAll(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

platform::db::ConnectionSettings serverSettings() {
  auto s = platform::db::ConnectionSettings::fromEnvironment();
  s.database.clear();
  return s;
}
}  // namespace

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
    server.exec("CREATE DATABASE `" + name + "` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci");
    // As scripts/dbserver.sh does for the program's database: the free query's account (which it
    // made on the test server) may read this one.
    const std::string conta = server.settings().queryUser;
    for (const char* host : {"localhost", "127.0.0.1"})
      server.exec("GRANT SELECT ON `" + name + "`.* TO '" + conta + "'@'" + host + "'");
  }
  platform::db::DbSession db(settingsFor(name), "testdb-load");
  std::string err;
  if (!db.open(&err)) throw std::runtime_error("test database: " + err);
  for (const auto& file : loadFiles()) platform::db::runSqlScript(db, readAll(file));
}

void TestDatabase::drop(const std::string& name) {
  platform::db::DbSession server(serverSettings(), "testdb-admin");
  std::string err;
  if (!server.open(&err)) throw std::runtime_error("test database server: " + err);
  server.exec("DROP DATABASE IF EXISTS `" + name + "`");
}

const std::string& TestDatabase::programDatabase() {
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
  platform::db::DbSession db(settingsFor(programDatabase()), "testdb-truncate");
  std::string err;
  if (!db.open(&err)) throw std::runtime_error("test database: " + err);
  for (const auto& t : tables) db.exec("TRUNCATE TABLE `" + t + "`");
}

}  // namespace testsupport
