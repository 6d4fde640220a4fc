#include "platform/db/schema_migrations.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <regex>

namespace platform::db {

namespace fs = std::filesystem;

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

namespace {
// read_only as the server reports it: 0/1 on the servers the program supports, OFF/ON (or a
// stricter mode's name) where it is an enumeration.
bool isOn(const QVariant& v) {
  const QString t = v.toString().trimmed();
  return !t.isEmpty() && t != "0" && t.compare("OFF", Qt::CaseInsensitive) != 0;
}
}  // namespace

ServerState serverState(DbSession& session) {
  ServerState state;
  // The count in a subquery: beside an aggregate of the outer query the server answers a system
  // variable as 0 whatever it holds.
  QSqlQuery q = session.query(
      "SELECT @@global.read_only, (SELECT COUNT(*) FROM information_schema.tables "
      "WHERE table_schema = DATABASE() AND table_name = 'schema_versao')");
  if (!q.next()) return state;
  state.readOnly = isOn(q.value(0));
  if (state.readOnly || q.value(1).toInt() == 0) return state;
  QVariant v = session.scalar("SELECT COALESCE(MAX(VERSAO), 0) FROM schema_versao");
  state.schemaVersion = v.isValid() ? v.toInt() : 0;
  return state;
}

bool serverIsReadOnly(DbSession& session) {
  QSqlQuery q = session.query("SELECT @@global.read_only");
  return q.next() && isOn(q.value(0));
}

}  // namespace platform::db
