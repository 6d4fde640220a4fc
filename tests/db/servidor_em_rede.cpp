#include "tests/db/servidor_em_rede.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "tests/support/run_command.h"

namespace dbtest {

namespace {
std::string aspas(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
}  // namespace

// Binding with sin_port still 0 makes the kernel choose a free port, which getsockname then writes
// back into addr.
int portaLivre() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
  if (fd >= 0) ::close(fd);
  if (!ok) throw std::runtime_error("no free port on the loopback");
  return ntohs(addr.sin_port);
}

ServidorEmRede::ServidorEmRede(const std::string& opcoes) {
  static std::atomic<int> n{0};
  const char* base = std::getenv("CORVANEX_TEST_TMP");
  const std::string nome = "rede-" + std::to_string(::getpid()) + "-" + std::to_string(n++);
  fs::path raiz = (base && *base ? fs::path(base) : fs::temp_directory_path()) / nome;
  // A Unix socket path holds at most 107 bytes.
  if ((raiz / "mysql" / "mysql.sock").string().size() > 100) raiz = fs::temp_directory_path() / ("vondrel-" + nome);
  pasta_ = raiz / "mysql";
  porta_ = portaLivre();
  const Saida r = start("--listen 127.0.0.1 --port " + std::to_string(porta_) + " " + opcoes);
  // A constructor that throws gets no destructor call, so whatever the failed start left is
  // removed here.
  if (r.status != 0) {
    dbserver("stop --remove", pasta_);
    throw std::runtime_error("dbserver.sh start --listen 127.0.0.1 " + pasta_.string() + ": " + r.texto);
  }
  saidaDoInicio_ = r.texto;
}

ServidorEmRede::~ServidorEmRede() {
  dbserver("stop --remove", pasta_);
  std::error_code ec;
  // Without recursion, remove deletes the parent only if it is empty; the error_code keeps the
  // destructor from throwing.
  fs::remove(pasta_.parent_path(), ec);
}

Saida ServidorEmRede::start(const std::string& opcoes, const Ambiente& ambiente) const {
  // The smallest buffer pool: many test servers share the machine.
  Ambiente a = {{"CORVANEX_DB_BUFFER_POOL", "128M"}};
  // Appended last because env lets the later assignment win: a caller's CORVANEX_DB_BUFFER_POOL
  // replaces the 128M.
  a.insert(a.end(), ambiente.begin(), ambiente.end());
  return dbserver("start " + opcoes, pasta_, a);
}

Saida ServidorEmRede::stop() const { return dbserver("stop", pasta_); }

Saida mariadb(const fs::path& onde, const std::string& argumentos) {
  const auto r = testsupport::runCommand("cd " + aspas(onde.string()) + " && mariadb " + argumentos + " 2>&1");
  return {r.status, r.output};
}

}  // namespace dbtest
