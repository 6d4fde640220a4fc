#include "platform/db/schema_migrations.h"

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

}  // namespace platform::db
