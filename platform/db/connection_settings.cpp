#include "platform/db/connection_settings.h"

#include <cstdlib>
#include <filesystem>

#include "platform/paths.h"
#include "platform/text.h"

namespace platform::db {

namespace {
const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}
}  // namespace

ConnectionSettings ConnectionSettings::fromEnvironment() {
  ConnectionSettings s;
  if (auto v = env("CORVANEX_DB_HOST")) s.host = v;
  if (auto v = env("CORVANEX_DB_PORT")) {
    if (auto p = parseInt(v)) s.port = static_cast<int>(*p);
  }
  if (auto v = env("CORVANEX_DB_USER")) s.user = v;
  if (auto v = env("CORVANEX_DB_PASSWORD")) s.password = v;
  if (auto v = env("CORVANEX_DB_NAME")) s.database = v;
  if (auto v = env("CORVANEX_DB_SOCKET")) {
    s.socket = v;
  } else if (!env("CORVANEX_DB_HOST") && !env("CORVANEX_DB_PORT")) {
    auto privateSocket = paths::root() / "mysql" / "mysql.sock";
    std::error_code ec;
    if (std::filesystem::exists(privateSocket, ec)) s.socket = privateSocket.string();
  }
  return s;
}

}  // namespace platform::db
