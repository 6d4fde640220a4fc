/*
 * Writes the account and the server's address as a client option file in a folder made just for
 * it. The constructor does all the work, and the destructor removes the folder with its content.
 * When the file cannot be created or written, the constructor removes the folder itself, because
 * no destructor runs for an object whose constructor throws.
 */
#include "platform/db/client_option_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace platform::db {

namespace {
// Reads errno for the message, so a caller that cleans up first must save errno and put it back.
[[noreturn]] void falha(const std::string& oque) {
  throw std::runtime_error(oque + ": " + std::strerror(errno));
}
}  // namespace

std::string ClientOptionFile::quoted(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

ClientOptionFile::ClientOptionFile(const ConnectionSettings& conexao) {
  std::string modelo = (fs::temp_directory_path() / "vondrel-XXXXXX").string();
  // mkdtemp writes the name it chose over the X's, so it needs a writable buffer that ends in a
  // null.
  std::vector<char> nome(modelo.begin(), modelo.end());
  nome.push_back('\0');
  if (!::mkdtemp(nome.data())) falha("Não foi possível criar a pasta temporária " + modelo);
  folder_ = nome.data();
  file_ = folder_ / "client.cnf";

  std::string texto = "[client]\nuser=" + quoted(conexao.user) + "\npassword=" + quoted(conexao.password) + "\n";
  // A socket takes precedence: host and port are then left out.
  if (!conexao.socket.empty()) {
    texto += "socket=" + quoted(conexao.socket) + "\n";
  } else {
    texto += "host=" + quoted(conexao.host) + "\nport=" + std::to_string(conexao.port) + "\n";
  }
  // The tool takes the road the program takes: TLS, the server's certificate checked against the
  // CA and its name against the host.
  if (conexao.tls) {
    texto += "ssl\n";
    if (!conexao.sslCa.empty()) texto += "ssl-ca=" + quoted(conexao.sslCa) + "\nssl-verify-server-cert\n";
  }
  texto += "default-character-set=utf8mb4\n";

  // The mode is given at creation, so the password is never in a file open to others; O_EXCL
  // refuses a name that already exists.
  int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    int e = errno;
    fs::remove(folder_);
    errno = e;
    falha("Não foi possível criar o arquivo " + file_.string());
  }
  const char* p = texto.data();
  size_t falta = texto.size();
  while (falta > 0) {
    // write may take only part of the text, so the loop goes on from where it stopped and repeats
    // a call cut off by a signal.
    ssize_t n = ::write(fd, p, falta);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int e = errno;
      ::close(fd);
      // With an error code remove_all reports instead of throwing, so a failed cleanup does not
      // hide the write error.
      std::error_code ec;
      fs::remove_all(folder_, ec);
      errno = e;
      falha("Não foi possível gravar o arquivo " + file_.string());
    }
    p += n;
    falta -= static_cast<size_t>(n);
  }
  ::close(fd);
}

ClientOptionFile::~ClientOptionFile() {
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

}  // namespace platform::db
