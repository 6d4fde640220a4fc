#include "platform/db/connection_settings.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/paths.h"
#include "platform/text.h"

namespace platform::db {

namespace {
const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

int portNumber(const char* text) {
  auto p = parseInt(text);
  if (!p || *p < 1 || *p > 65535)
    throw std::invalid_argument(std::string("CORVANEX_DB_PORT não é um número de porta: ") + text);
  return static_cast<int>(*p);
}
}  // namespace

std::filesystem::path ConnectionSettings::privateServerFolder() { return paths::root() / "mysql"; }

std::filesystem::path ConnectionSettings::privateServerSocket() { return privateServerFolder() / "mysql.sock"; }

ConnectionSettings ConnectionSettings::fromEnvironment() {
  ConnectionSettings s;
  if (auto v = env("CORVANEX_DB_USER")) s.user = v;
  if (auto v = env("CORVANEX_DB_PASSWORD")) s.password = v;
  if (auto v = env("CORVANEX_DB_NAME")) s.database = v;
  if (auto v = env("CORVANEX_DB_QUERY_USER")) s.queryUser = v;
  if (auto v = env("CORVANEX_DB_QUERY_PASSWORD")) s.queryPassword = v;
  const char* socket = env("CORVANEX_DB_SOCKET");
  const char* host = env("CORVANEX_DB_HOST");
  const char* port = env("CORVANEX_DB_PORT");
  if (port) s.port = portNumber(port);
  if (socket) {
    s.socket = socket;
  } else if (host) {
    s.host = host;
  } else if (port) {
    // The client library reads "localhost" as its default socket, whatever the port says.
    s.host = "127.0.0.1";
  } else {
    std::error_code ec;
    if (std::filesystem::is_directory(privateServerFolder(), ec)) {
      s.socket = privateServerSocket().string();
      s.privateServer = true;
    }
  }
  return s;
}

ConnectionSettings ConnectionSettings::forQueries() const {
  ConnectionSettings s = *this;
  s.user = queryUser;
  s.password = queryPassword;
  return s;
}

}  // namespace platform::db
