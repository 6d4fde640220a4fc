/*
 * Accepts connections on a loopback port, joins each to a new connection to the database server,
 * and holds back the client's turns. One thread runs aceitar(), which gets the server side from
 * conectarAoServidor() and gives each pair its own thread in retransmitir(). These threads all
 * poll the read end of one pipe, so one byte from the destructor ends them. The pipe and the
 * listener must exist before the first thread starts and stay open until the last is joined.
 */
#include "rede_lenta.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <regex>
#include <stdexcept>

#include "programa.h"

namespace benchfe {

namespace {

// Turns off the kernel's coalescing of small writes, which could hold a short packet back and add
// time beyond the delay asked.
void semAtraso(int fd) {
  const int um = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
}

// Repeats send() until n bytes are gone, since one call may take fewer. MSG_NOSIGNAL makes a
// closed peer come back as false and not as a SIGPIPE that ends the process.
bool escreverTudo(int fd, const char* dados, size_t n) {
  while (n > 0) {
    const ssize_t w = ::send(fd, dados, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    dados += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

// The pattern runs first because std::stod would accept a sign, an exponent or trailing text. It
// lets 100.5 through, which the range check then refuses; "5." and ".5" fail the pattern.
double atrasoDeRede(const std::string& texto) {
  static const std::regex numero("[0-9]{1,3}(\\.[0-9]+)?");
  if (!std::regex_match(texto, numero)) throw Uso("--atraso-rede wants milliseconds from 0 to 100: " + texto);
  const double v = std::stod(texto);
  if (!(v >= 0 && v <= 100)) throw Uso("--atraso-rede wants milliseconds from 0 to 100: " + texto);
  return v;
}

RedeLenta::RedeLenta(const platform::db::ConnectionSettings& destino, double atrasoMs)
    : destino_(destino), atrasoUs_(std::llround(atrasoMs * 1000)) {
  if (::pipe2(parar_, O_CLOEXEC) != 0) throw std::runtime_error(std::string("relay: pipe: ") + std::strerror(errno));
  escuta_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t tamanho = sizeof a;
  if (escuta_ < 0 || ::bind(escuta_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(escuta_, 16) != 0 ||
      ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&a), &tamanho) != 0) {
    // Taken before the close() calls, which may change errno. The destructor does not run for a
    // constructor that throws, so the descriptors are closed here.
    const std::string erro = std::strerror(errno);
    if (escuta_ >= 0) ::close(escuta_);
    ::close(parar_[0]);
    ::close(parar_[1]);
    throw std::runtime_error("relay: listener on 127.0.0.1: " + erro);
  }
  porta_ = ntohs(a.sin_port);
  aceitador_ = std::thread([this] { aceitar(); });
}

RedeLenta::~RedeLenta() {
  // The byte is never read, so the pipe stays readable and wakes every poll() on it, however many
  // pairs there are.
  const char c = 0;
  (void)!::write(parar_[1], &c, 1);
  // The accepting thread goes first: after it no pair can be added to pares_.
  aceitador_.join();
  {
    // Joining under the lock cannot deadlock, as retransmitir() never takes mutex_.
    std::lock_guard<std::mutex> l(mutex_);
    for (std::thread& t : pares_) t.join();
  }
  ::close(escuta_);
  ::close(parar_[0]);
  ::close(parar_[1]);
}

platform::db::ConnectionSettings RedeLenta::conexao() const {
  platform::db::ConnectionSettings s = destino_;
  s.socket.clear();
  s.host = "127.0.0.1";
  s.port = porta_;
  return s;
}

int RedeLenta::conectarAoServidor() const {
  if (!destino_.socket.empty()) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un u{};
    u.sun_family = AF_UNIX;
    if (destino_.socket.size() >= sizeof u.sun_path) return -1;
    std::memcpy(u.sun_path, destino_.socket.c_str(), destino_.socket.size() + 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&u), sizeof u) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
  }
  addrinfo dica{};
  dica.ai_socktype = SOCK_STREAM;
  addrinfo* achados = nullptr;
  const std::string host = destino_.host == "localhost" ? "127.0.0.1" : destino_.host;
  if (::getaddrinfo(host.c_str(), std::to_string(destino_.port).c_str(), &dica, &achados) != 0) return -1;
  int fd = -1;
  // Tries the addresses in turn until one connects; fd goes back to -1 after a failure so that the
  // loop goes on.
  for (addrinfo* a = achados; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(achados);
  if (fd >= 0) semAtraso(fd);
  return fd;
}

void RedeLenta::aceitar() {
  for (;;) {
    pollfd p[2] = {{escuta_, POLLIN, 0}, {parar_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents) return;
    const int cliente = ::accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
    if (cliente < 0) continue;
    semAtraso(cliente);
    const int servidor = conectarAoServidor();
    if (servidor < 0) {
      // The client sees its server refuse, as it would without the relay.
      ::close(cliente);
      continue;
    }
    std::lock_guard<std::mutex> l(mutex_);
    pares_.emplace_back([this, cliente, servidor] { retransmitir(cliente, servidor); });
  }
}

namespace {
// A wire's delay, not a scheduler's: a thread put to sleep for a fraction of a millisecond wakes
// when the kernel next runs it, a millisecond or more later on a busy machine, which would charge
// the till for the machine's load. Waits under two milliseconds are spun out on the clock.
void esperar(long long us) {
  using Relogio = std::chrono::steady_clock;
  const auto ate = Relogio::now() + std::chrono::microseconds(us);
  // The sleep stops a millisecond short and the loop below spins out the rest: 5000 us sleeps for
  // 4000.
  if (us >= 2000) std::this_thread::sleep_for(std::chrono::microseconds(us - 1000));
  while (Relogio::now() < ate) {
  }
}
}  // namespace

// Owns both descriptors and closes them when either side ends or fails, or when the stop pipe
// wakes it.
void RedeLenta::retransmitir(int cliente, int servidor) {
  // The server speaks first (its greeting); each time the client speaks after it, a round trip.
  bool servidorFalou = false;
  char buffer[64 * 1024];
  for (;;) {
    pollfd p[3] = {{cliente, POLLIN, 0}, {servidor, POLLIN, 0}, {parar_[0], POLLIN, 0}};
    if (::poll(p, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[2].revents) break;
    bool fim = false;
    // What the server said is passed on before what the client says next.
    if (p[1].revents) {
      const ssize_t n = ::recv(servidor, buffer, sizeof buffer, 0);
      if (n <= 0 || !escreverTudo(cliente, buffer, static_cast<size_t>(n))) fim = true;
      else servidorFalou = true;
    }
    if (!fim && p[0].revents) {
      const ssize_t n = ::recv(cliente, buffer, sizeof buffer, 0);
      if (n <= 0) {
        fim = true;
      } else {
        // Only the first chunk after the server spoke counts: if the client sends two chunks
        // before the next answer, idasEVoltas_ rises by one and the wait happens once.
        if (servidorFalou) {
          servidorFalou = false;
          ++idasEVoltas_;
          if (atrasoUs_ > 0) esperar(atrasoUs_);
        }
        if (!escreverTudo(servidor, buffer, static_cast<size_t>(n))) fim = true;
      }
    }
    if (fim) break;
  }
  ::close(cliente);
  ::close(servidor);
}

}  // namespace benchfe
