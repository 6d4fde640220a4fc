#pragma once
// The test programs' own database on the private test server: created fresh from db/ (the schema
// and the seed files in db/load-order.txt), under a name of the test program's own, so programs can
// run side by side. Setting it up points the program's connection settings at it through
// CORVANEX_DB_NAME, so code under test connects as it would in production.

#include <string>
#include <vector>

#include "platform/db/connection_settings.h"

namespace testsupport {

class TestDatabase {
 public:
  // Drops and recreates `name`, loading the schema and seeds; the free query's account may read it,
  // as scripts/dbserver.sh lets it read the program's database; the levels' roles (db/papeis.sql)
  // are made, and each seed user gets its server account at localhost, its login as its password
  // (the administrator: admin/admin). `drop` drops the accounts and roles too. Throws on failure.
  static void create(const std::string& name);
  static void drop(const std::string& name);
  // The database every test of this program uses: "vt_" + the program's name. Created on first use.
  static const std::string& programDatabase();
  // Recreates the program's database (a clean slate for a test that needs one).
  static void recreateProgramDatabase();
  // Empties tables (TRUNCATE) of the program's database.
  static void truncate(const std::vector<std::string>& tables);

  static platform::db::ConnectionSettings settingsFor(const std::string& name);
  // db/papeis.sql for database `name` (its placeholder replaced), as scripts/dbserver.sh runs it.
  static std::string rolesScript(const std::string& name);
  // Files of db/ in load order, with full paths.
  static std::vector<std::string> loadFiles();
};

}  // namespace testsupport
