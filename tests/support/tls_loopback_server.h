#pragma once
// A strict HTTPS server on 127.0.0.1 for the tests of how a refused client certificate reaches the
// user: it demands a client certificate of the CA given, speaks only the TLS version given, and
// checks the chain at the security level given (level 3 wants keys of 3072 bits or more, so it
// refuses today's 2048-bit certificates as weak, as an authority raising its policy would). A
// refused handshake ends the connection at once, as real servers do: with TLS 1.3 the alert then
// goes out after the client has already sent its request. An accepted connection gets
// "HTTP/1.1 200" and the body "ok" for its request.

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/loopback_listener.h"
#include "tests/support/waits.h"

namespace testsupport {

class TlsLoopbackServer {
 public:
  struct Config {
    std::string certFile, keyFile;  // the server's certificate and key (PEM)
    std::string clientCaFile;       // the CA client certificates must chain to
    int tlsVersion = 13;            // 12 or 13, the only version spoken
    int authLevel = 2;              // security level of the client chain's check
  };

  explicit TlsLoopbackServer(const Config& c) : listener_("TlsLoopbackServer") {
    ctx_ = SSL_CTX_new(TLS_server_method());
    const int v = c.tlsVersion == 12 ? TLS1_2_VERSION : TLS1_3_VERSION;
    if (!ctx_ || SSL_CTX_set_min_proto_version(ctx_, v) != 1 || SSL_CTX_set_max_proto_version(ctx_, v) != 1 ||
        SSL_CTX_use_certificate_chain_file(ctx_, c.certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx_, c.keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_load_verify_locations(ctx_, c.clientCaFile.c_str(), nullptr) != 1) {
      SSL_CTX_free(ctx_);
      throw std::runtime_error("TlsLoopbackServer: cannot set up TLS");
    }
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    X509_VERIFY_PARAM_set_auth_level(SSL_CTX_get0_param(ctx_), c.authLevel);
    thread_ = std::thread([this] { serve(); });
  }

  ~TlsLoopbackServer() {
    stopping_ = true;
    listener_.wake();
    thread_.join();
    SSL_CTX_free(ctx_);
  }

  TlsLoopbackServer(const TlsLoopbackServer&) = delete;
  TlsLoopbackServer& operator=(const TlsLoopbackServer&) = delete;

  std::string url(const std::string& path = "/") const { return "https://127.0.0.1:" + std::to_string(listener_.port()) + path; }
  int handshakes() const { return handshakes_; }
  int refused() const { return refused_; }

 private:
  void serve() {
    while (!stopping_) {
      pollfd p[2] = {{listener_.fd(), POLLIN, 0}, {listener_.wakeFd(), POLLIN, 0}};
      if (::poll(p, 2, -1) <= 0 || (p[1].revents & POLLIN)) break;
      const int fd = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // A client that stops talking cannot hold the server for ever; one that is only slow (it
      // loads its trusted certificates between the connection and its first handshake message,
      // which takes seconds under the sanitizers on a loaded machine) is waited for.
      timeval limite{kWaitMs / 1000, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) == 1) {
        ++handshakes_;
        answer(ssl);
      } else {
        ++refused_;
      }
      ERR_clear_error();
      SSL_free(ssl);
      ::close(fd);
    }
  }

  // Reads one request (headers and a Content-Length body) and answers it; a client that sends
  // nothing and hangs up gets nothing.
  static void answer(SSL* ssl) {
    std::string in;
    char buf[4096];
    size_t fim = std::string::npos;
    while ((fim = in.find("\r\n\r\n")) == std::string::npos) {
      const int n = SSL_read(ssl, buf, sizeof buf);
      if (n <= 0) return;
      in.append(buf, static_cast<size_t>(n));
    }
    size_t corpo = 0;
    const size_t cl = in.find("Content-Length:");
    if (cl != std::string::npos && cl < fim) corpo = std::stoul(in.substr(cl + 15));
    while (in.size() < fim + 4 + corpo) {
      const int n = SSL_read(ssl, buf, sizeof buf);
      if (n <= 0) return;
      in.append(buf, static_cast<size_t>(n));
    }
    const std::string resposta = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    SSL_write(ssl, resposta.data(), static_cast<int>(resposta.size()));
    SSL_shutdown(ssl);
  }

  LoopbackListener listener_;
  SSL_CTX* ctx_ = nullptr;
  std::atomic<bool> stopping_{false};
  std::atomic<int> handshakes_{0};
  std::atomic<int> refused_{0};
  std::thread thread_;
};

}  // namespace testsupport
