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

// What a connect checks before it reads or writes anything of the database.
struct ServerState {
  // The server takes only reads (read_only is on): a standby that follows another server. Such a
  // server's database is not looked at: schemaVersion stays 0.
  bool readOnly = false;
  int schemaVersion = 0;
};
// The server's state and, on a server that takes writes, the session's database's version (as
// schemaVersion): the connect's first statement answers both whether the server is read-only and
// whether the database has a version at all.
ServerState serverState(DbSession& session);
// Whether the session's server takes only reads, alone (one small statement).
bool serverIsReadOnly(DbSession& session);

}  // namespace platform::db
