#pragma once
// An SMTP server on 127.0.0.1 with an ephemeral port, run in-process for the tests of the e-mail
// transport: plain, STARTTLS or implicit TLS (the loopback test certificate), AUTH PLAIN and LOGIN
// checked against given credentials, EHLO capabilities chosen per test, scripted replies per
// command, and a record of every connection (commands, envelope, message data with the
// dot-stuffing undone). Connections are served one at a time.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class SmtpSink {
 public:
  enum class Security { Plain, StartTls, ImplicitTls };
  struct Options {
    Security security = Security::Plain;
    // EHLO lines after the server name, such as "SIZE 52428800", "DSN", "AUTH PLAIN LOGIN";
    // "STARTTLS" is offered by itself before TLS when the security is StartTls.
    std::vector<std::string> capabilities;
    std::string user;  // credentials AUTH must give; empty: any AUTH is refused
    std::string password;
    bool silent = false;     // accept connections but never greet (a server that does not answer)
    bool tls12Only = false;  // TLS 1.2 at most
  };
  struct Connection {
    std::vector<std::string> commands;    // every command line as received ("." ends the data)
    std::string mailFrom;                 // argument of MAIL FROM, as sent ("<a@x> SIZE=123")
    std::vector<std::string> recipients;  // arguments of RCPT TO, as sent
    std::string data;                     // message data, dot-stuffing undone
    bool tls = false;
    std::string authenticatedUser;
    bool dataAccepted = false;
  };

  SmtpSink();
  explicit SmtpSink(Options options);
  ~SmtpSink();
  SmtpSink(const SmtpSink&) = delete;
  SmtpSink& operator=(const SmtpSink&) = delete;

  // Answers a command that starts with `prefix` (letter case ignored) with `reply` instead of the
  // usual answer, the first `times` times (-1: always). The prefix "." is the end of the data and
  // the empty prefix the greeting; an empty reply is no answer at all.
  void script(const std::string& prefix, const std::string& reply, int times = -1);

  int port() const { return port_; }
  // Both wait until every connection made so far has been served (a client may return before the
  // sink has read its last bytes).
  std::string host() const { return "127.0.0.1"; }
  std::vector<Connection> connections() const;
  // Data of the messages the sink accepted, in order.
  std::vector<std::string> messages() const;

 private:
  struct Rule {
    std::string prefix;
    std::string reply;
    int times;
  };
  class Session;
  void serve();
  bool scripted(const std::string& command, std::string& reply);
  void waitIdle(std::unique_lock<std::mutex>& lock) const;

  Options options_;
  void* tls_ = nullptr;  // SSL_CTX
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable idle_;
  bool active_ = false;  // a connection is being served
  std::vector<Rule> rules_;
  std::vector<Connection> connections_;
  std::thread thread_;
};

}  // namespace testsupport
