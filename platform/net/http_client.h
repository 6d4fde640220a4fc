#pragma once
// HTTP(S) over libcurl: the one transport of every outside service (tax authority, postal-code and
// city-list services, the connection check). Replies compressed with gzip or deflate are inflated.
// TLS checks the peer against the system's CA store unless the request names a CA file or turns the
// check off; a client certificate can be given as PEM text or as loaded OpenSSL objects (a key that
// lives on a token never becomes text). A transfer can be ended from another thread at once.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace platform::net {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Largest decoded reply body taken by default: far past any reply of the services the program
// talks to, well short of what a small compressed body that inflates without end could grow to.
// Bodies inflated after the transfer (compressed without saying so) are held to it too.
inline constexpr size_t kMaxDecodedBodyBytes = 64u << 20;

struct HttpRequest {
  std::string method = "GET";  // GET, POST, PUT, DELETE, ...
  std::string url;
  Headers headers;
  std::string body;
  long timeoutMs = 30000;     // whole transfer; 0 = none
  long connectTimeoutMs = 0;  // 0 = curl's default
  bool verifyPeer = true;
  std::string caFile;          // PEM bundle to trust instead of the system's store
  std::string extraCaFile;     // PEM bundle trusted besides the system's store (or caFile)
  std::string clientCertPem;   // client certificate chain (PEM text)
  std::string clientKeyPem;    // its private key (PEM text)
  // Client certificate and key as loaded objects, installed into each new TLS context; the caller
  // keeps them alive for the length of the call. Both or neither.
  X509* clientCert = nullptr;
  EVP_PKEY* clientKey = nullptr;
  std::string proxy;           // "host:port"; empty = none (environment proxies are ignored)
  std::string proxyUserPwd;    // "user:password"
  std::string userAgent;
  // TLS version floor: 0 default, 10/11/12/13 for TLS 1.0 .. 1.3.
  int minTlsVersion = 0;
  // TLS version ceiling, same codes; with the floor equal to it the version is pinned.
  int maxTlsVersion = 0;
  // Longest stretch without a byte moving once the connection is up (0 = no limit); unlike
  // timeoutMs it lets a long but live transfer run.
  long idleTimeoutMs = 0;
  // Redirections followed (RFC 3986 resolution; 307 and 308 keep the method and the body).
  long maxRedirects = 0;
  // Redirections followed only to https: a signed document is never carried in clear. A refused
  // one fails with "Redirecionamento para endereço não seguro recusado: <Location>".
  bool redirectHttpsOnly = false;
  // Largest decoded body accepted; a larger one (say a small gzip body that inflates without end)
  // ends the transfer with an error.
  size_t maxBodyBytes = kMaxDecodedBodyBytes;
};

struct HttpResponse {
  long status = 0;          // HTTP status; 0 when the transfer failed
  Headers headers;          // reply headers of the last response, names as sent
  std::string body;         // decoded body
  std::string error;        // transport error text (empty on success)
  bool timedOut = false;
  bool aborted = false;     // ended by abort()
  int curlCode = 0;         // libcurl's result code of the transfer
  long sslVerifyResult = 0; // the peer check's X509 verification code (0 = passed or not done)

  bool transferOk() const { return error.empty(); }
  bool ok() const { return error.empty() && status >= 200 && status < 300; }
  // First header with this name (case-insensitive); empty when missing.
  std::string header(const std::string& name) const;
};

class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // One transfer. A client certificate given as loaded objects that the TLS library would refuse
  // (a key below its security level, a key that does not match the certificate) fails before any
  // connection is opened, with curl's code for a certificate problem and the TLS library's words.
  HttpResponse perform(const HttpRequest& request);
  // Ends the transfer in progress on another thread at once; when none runs, the next one ends
  // before sending anything. Safe from any thread.
  void abort();
  HttpResponse get(const std::string& url, long timeoutMs = 30000);
  HttpResponse post(const std::string& url, const std::string& body, const std::string& contentType,
                    long timeoutMs = 30000);

 private:
  // Drives one transfer to its end, an abort or an idle time-out; returns the CURLcode.
  int run(void* easy, void* multi, long idleTimeoutMs, bool& aborted);

  // Drops the kept-alive connections and TLS sessions: a connection (or a resumed session) made
  // with one client certificate would present it again after the caller changed it.
  void renewHandles();

  void* curl_;   // one easy handle, reused so connections are kept alive between calls
  void* multi_;  // drives it, so a wait can be woken by abort()
  std::mutex multiMutex_;  // abort() against renewHandles()
  std::atomic<bool> abort_{false};
  // SHA-256 of the client certificate the kept connections were made with (empty: none).
  std::string clientIdentity_;
  bool used_ = false;
};

// Percent-encodes text for a URL query component.
std::string urlEncode(const std::string& text);

}  // namespace platform::net
