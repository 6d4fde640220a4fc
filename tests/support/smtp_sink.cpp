/*
 * Runs a small SMTP server on one background thread. The constructor prepares TLS, binds a
 * loopback port and starts serve, which accepts one client at a time and hands it to a Session.
 * The session answers each command from the scripted rules first and from handle otherwise,
 * filling a Connection that record stores under mutex_. connections and messages wait on the same
 * mutex until nothing is queued or being served. A rule has to be added with script before the
 * client sends the command it should answer.
 */
#include "tests/support/smtp_sink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "platform/text.h"
#include "tests/support/test_certificate.h"
#include "tests/support/waits.h"

namespace testsupport {

namespace {

// EVP_DecodeBlock counts padding as decoded zero bytes, so they are cut off afterwards: "YWI="
// returns 3, pad is 1, and the 2 bytes "ab" remain. Invalid input gives an empty string.
std::string base64Decode(const std::string& text) {
  std::string out(text.size() / 4 * 3 + 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return {};
  size_t pad = 0;
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++pad;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && platform::equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

// One connection: a socket, TLS once started, and a line reader over either.
class SmtpSink::Session {
 public:
  Session(SmtpSink& sink, int fd) : sink_(sink), fd_(fd) {}
  ~Session() {
    // SSL_set_fd leaves the descriptor with its caller, so freeing the SSL object does not close
    // the socket and the next line must.
    if (ssl_) SSL_free(ssl_);
    ::close(fd_);
  }

  // Every way out goes through record exactly once. Without it active_ would stay set and readers
  // would wait until their time limit.
  void run() {
    Connection c;
    if (sink_.options_.security == Security::ImplicitTls && !startTls(c)) return record(c);
    if (sink_.options_.silent) {
      std::string ignored;
      while (readLine(ignored)) {
      }
      return record(c);
    }
    if (!greet(c)) return record(c);
    std::string line;
    while (readLine(line)) {
      c.commands.push_back(line);
      std::string reply;
      // A scripted reply replaces the whole handling of the command, not only its text: a scripted
      // MAIL FROM leaves mailFrom unset, and a scripted QUIT keeps the connection open.
      if (sink_.scripted(line, reply)) {
        if (!reply.empty()) send(reply);
        // After a scripted 354 the client sends the message, which must be read as data or its
        // lines would be taken for commands.
        if (startsWithNoCase(line, "DATA") && reply.rfind("354", 0) == 0 && !readData(c)) break;
        continue;
      }
      if (!handle(c, line)) break;
    }
    record(c);
  }

 private:
  // A scripted greeting is logged as an empty command. One that does not begin with 220, such as
  // "421 busy", ends the connection.
  bool greet(Connection& c) {
    std::string reply;
    if (sink_.scripted("", reply)) {
      c.commands.push_back("");
      send(reply);
      return reply.rfind("220", 0) == 0;
    }
    return send("220 sink ESMTP ready");
  }

  bool handle(Connection& c, const std::string& line) {
    if (startsWithNoCase(line, "EHLO") || startsWithNoCase(line, "HELO")) {
      std::vector<std::string> caps = sink_.options_.capabilities;
      if (sink_.options_.security == Security::StartTls && !c.tls) caps.push_back("STARTTLS");
      std::string reply = caps.empty() ? "250 sink" : "250-sink";
      // In a multi-line reply each line but the last has a hyphen after the code. Capabilities
      // "SIZE 1000" and "DSN" give "250-sink", "250-SIZE 1000" and "250 DSN"; send adds the final
      // line ending.
      for (size_t i = 0; i < caps.size(); ++i)
        reply += "\r\n" + std::string(i + 1 < caps.size() ? "250-" : "250 ") + caps[i];
      return send(reply);
    }
    if (startsWithNoCase(line, "STARTTLS")) {
      if (sink_.options_.security != Security::StartTls || c.tls) return send("502 5.5.1 not offered");
      // The go-ahead must leave in plain text before the handshake begins; a failed handshake ends
      // the session.
      send("220 2.0.0 go ahead");
      return startTls(c);
    }
    if (startsWithNoCase(line, "AUTH ")) return auth(c, line.substr(5));
    if (startsWithNoCase(line, "MAIL FROM:")) {
      c.mailFrom = line.substr(10);
      return send("250 2.1.0 ok");
    }
    if (startsWithNoCase(line, "RCPT TO:")) {
      c.recipients.push_back(line.substr(8));
      return send("250 2.1.5 ok");
    }
    if (startsWithNoCase(line, "DATA")) {
      send("354 end with <CRLF>.<CRLF>");
      return readData(c);
    }
    if (startsWithNoCase(line, "QUIT")) {
      send("221 2.0.0 bye");
      return false;
    }
    if (startsWithNoCase(line, "RSET") || startsWithNoCase(line, "NOOP")) return send("250 2.0.0 ok");
    return send("502 5.5.2 unknown command");
  }

  bool readData(Connection& c) {
    std::string line;
    for (;;) {
      if (!readLine(line)) return false;
      if (line == ".") break;
      // The sender doubles a leading dot so that no text line can be mistaken for the end: "..x"
      // is stored as ".x".
      if (!line.empty() && line.front() == '.') line.erase(0, 1);
      c.data += line;
      c.data += "\r\n";
    }
    c.commands.push_back(".");
    std::string reply;
    if (!sink_.scripted(".", reply)) reply = "250 2.0.0 queued";
    // Any reply outside 2xx, such as a scripted 452, keeps the text in data but leaves it out of
    // messages().
    c.dataAccepted = reply.rfind("2", 0) == 0;
    return reply.empty() || send(reply);
  }

  bool auth(Connection& c, const std::string& args) {
    std::string mech = args.substr(0, args.find(' '));
    // The response may come on the AUTH line itself. "PLAIN" alone leaves initial empty, and the
    // client is then prompted for it.
    std::string initial = args.size() > mech.size() ? args.substr(mech.size() + 1) : "";
    std::string user, password;
    if (platform::equalsIgnoreCase(mech, "PLAIN")) {
      if (initial.empty()) {
        send("334 ");
        if (!readLine(initial)) return false;
      }
      std::string decoded = base64Decode(initial);
      // The decoded response is an authorisation identity, NUL, user, NUL, password. For
      // "\0u1\0pw" a is 0 and b is 3, so the user is the 2 bytes from 1 and the password starts at
      // 4. The identity is ignored.
      size_t a = decoded.find('\0'), b = a == std::string::npos ? a : decoded.find('\0', a + 1);
      if (b == std::string::npos) return send("501 5.5.2 malformed");
      user = decoded.substr(a + 1, b - a - 1);
      password = decoded.substr(b + 1);
    } else if (platform::equalsIgnoreCase(mech, "LOGIN")) {
      // LOGIN takes the user name and then the password as separate base64 lines; the name may
      // already have come with the command.
      std::string u = initial, p;
      if (u.empty()) {
        send("334 VXNlcm5hbWU6");
        if (!readLine(u)) return false;
      }
      send("334 UGFzc3dvcmQ6");
      if (!readLine(p)) return false;
      user = base64Decode(u);
      password = base64Decode(p);
    } else {
      return send("504 5.5.4 mechanism not supported");
    }
    if (sink_.options_.user.empty() || user != sink_.options_.user || password != sink_.options_.password)
      return send("535 5.7.8 authentication failed");
    c.authenticatedUser = user;
    return send("235 2.7.0 authenticated");
  }

  bool startTls(Connection& c) {
    ssl_ = SSL_new(static_cast<SSL_CTX*>(sink_.tls_));
    SSL_set_fd(ssl_, fd_);
    if (SSL_accept(ssl_) != 1) return false;
    c.tls = true;
    // Bytes received before the handshake are dropped, so plain text sent ahead of TLS is never
    // run as a command of the encrypted session.
    buffer_.clear();
    return true;
  }

  // One read may bring several lines or part of one, so whatever follows the line ending stays in
  // buffer_ for the next call. False means the peer closed, a read failed or timed out, or the
  // sink is stopping.
  bool readLine(std::string& line) {
    for (;;) {
      size_t eol = buffer_.find("\r\n");
      if (eol != std::string::npos) {
        line = buffer_.substr(0, eol);
        buffer_.erase(0, eol + 2);
        return true;
      }
      char chunk[65536];
      int n;
      if (ssl_) {
        n = SSL_read(ssl_, chunk, sizeof chunk);
      } else {
        pollfd p{fd_, POLLIN, 0};
        // Waking every 100 ms lets an idle plain connection notice the destructor. The TLS branch
        // does not poll, because SSL may hold decrypted bytes that the socket no longer reports.
        while (::poll(&p, 1, 100) == 0)
          if (sink_.stopping_) return false;
        n = static_cast<int>(::recv(fd_, chunk, sizeof chunk, 0));
      }
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  bool send(const std::string& reply) {
    std::string bytes = reply + "\r\n";
    if (ssl_) return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0;
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that would end the test process.
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

  // Moves c away, so it must be the session's last use of it. Storing the connection and clearing
  // active_ under one lock means a woken reader finds the record already there.
  void record(Connection& c) {
    std::lock_guard<std::mutex> lock(sink_.mutex_);
    sink_.connections_.push_back(std::move(c));
    sink_.active_ = false;
    sink_.idle_.notify_all();
  }

  SmtpSink& sink_;
  int fd_;
  SSL* ssl_ = nullptr;
  std::string buffer_;
};

SmtpSink::SmtpSink() : SmtpSink(Options()) {}

SmtpSink::SmtpSink(Options options) : options_(std::move(options)) {
  if (options_.security != Security::Plain) {
    const auto& cert = loopbackCertificate();
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (options_.tls12Only) SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    std::unique_ptr<BIO, decltype(&BIO_free)> c(
        BIO_new_mem_buf(cert.certPem.data(), static_cast<int>(cert.certPem.size())), BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> k(
        BIO_new_mem_buf(cert.keyPem.data(), static_cast<int>(cert.keyPem.size())), BIO_free);
    X509* x = PEM_read_bio_X509(c.get(), nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(k.get(), nullptr, nullptr, nullptr);
    // The context takes its own references to the certificate and key, so both are released just
    // below whether or not this worked.
    bool ok = x && key && SSL_CTX_use_certificate(ctx, x) == 1 && SSL_CTX_use_PrivateKey(ctx, key) == 1;
    X509_free(x);
    EVP_PKEY_free(key);
    if (!ok) {
      SSL_CTX_free(ctx);
      throw std::runtime_error("smtp sink: cannot load the test certificate");
    }
    tls_ = ctx;
  }
  listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // The port stays 0, which makes the system pick a free one; getsockname reads it back after the
  // bind.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0)
    throw std::runtime_error("smtp sink: cannot listen");
  ::fcntl(listenFd_, F_SETFL, ::fcntl(listenFd_, F_GETFL) | O_NONBLOCK);
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, because serve uses the listening socket and the TLS context at once.
  thread_ = std::thread([this] { serve(); });
}

// The thread is joined before the socket is closed and the context freed, since a running session
// may still use them.
SmtpSink::~SmtpSink() {
  stopping_ = true;
  ::shutdown(listenFd_, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
  ::close(listenFd_);
  if (tls_) SSL_CTX_free(static_cast<SSL_CTX*>(tls_));
}

void SmtpSink::script(const std::string& prefix, const std::string& reply, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  rules_.push_back({prefix, reply, times});
}

bool SmtpSink::scripted(const std::string& command, std::string& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& r : rules_) {
    // An empty prefix would match every command, so it is tied to the empty command that stands
    // for the greeting.
    bool match = r.prefix.empty() ? command.empty() : !command.empty() && startsWithNoCase(command, r.prefix);
    // Rules are tried in the order they were added. One that has reached 0 is passed over, so a
    // rule with times 1 answers once and the next such command falls to a later rule or the usual
    // answer. Negative counts never run down.
    if (!match || r.times == 0) continue;
    if (r.times > 0) --r.times;
    reply = r.reply;
    return true;
  }
  return false;
}

// Needs the lock held: serve accepts and sets active_ under the same mutex. pending asks, without
// blocking, whether a client is still in the accept queue. After kWaitMs it gives up, and the
// caller reads whatever has been recorded.
void SmtpSink::waitIdle(std::unique_lock<std::mutex>& lock) const {
  auto pending = [this] {
    pollfd p{listenFd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  };
  idle_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return !active_ && !pending(); });
}

std::vector<SmtpSink::Connection> SmtpSink::connections() const {
  std::unique_lock<std::mutex> lock(mutex_);
  waitIdle(lock);
  return connections_;
}

std::vector<std::string> SmtpSink::messages() const {
  std::unique_lock<std::mutex> lock(mutex_);
  waitIdle(lock);
  std::vector<std::string> out;
  for (const auto& c : connections_)
    if (c.dataAccepted) out.push_back(c.data);
  return out;
}

void SmtpSink::serve() {
  while (!stopping_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    int fd;
    {
      // Taken off the queue and marked as served in one step, so a reader never sees it in neither.
      std::lock_guard<std::mutex> lock(mutex_);
      // The listening socket is non-blocking, so a client that vanished after poll gives -1 here
      // instead of blocking with the mutex held.
      fd = ::accept(listenFd_, nullptr, nullptr);
      active_ = fd >= 0;
    }
    if (fd < 0) continue;
    // A client that stops talking mid-dialogue cannot hold the sink (and its destructor) for ever;
    // one that is only slow (loading its trusted certificates for STARTTLS on a loaded machine)
    // is waited for.
    timeval limit{kWaitMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // The temporary session lasts until the end of this statement, so the socket closes after run
    // has recorded the connection.
    Session(*this, fd).run();
  }
}

}  // namespace testsupport
