#pragma once
// Databases of the schema's history for the migration tests: built from the kept schemas
// (tests/fixtures/db/schema-<commit>.sql) or from today's db/, filled with rows, and compared by
// their shape in information_schema.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/connection_settings.h"
#include "platform/db/db_session.h"

namespace dbtest {

namespace fs = std::filesystem;

fs::path fonte(const std::string& relativo);  // a file of the source tree
fs::path migracoes();                         // db/migrations of the source tree

// db/schema.sql and the installation data, in load order.
std::vector<fs::path> esquemaDeHoje();
// The kept schema of `commit` and the installation data as the versions before hashed passwords
// loaded it: today's files, the administrator's password in clear ("admin"), as those versions
// kept it and as it fits their column.
std::vector<fs::path> esquemaAntigo(const std::string& commit);
// Rows every landed schema takes (tests/fixtures/db/linhas-antigas.sql).
fs::path linhasAntigas();

// Settings for database `banco` on the server of `socket` (root, as the program connects).
platform::db::ConnectionSettings noServidor(const fs::path& socket, const std::string& banco);
// An open session; throws when it cannot open.
std::unique_ptr<platform::db::DbSession> abrir(const platform::db::ConnectionSettings& s);
// Drops `banco` when present, creates it and loads the files into it.
void criar(const platform::db::ConnectionSettings& servidor, const std::string& banco,
           const std::vector<fs::path>& arquivos);
void apagar(const platform::db::ConnectionSettings& servidor, const std::string& banco);

// The database's shape, one line per fact: tables, columns in order (type, nullability, default,
// collation, extra), indexes, routines with their parameters and bodies, triggers.
std::vector<std::string> forma(platform::db::DbSession& s);
// Every row of every base table, as text, table by table in a stable order; `colunas` names the
// columns to read per table (all when a table is absent from it).
using Colunas = std::map<std::string, std::vector<std::string>>;
Colunas colunasDe(platform::db::DbSession& s);
std::map<std::string, std::vector<std::string>> linhas(platform::db::DbSession& s, const Colunas& colunas);

// The rows of linhasAntigas() (read with `colunas` before any migration) as the migrations leave
// them: their one item row kept its CST 20 as the layout's code, without ICMS_SN or PIS_CST, as a
// note recorded from its XML did, and now holds its list's ordinal, 2, with the origin's text in
// ICMS_SN (none: empty). The users' rows keep no password (021). Every other value stays.
// The rows read after the migrations (`depois`) with each user's stored hash written back as the
// clear password the row held in `antes`, where the hash is of exactly that password (migration 010
// hashes every password in place); a hash of anything else stays, and the comparison shows it.
std::map<std::string, std::vector<std::string>> senhasConferidas(std::map<std::string, std::vector<std::string>> depois,
                                                                 const std::map<std::string, std::vector<std::string>>& antes,
                                                                 const Colunas& colunas);

std::map<std::string, std::vector<std::string>> comoAsMigracoesDeixam(
    std::map<std::string, std::vector<std::string>> antes, const Colunas& colunas);

// The lines of `a` missing from `b` and the other way round, for a failure's message.
std::string diferenca(const std::vector<std::string>& a, const std::vector<std::string>& b);

}  // namespace dbtest
