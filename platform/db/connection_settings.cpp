/*
 * Settles which server, account and TLS options a database session will use, in layers: the
 * struct's defaults, then the station file, then the environment. fromEnvironment runs the whole
 * choice and records in servidorDoArquivo whether the server came from the file; releDoArquivo
 * relies on that flag later to refresh the server alone. Both put the file's host and CA through
 * the same refusal check, which the first turns into an exception and the second into a false
 * return.
 */
#include "platform/db/connection_settings.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/db/station_file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace platform::db {

namespace {
// A variable set to empty text counts as unset, so it falls through to the next source.
const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

int portNumber(const char* text) {
  auto p = parseInt(text);
  // The range is checked before the cast to int, so 0 and 65536 throw instead of reaching the
  // settings.
  if (!p || *p < 1 || *p > 65535)
    throw std::invalid_argument(std::string("CORVANEX_DB_PORT não é um número de porta: ") + text);
  return static_cast<int>(*p);
}
}  // namespace

std::filesystem::path ConnectionSettings::privateServerFolder() { return paths::root() / "mysql"; }

std::filesystem::path ConnectionSettings::privateServerSocket() { return privateServerFolder() / "mysql.sock"; }

std::filesystem::path ConnectionSettings::stationFilePath() { return paths::root() / "conexao.cnf"; }

bool ConnectionSettings::isLoopback(const std::string& host) {
  if (platform::lower(host) == "localhost") return true;
  in_addr a4{};
  if (::inet_pton(AF_INET, host.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
  in6_addr a6{};
  if (::inet_pton(AF_INET6, host.c_str(), &a6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&a6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&a6) && a6.s6_addr[12] == 127;
  }
  return false;
}

std::string ConnectionSettings::place() const {
  if (!socket.empty()) return socket;
  return host + ":" + std::to_string(port);
}

namespace {
// The refusal of a station file's server a connection could not check; empty when it can be used.
std::string recusaDoServidor(const std::string& arquivo, const std::string& host, const std::string& ca) {
  if (ca.empty() && !ConnectionSettings::isLoopback(host))
    return "O arquivo " + arquivo + " indica o servidor " + host +
           ", em outro computador, sem ssl-ca: a conexão não poderia conferir o "
           "servidor. Copie o ca.pem do servidor para a pasta do arquivo e acrescente "
           "ssl-ca=ca.pem ao grupo [client].";
  // The driver reads its options as a list split at ';'.
  if (ca.find(';') != std::string::npos)
    return "O arquivo " + arquivo + " indica o ssl-ca " + ca +
           ", cujo caminho tem ';'; mude o arquivo para uma pasta sem ';' no nome.";
  return {};
}
}  // namespace

bool ConnectionSettings::releDoArquivo(ConnectionSettings& s, std::string* motivo) {
  if (!s.servidorDoArquivo || s.stationFile.empty()) return true;
  try {
    const StationFile f = StationFile::read(s.stationFile);
    // A socket in the file wins over its host. TLS and the CA are cleared because an earlier
    // reading may have set them for a TCP server.
    if (!f.socket.empty()) {
      s.socket = f.socket;
      s.host = "localhost";
      s.tls = false;
      s.sslCa.clear();
      return true;
    }
    const std::string ca = f.sslCaPath().string();
    // Checked before any field of `s` changes, so a refusal leaves the previous server whole.
    if (const std::string recusa = recusaDoServidor(s.stationFile, f.host, ca); !recusa.empty()) {
      if (motivo) *motivo = recusa;
      return false;
    }
    s.socket.clear();
    s.host = f.host;
    // A file that no longer gives a port means 3306, not the port read before.
    s.port = f.port.value_or(3306);
    s.tls = true;
    s.sslCa = ca;
    return true;
  } catch (const std::exception& e) {
    if (motivo) *motivo = e.what();
    return false;
  }
}

ConnectionSettings ConnectionSettings::fromEnvironment() {
  ConnectionSettings s;
  std::string hostDoArquivo;
  std::string caDoArquivo;
  std::string socketDoArquivo;
  std::error_code ec;
  const std::filesystem::path arquivo = stationFilePath();
  // symlink_status does not follow links, so a conexao.cnf that is a dangling link still counts as
  // present and goes to StationFile::read instead of being passed over.
  if (std::filesystem::exists(std::filesystem::symlink_status(arquivo, ec))) {
    const StationFile f = StationFile::read(arquivo);
    s.stationFile = f.path.string();
    socketDoArquivo = f.socket;
    // hostDoArquivo stays empty when the file names a socket, which keeps the TLS step at the end
    // from applying.
    if (socketDoArquivo.empty()) s.host = hostDoArquivo = f.host;
    if (f.port) s.port = *f.port;
    // A file without an account leaves the user to the login.
    s.user = f.user;
    s.password = f.user.empty() ? std::string() : f.password.value_or("");
    if (f.database) s.database = *f.database;
    caDoArquivo = f.sslCaPath().string();
  }
  const char* usuario = env("CORVANEX_DB_USER");
  if (usuario) s.user = usuario;
  if (auto v = env("CORVANEX_DB_PASSWORD")) s.password = v;
  if (auto v = env("CORVANEX_DB_NAME")) s.database = v;
  const char* socket = env("CORVANEX_DB_SOCKET");
  const char* host = env("CORVANEX_DB_HOST");
  const char* port = env("CORVANEX_DB_PORT");
  if (socket || host || port) {
    // The variables replace the file's server as a whole.
    s.host = "localhost";
    // Without this, a file with port 3307 and only CORVANEX_DB_HOST set would dial the new host on
    // 3307.
    s.port = 3306;
  }
  if (port) s.port = portNumber(port);
  if (socket) {
    s.socket = socket;
  } else if (host) {
    s.host = host;
    s.loginDaPessoa = !usuario;
  } else if (port) {
    // The client library reads "localhost" as its default socket, whatever the port says.
    s.host = "127.0.0.1";
    s.loginDaPessoa = !usuario;
  } else if (!s.stationFile.empty()) {
    // The station file's server, as read above: on the server's own computer, its socket.
    s.loginDaPessoa = !usuario && s.user.empty();
    // Set in this branch alone, so releDoArquivo never replaces a server chosen by a variable.
    s.servidorDoArquivo = true;
    if (!socketDoArquivo.empty()) {
      s.socket = socketDoArquivo;
      s.privateServer = true;
    }
  } else if (std::filesystem::is_directory(privateServerFolder(), ec)) {
    s.socket = privateServerSocket().string();
    s.privateServer = true;
  }
  // Whatever chose it, a connection to the file's host goes over TLS with the file's CA.
  if (!s.stationFile.empty() && s.socket.empty() && !hostDoArquivo.empty() && s.host == hostDoArquivo) {
    s.tls = true;
    s.sslCa = caDoArquivo;
    // Thrown here because there is no earlier good server to keep, unlike in releDoArquivo.
    if (const std::string recusa = recusaDoServidor(s.stationFile, s.host, s.sslCa); !recusa.empty())
      throw std::invalid_argument(recusa);
  }
  return s;
}

}  // namespace platform::db
