#pragma once
// The schema's version and its migrations. A database records in table schema_versao one row per
// migration applied to it (VERSAO, the file's name, when); its version is the highest VERSAO, 0 for
// a database made before the schema had one. A migration is a file NNN_<what>.sql of the
// migrations folder (db/migrations), numbered from 001, that brings a database of the version
// before it to its own; each is written so that it can run again over a run that stopped part-way.
//
// scripts/dbserver.sh applies the same files at every start, under the same server lock
// (GET_LOCK on "schema_versao:<database>"), so the program and the script, or several stations,
// never apply one at once.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/db_session.h"

namespace platform::db {

struct Migration {
  int number = 0;
  std::filesystem::path file;
};

// A migration that failed: its file, the statement and the server's message (what()).
class MigrationError : public DbError {
 public:
  MigrationError(const std::string& message, std::filesystem::path file, std::string statement)
      : DbError(message), file_(std::move(file)), statement_(std::move(statement)) {}
  const std::filesystem::path& file() const { return file_; }
  const std::string& statement() const { return statement_; }

 private:
  std::filesystem::path file_;
  std::string statement_;
};

// The migration files of `folder` (names NNN_<what>.sql), in number order; empty when the folder
// is missing.
std::vector<Migration> listMigrations(const std::filesystem::path& folder);

// The version of the session's database.
int schemaVersion(DbSession& session);

// Brings the session's database to version `target` with the migrations of `folder`: takes the
// server lock (waiting at most `lockSeconds` for whoever holds it), reads the version again under
// it, runs each missing migration whole and records it, and releases the lock. A database already
// at `target` or above is left untouched. Throws MigrationError when a migration fails or is
// missing (the database keeps the version of the last one that ran whole), DbError when the lock is
// not granted in time.
void migrateSchema(DbSession& session, const std::filesystem::path& folder, int target, int lockSeconds);

}  // namespace platform::db
