#include "platform/db/schema_migrations.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/db/sql_script.h"

namespace platform::db {

namespace fs = std::filesystem;

namespace {
// Lock names are the server's, not the database's: the name carries the database.
std::string lockName(DbSession& session) {
  QVariant db = session.scalar("SELECT DATABASE()");
  return "schema_versao:" + fromQ(db.toString());
}

std::string readScript(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw MigrationError("não foi possível ler " + p.string(), p, {});
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Releases the server lock when it goes, on every road out.
class SchemaLock {
 public:
  SchemaLock(DbSession& s, int seconds) : s_(s), name_(lockName(s)) {
    QSqlQuery q = s_.execBound("SELECT GET_LOCK(?, ?)", {toQ(name_), seconds});
    if (!q.next() || q.value(0).isNull() || q.value(0).toInt() != 1)
      throw DbError("outra conexão está atualizando o banco de dados (" + name_ + ")");
  }
  ~SchemaLock() {
    try {
      s_.execBound("SELECT RELEASE_LOCK(?)", {toQ(name_)});
    } catch (...) {
      // A connection that broke has lost the lock with it.
    }
  }
  SchemaLock(const SchemaLock&) = delete;
  SchemaLock& operator=(const SchemaLock&) = delete;

 private:
  DbSession& s_;
  std::string name_;
};
}  // namespace

std::vector<Migration> listMigrations(const fs::path& folder) {
  static const std::regex kName(R"(([0-9]{3})_[A-Za-z0-9_.-]+\.sql)");
  std::vector<Migration> out;
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return out;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::smatch m;
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file(ec) && std::regex_match(name, m, kName))
      out.push_back({std::stoi(m[1].str()), entry.path()});
  }
  std::sort(out.begin(), out.end(), [](const Migration& a, const Migration& b) { return a.number < b.number; });
  return out;
}

int schemaVersion(DbSession& session) {
  QVariant has = session.scalar(
      "SELECT COUNT(*) FROM information_schema.tables "
      "WHERE table_schema = DATABASE() AND table_name = 'schema_versao'");
  if (!has.isValid() || has.toInt() == 0) return 0;
  QVariant v = session.scalar("SELECT COALESCE(MAX(VERSAO), 0) FROM schema_versao");
  return v.isValid() ? v.toInt() : 0;
}

void migrateSchema(DbSession& session, const fs::path& folder, int target, int lockSeconds) {
  if (schemaVersion(session) >= target) return;
  const std::vector<Migration> migrations = listMigrations(folder);
  SchemaLock lock(session, lockSeconds);
  // Whoever held the lock before may have applied some or all of them.
  for (int number = schemaVersion(session) + 1; number <= target; ++number) {
    auto m = std::find_if(migrations.begin(), migrations.end(), [&](const Migration& x) { return x.number == number; });
    if (m == migrations.end()) {
      char nnn[8];
      std::snprintf(nnn, sizeof nnn, "%03d", number);
      throw MigrationError("a migração " + std::string(nnn) + " não está em " + folder.string(), folder / nnn, {});
    }
    const std::string name = m->file.filename().string();
    for (const std::string& statement : splitSqlScript(readScript(m->file))) {
      try {
        session.exec(statement);
      } catch (const DbError& e) {
        throw MigrationError(name + ": " + e.what(), m->file, statement);
      }
    }
    session.execBound("INSERT INTO schema_versao (VERSAO, ARQUIVO) VALUES (?, ?)", {number, toQ(name)});
  }
}

}  // namespace platform::db
