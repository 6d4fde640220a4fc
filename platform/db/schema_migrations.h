#pragma once
// The schema's version. A database records in table schema_versao one row per migration applied
// to it (VERSAO, the file's name, when); its version is the highest VERSAO, 0 for a database made
// before the schema had one. A migration is a file NNN_<what>.sql of the migrations folder
// (db/migrations), numbered from 001, that brings a database of the version before it to its own.
//
// Only scripts/dbserver.sh applies them (start and install, as the server's administrator, under
// the server lock GET_LOCK on "schema_versao:<database>"); the program reads the version and
// refuses a database of another one.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/db_session.h"

namespace platform::db {

struct Migration {
  int number = 0;
  std::filesystem::path file;
};

// The migration files of `folder` (names NNN_<what>.sql), in number order; empty when the folder
// is missing.
std::vector<Migration> listMigrations(const std::filesystem::path& folder);

// The version of the session's database.
int schemaVersion(DbSession& session);

}  // namespace platform::db
