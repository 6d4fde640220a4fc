#pragma once
// A listening socket on 127.0.0.1 at an ephemeral port, with a pipe that wakes the serving thread
// when its owner is going away. The loopback fakes (printers, print servers) each serve on one.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace testsupport {

class LoopbackListener {
 public:
  explicit LoopbackListener(const std::string& quem) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      fechar();
      throw std::runtime_error(quem + ": cannot listen");
    }
    port_ = ntohs(addr.sin_port);
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
      fechar();
      throw std::runtime_error(quem + ": pipe");
    }
  }
  ~LoopbackListener() { fechar(); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int fd() const { return fd_; }
  int port() const { return port_; }
  // Readable once wake() was called: the serving thread polls it beside the socket.
  int wakeFd() const { return wake_[0]; }
  void wake() const { (void)!::write(wake_[1], "x", 1); }

 private:
  void fechar() {
    for (int* f : {&fd_, &wake_[0], &wake_[1]})
      if (*f >= 0) ::close(*f), *f = -1;
  }

  int fd_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
};

}  // namespace testsupport
