#pragma once
// SMTP over libcurl: one transfer carries the whole dialogue (greeting, EHLO, STARTTLS or implicit
// TLS, AUTH, MAIL FROM, RCPT TO, DATA, QUIT) for one message given as its encoded bytes; curl
// dot-stuffs the data and declares its size (SIZE=) when the server offers that extension.
// TLS peers are checked against the system's CA store unless a CA file is named.
// An observer sees every command sent and every reply line received, so the caller can tell which
// step of the dialogue a failure ended in.

#include <string>
#include <string_view>
#include <vector>

namespace platform::net {

// Read time-out of the dialogue and connection time-out when the caller gives none.
inline constexpr long kDefaultSmtpTimeoutMs = 60000;

// TLS versions the client may be pinned to (Any: whatever client and server agree on).
enum class SmtpTlsVersion { Any, Tls1_0, Tls1_1, Tls1_2, Tls1_3 };

struct SmtpSettings {
  std::string host;
  std::string port;      // empty: the scheme's own (25, or 465 with implicit TLS)
  std::string username;  // empty: no AUTH
  std::string password;
  bool implicitTls = false;  // TLS from the first byte (smtps://)
  bool startTls = false;     // STARTTLS, required: a server that does not offer it fails the login
  SmtpTlsVersion tlsVersion = SmtpTlsVersion::Any;
  long timeoutMs = 0;  // connection and reply time-out; 0 = kDefaultSmtpTimeoutMs
  std::string caFile;  // PEM bundle to trust instead of the system's store
  bool verifyPeer = true;
};

struct SmtpEnvelope {
  std::string from;                     // bare address; may be empty (null reverse path)
  std::vector<std::string> recipients;  // bare addresses, in the order RCPT TO is sent
};

class SmtpObserver {
 public:
  virtual ~SmtpObserver() = default;
  // One command line as sent, without its CR LF (AUTH lines carry credentials: do not keep them).
  virtual void commandSent(std::string_view line) = 0;
  // One reply line as received, without its CR LF.
  virtual void replyReceived(std::string_view line) = 0;
  // Asked before every piece of message data and while the transfer runs: true ends the transfer
  // before (more) data goes out.
  virtual bool abortRequested() { return false; }
};

struct SmtpResult {
  bool ok = false;
  std::string error;  // libcurl's error text when the transfer failed
  bool timedOut = false;
};

class SmtpClient {
 public:
  SmtpSettings settings;

  // Sends `data` (the encoded message, headers and body) to every recipient of the envelope.
  SmtpResult send(const SmtpEnvelope& envelope, std::string_view data, SmtpObserver* observer = nullptr) const;
  // The URL the transfer goes to ("smtp://host:port" or "smtps://...").
  std::string url() const;
};

}  // namespace platform::net
