/*
 * Opens files, devices, TCP connections and hook ports, and moves bytes through them under a
 * time-out. Each descriptor-based opener ends in an FdChannel, which owns the descriptor until its
 * destructor; a hook port has no descriptor and forwards to the caller's functions. Device and
 * socket descriptors are non-blocking, so the waiting happens in poll() against a deadline fixed
 * at the start of the call. Bytes received beyond one answer stay in pending_ for the next read,
 * until discardInput() drops them.
 */
#include "platform/ports/port_channels.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "platform/text.h"

namespace platform::ports {

namespace {

using Clock = std::chrono::steady_clock;

// An answer read up to a terminator never grows past this; a device that keeps talking without
// one is not a receipt printer answering a request.
constexpr size_t kMaxAnswer = 64 * 1024;

std::string reason(int err) { return std::system_category().message(err); }

// Fractions of a millisecond are cut off and a passed deadline gives 0, never a negative number,
// which poll() would take as "wait for ever".
int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// A file descriptor of an open port: writes wait for room within the time-out, reads gather bytes
// until the count or the terminator within the time-out.
class FdChannel : public PortChannel {
 public:
  // The descriptor belongs to the channel from here on. `socket` selects ::send over ::write,
  // since MSG_NOSIGNAL works on sockets only.
  FdChannel(int fd, std::string port, bool readable, bool socket = false)
      : fd_(fd), port_(std::move(port)), readable_(readable), socket_(socket) {}
  ~FdChannel() override {
    if (fd_ >= 0) ::close(fd_);
  }

  void send(std::string_view bytes, int timeoutMs) override {
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    size_t done = 0;
    // A device may take only part of the bytes, so `done` moves on by what was accepted. If 100
    // bytes are given and 60 accepted, the next write starts at byte 60 with 40 left. An empty
    // send returns without touching the device.
    while (done < bytes.size()) {
      // A printer that closed its connection is an error of this send, not a signal that ends
      // the program.
      const ssize_t n = socket_ ? ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                                : ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      // Interrupted by a signal before anything was written: the same bytes are tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
        throw PortError("Erro ao enviar dados para a porta " + port_ + ": " + reason(errno));
      // Some devices report room they do not have: the time-out counts whatever poll says.
      const int left = remainingMs(deadline);
      if (left == 0) throw PortError("Tempo esgotado ao enviar dados para a porta " + port_);
      // Reached when the device has no room now. poll() sleeps until there is some or the deadline
      // passes, and the loop then tries the write again; an interrupted poll() does the same with
      // whatever time is left.
      pollfd p{fd_, POLLOUT, 0};
      const int r = ::poll(&p, 1, left);
      if (r == 0) throw PortError("Tempo esgotado ao enviar dados para a porta " + port_);
      if (r < 0 && errno != EINTR) throw PortError("Erro ao enviar dados para a porta " + port_ + ": " + reason(errno));
    }
  }

  // Looks in pending_ first and goes to the device only when that cannot satisfy the request, so
  // bytes already buffered are returned even with a time-out of 0. When a terminator is given,
  // `count` plays no part. Without one, a count of 0 or less returns an empty string at once.
  std::string read(int timeoutMs, int count, std::optional<uint8_t> terminator) override {
    if (!readable_) throw PortError("A porta " + port_ + " não permite leitura");
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    const size_t wanted = static_cast<size_t>(std::max(count, 0));
    while (true) {
      if (terminator) {
        if (const auto at = pending_.find(static_cast<char>(*terminator)); at != std::string::npos) {
          std::string answer = pending_.substr(0, at);
          // The terminator is removed along with the answer, and what follows it is kept. With
          // "OK\rXY" pending and '\r' as terminator, this read returns "OK" and the next one
          // starts with "XY".
          pending_.erase(0, at + 1);
          return answer;
        }
        if (pending_.size() > kMaxAnswer) {
          pending_.clear();
          throw PortError("Resposta grande demais da porta " + port_);
        }
      } else if (pending_.size() >= wanted) {
        std::string answer = pending_.substr(0, wanted);
        pending_.erase(0, wanted);
        return answer;
      }
      const int left = remainingMs(deadline);
      pollfd p{fd_, POLLIN, 0};
      // With no time left poll() is skipped and the result counts as a time-out.
      const int r = left > 0 ? ::poll(&p, 1, left) : 0;
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) throw PortError("Erro ao ler a porta " + port_ + ": " + reason(errno));
      if (r == 0) return partial("Tempo esgotado aguardando resposta da porta " + port_);
      char buf[512];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n > 0) {
        // More than was asked for may arrive in one go; the top of the loop cuts the answer out
        // and leaves the rest.
        pending_.append(buf, static_cast<size_t>(n));
      } else if (n == 0) {
        return partial("A porta " + port_ + " foi fechada pelo outro lado");
      } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
        return partial("Erro ao ler a porta " + port_ + ": " + reason(errno));
      }
    }
  }

  void discardInput() override {
    pending_.clear();
    if (!readable_) return;
    // On a terminal the kernel's input queue is dropped in one step; the loop below takes what
    // other devices hold or what has arrived since.
    if (::isatty(fd_)) ::tcflush(fd_, TCIFLUSH);
    char buf[512];
    // Whatever is waiting now; bounded so that a device streaming without pause cannot hold us.
    for (int i = 0; i < 64; ++i) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) break;
      if (::read(fd_, buf, sizeof buf) <= 0) break;
    }
  }

 protected:
  // What arrived before the time-out or the end is the answer; nothing at all is the error.
  std::string partial(const std::string& error) {
    if (pending_.empty()) throw PortError(error);
    std::string answer;
    // The swap empties pending_, so the next read does not see these bytes again.
    answer.swap(pending_);
    return answer;
  }

  int fd_;
  std::string port_;
  bool readable_;
  bool socket_;
  std::string pending_;
};

int openOrThrow(const std::string& port, const std::string& path, int flags) {
  // O_CLOEXEC keeps the port from staying open in programs started by this one. The mode matters
  // only when the flags include O_CREAT, and the umask narrows it.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) throw PortError("Erro ao abrir a porta " + port + ": " + reason(errno));
  return fd;
}

// Maps a rate in numbers to the termios constant. B0 stands for "not supported" here and must not
// reach the device, because as an output speed it asks the line to hang up; configureSerial checks
// for it.
speed_t speedOf(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B0;
  }
}

void configureSerial(int fd, const std::string& port, const SerialSettings& s) {
  termios t{};
  // Also serves as the test that the device is a terminal, since it fails on anything else.
  if (::tcgetattr(fd, &t) != 0) throw PortError("A porta " + port + " não é uma porta serial: " + reason(errno));
  ::cfmakeraw(&t);
  const speed_t speed = speedOf(s.baud);
  if (speed == B0) throw PortError("Velocidade " + std::to_string(s.baud) + " não suportada na porta " + port);
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  // Whatever an earlier user of the port left in these bits is cleared first, because the cases
  // below only add bits. Seven data bits with even parity and one stop bit end as CS7 | PARENB.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CMSPAR);
  switch (s.dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  switch (s.parity) {
    case 'E': t.c_cflag |= PARENB; break;
    case 'O': t.c_cflag |= PARENB | PARODD; break;
    // CMSPAR makes the parity bit constant: with PARODD it is always 1 (mark), without it always 0
    // (space).
    case 'M': t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 'S': t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (s.stopBits == 2) t.c_cflag |= CSTOPB;
  // CLOCAL ignores the modem's carrier line, which a printer cable may not drive, and CREAD turns
  // the receiver on.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  if (s.flow == FlowControl::RtsCts) t.c_cflag |= CRTSCTS;
  if (s.flow == FlowControl::XonXoff) t.c_iflag |= IXON | IXOFF;
  // With both at 0 a read returns at once with whatever is there, leaving the waiting to poll() in
  // FdChannel::read.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &t) != 0)
    throw PortError("Erro ao configurar a porta " + port + ": " + reason(errno));
}

// "TCP:host:port" -> host and port; the port is what follows the last ":" (9100 when missing).
std::pair<std::string, std::string> hostAndPort(const std::string& port) {
  // Drops the four characters of "TCP:". "printer:9101" splits into "printer" and "9101". An IPv6
  // address needs brackets, as in "[fe80::1]:9101", because without them its last colon would be
  // taken for the one before the port.
  std::string rest = port.substr(4);
  std::string service = "9100";
  if (const auto c = rest.rfind(':'); c != std::string::npos && rest.find(']') == std::string::npos) {
    service = rest.substr(c + 1);
    rest.erase(c);
  } else if (const auto b = rest.rfind("]:"); b != std::string::npos) {
    service = rest.substr(b + 2);
    rest.erase(b + 1);
  }
  if (rest.size() >= 2 && rest.front() == '[' && rest.back() == ']') rest = rest.substr(1, rest.size() - 2);
  return {trim(rest), trim(service)};
}

// Tries the resolved addresses in order and returns the first socket that connects, still
// non-blocking as FdChannel::send expects. The deadline is set after the name is resolved and is
// shared by all addresses. If none connects, the error thrown is that of the last one tried.
int connectWithin(const std::string& host, const std::string& service, int timeoutMs) {
  const std::string where = host + ":" + service;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list); rc != 0)
    throw PortError("Erro ao conectar com " + where + ": " + ::gai_strerror(rc));
  // Frees the address list on every way out, the throw at the end included.
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guard(list, ::freeaddrinfo);
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  std::string failure = "Tempo esgotado ao conectar com " + where;
  for (addrinfo* a = list; a; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      failure = "Erro ao conectar com " + where + ": " + reason(errno);
      continue;
    }
    int err = 0;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      err = errno;
      if (err == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int r;
        do r = ::poll(&p, 1, remainingMs(deadline));
        while (r < 0 && errno == EINTR);
        if (r == 0) {
          ::close(fd);
          failure = "Tempo esgotado ao conectar com " + where;
          continue;
        }
        // Room to write only means that the attempt has ended; SO_ERROR tells whether it
        // succeeded, with 0 for a connection.
        socklen_t len = sizeof err;
        if (r < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
      }
    }
    if (err == 0) return fd;
    ::close(fd);
    failure = "Erro ao conectar com " + where + ": " + reason(err);
  }
  throw PortError(failure);
}

class HookChannel : public PortChannel {
 public:
  // Keeps a reference to the caller's hooks, so they must outlive the channel, and a hook replaced
  // while the port is open takes effect at the next call.
  HookChannel(std::string port, PortHooks& hooks) : port_(std::move(port)), hooks_(hooks) {}
  void send(std::string_view bytes, int) override {
    if (!hooks_.send) throw PortError("Porta " + port_ + " sem rotina de envio");
    hooks_.send(bytes);
  }
  std::string read(int timeoutMs, int count, std::optional<uint8_t> terminator) override {
    if (!hooks_.read) throw PortError("Porta " + port_ + " sem rotina de leitura");
    std::string answer = hooks_.read(count, timeoutMs);
    if (terminator) {
      // Cuts the answer at the terminator. Anything the hook returned after it is dropped, not
      // kept for a later read.
      if (const auto at = answer.find(static_cast<char>(*terminator)); at != std::string::npos) answer.erase(at);
    }
    return answer;
  }
  void discardInput() override {}
  void close() override {
    if (hooks_.deactivate) hooks_.deactivate(port_);
  }

 private:
  std::string port_;
  PortHooks& hooks_;
};

}  // namespace

std::unique_ptr<PortChannel> openFileChannel(const std::string& port, const std::string& path) {
  // O_APPEND puts each write at the end of the file, so existing content is kept.
  return std::make_unique<FdChannel>(openOrThrow(port, path, O_WRONLY | O_CREAT | O_APPEND), port, false);
}

std::unique_ptr<PortChannel> openParallelChannel(const std::string& port, const std::string& path) {
  // O_NONBLOCK makes a full device report EAGAIN instead of blocking, which lets send() apply its
  // time-out.
  return std::make_unique<FdChannel>(openOrThrow(port, path, O_WRONLY | O_NONBLOCK), port, false);
}

std::unique_ptr<PortChannel> openUsbChannel(const std::string& port, const std::string& path) {
  return std::make_unique<FdChannel>(openOrThrow(port, path, O_RDWR | O_NONBLOCK), port, true);
}

std::unique_ptr<PortChannel> openSerialChannel(const std::string& port, const std::string& path,
                                               const SerialSettings& settings) {
  // O_NOCTTY keeps the serial line from becoming the controlling terminal of the process, where a
  // hang-up on it could signal the program.
  const int fd = openOrThrow(port, path, O_RDWR | O_NOCTTY | O_NONBLOCK);
  try {
    // No channel owns the descriptor yet, so a rejected setting has to close it here before the
    // error goes on.
    configureSerial(fd, port, settings);
  } catch (...) {
    ::close(fd);
    throw;
  }
  auto channel = std::make_unique<FdChannel>(fd, port, true);
  return channel;
}

std::unique_ptr<PortChannel> openTcpChannel(const std::string& port, int timeoutMs) {
  const auto [host, service] = hostAndPort(port);
  if (host.empty()) throw PortError("Porta " + port + " sem endereço do servidor");
  return std::make_unique<FdChannel>(connectWithin(host, service, timeoutMs), port, true, true);
}

std::unique_ptr<PortChannel> openHookChannel(const std::string& port, const SerialSettings& settings,
                                             PortHooks& hooks) {
  // Runs before the channel exists: if activation throws, the port stays closed and deactivate is
  // not called for it.
  if (hooks.activate) hooks.activate(port, settings.toString());
  return std::make_unique<HookChannel>(port, hooks);
}

}  // namespace platform::ports
