#include "platform/net/http_client.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <chrono>

#include "platform/net/curl_global.h"
#include "platform/text.h"

namespace platform::net {

namespace {
// How long the second handshake waits for the server's word after a broken TLS 1.3 connection.
constexpr long kRefusalAlertWaitMs = 1500;

struct BodySink {
  std::string* body;
  size_t limit;
  bool exceeded = false;
};

size_t onBody(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  if (sink->body->size() + size * n > sink->limit) {
    sink->exceeded = true;
    return 0;  // curl ends the transfer with a write error
  }
  sink->body->append(data, size * n);
  return size * n;
}

size_t onHeader(char* data, size_t size, size_t n, void* user) {
  auto* headers = static_cast<Headers*>(user);
  std::string_view line(data, size * n);
  if (line.rfind("HTTP/", 0) == 0) {
    headers->clear();  // a new response (after a redirect or 100-continue)
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    headers->emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  return size * n;
}

long tlsFlag(int v) {
  switch (v) {
    case 10: return CURL_SSLVERSION_TLSv1_0;
    case 11: return CURL_SSLVERSION_TLSv1_1;
    case 12: return CURL_SSLVERSION_TLSv1_2;
    case 13: return CURL_SSLVERSION_TLSv1_3;
    default: return CURL_SSLVERSION_DEFAULT;
  }
}

long tlsMaxFlag(int v) {
  switch (v) {
    case 10: return CURL_SSLVERSION_MAX_TLSv1_0;
    case 11: return CURL_SSLVERSION_MAX_TLSv1_1;
    case 12: return CURL_SSLVERSION_MAX_TLSv1_2;
    case 13: return CURL_SSLVERSION_MAX_TLSv1_3;
    default: return CURL_SSLVERSION_MAX_DEFAULT;
  }
}

// Installs the caller's certificate and key into a TLS context; returns why the TLS library would
// not take them ("...ee key too small" for a key weaker than its security level allows), empty
// when it took them or there are none.
std::string useClientCertificate(SSL_CTX* ctx, const HttpRequest& r) {
  if (!r.clientCert || !r.clientKey) return {};
  ERR_clear_error();
  if (SSL_CTX_use_certificate(ctx, r.clientCert) == 1 && SSL_CTX_use_PrivateKey(ctx, r.clientKey) == 1 &&
      SSL_CTX_check_private_key(ctx) == 1)
    return {};
  char text[256] = {0};
  ERR_error_string_n(ERR_peek_last_error(), text, sizeof text);
  ERR_clear_error();
  return text[0] ? text : "o certificado do cliente não foi aceito";
}

// Why a context made as curl makes each one (TLS client method, the library's configuration and
// security level) would not take the client certificate: asked before the transfer, so that a
// certificate the TLS library refuses never opens a connection. The token back-end's keys answer
// the same way, since only their public half is compared.
std::string clientCertificateRefusal(const HttpRequest& r) {
  if (!r.clientCert || !r.clientKey) return {};
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (!ctx) return {};  // curl makes its own and says what failed
  std::string refusal = useClientCertificate(ctx, r);
  SSL_CTX_free(ctx);
  return refusal;
}

// Why curl's last context on this thread would not take the client certificate; curl itself only
// says that the context callback failed.
thread_local std::string certificateRefusal;

// Puts the caller's certificate and key, and the CAs trusted besides the store curl loaded, into
// each TLS context curl makes.
CURLcode onSslContext(CURL*, void* sslctx, void* user) {
  const auto* r = static_cast<const HttpRequest*>(user);
  auto* ctx = static_cast<SSL_CTX*>(sslctx);
  certificateRefusal = useClientCertificate(ctx, *r);
  if (!certificateRefusal.empty()) return CURLE_SSL_CERTPROBLEM;
  if (!r->extraCaFile.empty() && X509_STORE_load_file(SSL_CTX_get_cert_store(ctx), r->extraCaFile.c_str()) != 1)
    return CURLE_SSL_CACERT_BADFILE;
  return CURLE_OK;
}

// The TLS side of a request: the server's check, the versions, the trusted CAs and a client
// certificate given as PEM text (the blobs live as long as the transfer).
void setTlsOptions(CURL* c, const HttpRequest& r, curl_blob& cert, curl_blob& key) {
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, r.verifyPeer ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, r.verifyPeer ? 2L : 0L);
  curl_easy_setopt(c, CURLOPT_SSLVERSION, tlsFlag(r.minTlsVersion) | tlsMaxFlag(r.maxTlsVersion));
  if (!r.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, r.caFile.c_str());
  cert = {const_cast<char*>(r.clientCertPem.data()), r.clientCertPem.size(), CURL_BLOB_COPY};
  key = {const_cast<char*>(r.clientKeyPem.data()), r.clientKeyPem.size(), CURL_BLOB_COPY};
  if (!r.clientCertPem.empty()) {
    curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "PEM");
    curl_easy_setopt(c, CURLOPT_SSLCERT_BLOB, &cert);
  }
  if (!r.clientKeyPem.empty()) {
    curl_easy_setopt(c, CURLOPT_SSLKEYTYPE, "PEM");
    curl_easy_setopt(c, CURLOPT_SSLKEY_BLOB, &key);
  }
}

// What the second handshake of refusalAlert heard from the server.
struct AlertProbe {
  const HttpRequest* request;
  std::string alert;    // "alert certificate expired"; empty when none came
  bool ticket = false;  // a session ticket: the server took our certificate
};

void onProbeMessage(int written, int, int contentType, const void* buf, size_t len, SSL*, void* arg) {
  auto* probe = static_cast<AlertProbe*>(arg);
  const auto* bytes = static_cast<const unsigned char*>(buf);
  if (written || len < 1) return;
  if (contentType == SSL3_RT_ALERT && len >= 2) {
    // The TLS library has no long name for TLS 1.3's own "certificate required".
    const std::string name = bytes[1] == TLS13_AD_CERTIFICATE_REQUIRED ? "certificate required"
                                                                        : SSL_alert_desc_string_long(bytes[1]);
    probe->alert = "alert " + lower(name);
  } else if (contentType == SSL3_RT_HANDSHAKE && bytes[0] == SSL3_MT_NEWSESSION_TICKET) {
    probe->ticket = true;
  }
}

CURLcode onProbeSslContext(CURL* curl, void* sslctx, void* user) {
  auto* probe = static_cast<AlertProbe*>(user);
  const CURLcode rc = onSslContext(curl, sslctx, const_cast<HttpRequest*>(probe->request));
  SSL_CTX_set_msg_callback(static_cast<SSL_CTX*>(sslctx), onProbeMessage);
  SSL_CTX_set_msg_callback_arg(static_cast<SSL_CTX*>(sslctx), probe);
  return rc;
}

// With TLS 1.3 the server checks our certificate after the handshake, and its refusal is an alert
// sent then. curl has already sent the request: a server that closes at once resets the connection
// with the request unread, and the reset throws away the alert on our side, leaving only a send
// or receive error. A second handshake that sends nothing and waits for the server's first word
// gets the alert intact. Returns the alert ("alert certificate expired"), or empty when the server
// sent a session ticket (it took our certificate), closed without one, or said nothing within
// `waitMs`.
std::string refusalAlert(const HttpRequest& r, long waitMs) {
  CURL* h = curl_easy_init();
  if (!h) return {};
  AlertProbe probe{&r, {}, false};
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(h, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(h, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, r.connectTimeoutMs > 0 ? r.connectTimeoutMs : 5000L);
  curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, onProbeSslContext);
  curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &probe);
  curl_blob cert{}, key{};
  setTlsOptions(h, r, cert, key);
  curl_socket_t sock = CURL_SOCKET_BAD;
  if (curl_easy_perform(h) == CURLE_OK && curl_easy_getinfo(h, CURLINFO_ACTIVESOCKET, &sock) == CURLE_OK &&
      sock != CURL_SOCKET_BAD) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (probe.alert.empty() && !probe.ticket) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      pollfd p{static_cast<int>(sock), POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
      char byte = 0;
      size_t n = 0;
      if (curl_easy_recv(h, &byte, 1, &n) != CURLE_AGAIN) break;  // data, the alert, or the end
    }
  }
  curl_easy_cleanup(h);
  return probe.alert;
}

// The certificate and the public half of the key given as loaded objects, by their digests: what
// the TLS library's verdict on the pair depends on. Empty without them or when either cannot be
// read.
std::string clientPairDigest(const HttpRequest& r) {
  if (!r.clientCert || !r.clientKey) return {};
  unsigned char cert[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (X509_digest(r.clientCert, EVP_sha256(), cert, &n) != 1) return {};
  unsigned char* der = nullptr;
  const int len = i2d_PUBKEY(r.clientKey, &der);
  if (len <= 0) return {};
  unsigned char key[EVP_MAX_MD_SIZE];
  unsigned int m = 0;
  const bool ok = EVP_Digest(der, static_cast<size_t>(len), key, &m, EVP_sha256(), nullptr) == 1;
  OPENSSL_free(der);
  if (!ok) return {};
  return std::string(reinterpret_cast<const char*>(cert), n) + std::string(reinterpret_cast<const char*>(key), m);
}

// What tells one client certificate from another: the SHA-256 of the certificate and of the public
// half of its key, or of its PEM text; empty without one, "?" when it cannot be read.
std::string clientIdentity(const HttpRequest& r) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (r.clientCert && r.clientKey) {
    const std::string pair = clientPairDigest(r);
    return pair.empty() ? "?" : pair;
  } else if (!r.clientCertPem.empty()) {
    if (EVP_Digest(r.clientCertPem.data(), r.clientCertPem.size(), md, &n, EVP_sha256(), nullptr) != 1) return "?";
  } else {
    return {};
  }
  return std::string(reinterpret_cast<const char*>(md), n);
}
}  // namespace

std::string HttpResponse::header(const std::string& name) const {
  for (const auto& [k, v] : headers)
    if (equalsIgnoreCase(k, name)) return v;
  return {};
}

HttpClient::HttpClient() {
  ensureCurlGlobalInit();
  curl_ = curl_easy_init();
  multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
  curl_easy_cleanup(static_cast<CURL*>(curl_));
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void HttpClient::abort() {
  abort_ = true;
  std::lock_guard<std::mutex> lock(multiMutex_);
  if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void HttpClient::renewHandles() {
  // The easy handle holds the TLS session cache, the multi handle the connection pool.
  curl_easy_cleanup(static_cast<CURL*>(curl_));
  curl_ = curl_easy_init();
  std::lock_guard<std::mutex> lock(multiMutex_);
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
  multi_ = curl_multi_init();
}

HttpResponse HttpClient::perform(const HttpRequest& r) {
  HttpResponse out;
  // A client certificate the TLS library will refuse fails here, before any connection: no
  // server ever sees a handshake it could not finish. Asking costs a TLS context of its own, so
  // the pair the last request went with is not asked about again (the identity is recorded only
  // once the pair passed).
  std::string identity = clientIdentity(r);
  const bool samePair = used_ && !identity.empty() && identity != "?" && identity == clientIdentity_;
  if (!samePair) {
    if (std::string refusal = clientCertificateRefusal(r); !refusal.empty()) {
      out.curlCode = CURLE_SSL_CERTPROBLEM;
      out.error = std::move(refusal);
      return out;
    }
  }
  // A kept-alive connection is reused only for the certificate (and key) it was made with.
  if (used_ && identity != clientIdentity_) renewHandles();
  clientIdentity_ = std::move(identity);
  used_ = true;
  CURL* c = static_cast<CURL*>(curl_);
  CURLM* m = static_cast<CURLM*>(multi_);
  if (!c || !m) {
    out.error = "curl não pôde ser iniciado";
    return out;
  }
  curl_easy_reset(c);
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");  // gzip and deflate, inflated by curl
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
  BodySink sink{&out.body, r.maxBodyBytes};
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &out.headers);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, r.timeoutMs);
  if (r.connectTimeoutMs > 0) curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, r.connectTimeoutMs);
  curl_easy_setopt(c, CURLOPT_PROXY, r.proxy.c_str());  // "" disables environment proxies
  if (!r.proxyUserPwd.empty()) curl_easy_setopt(c, CURLOPT_PROXYUSERPWD, r.proxyUserPwd.c_str());
  if (!r.userAgent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, r.userAgent.c_str());
  curl_blob cert{}, key{};
  setTlsOptions(c, r, cert, key);
  if ((r.clientCert && r.clientKey) || !r.extraCaFile.empty()) {
    curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, onSslContext);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &r);
  }
  if (r.maxRedirects > 0) {
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, r.maxRedirects);
    if (r.redirectHttpsOnly) curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  }
  if (r.method == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, r.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
  } else if (r.method != "GET") {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    if (!r.body.empty()) {
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, r.body.data());
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    }
  }
  curl_slist* list = nullptr;
  bool hasExpect = false;
  for (const auto& [k, v] : r.headers) {
    list = curl_slist_append(list, (k + ": " + v).c_str());
    if (equalsIgnoreCase(k, "Expect")) hasExpect = true;
  }
  if (!hasExpect) list = curl_slist_append(list, "Expect:");  // no 100-continue round trip
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);

  const auto rc = static_cast<CURLcode>(run(c, m, r.idleTimeoutMs, out.aborted));
  curl_slist_free_all(list);
  out.curlCode = rc;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
  curl_easy_getinfo(c, CURLINFO_SSL_VERIFYRESULT, &out.sslVerifyResult);
  if (rc != CURLE_OK) {
    if (rc == CURLE_UNSUPPORTED_PROTOCOL && r.redirectHttpsOnly && out.status >= 300 && out.status < 400) {
      // The refused address is the Location of the redirection that was not followed.
      for (const auto& [k, v] : out.headers) {
        if (!equalsIgnoreCase(k, "Location")) continue;
        out.error = "Redirecionamento para endereço não seguro recusado: " + v;
        return out;
      }
    }
    out.error = sink.exceeded ? "Resposta maior que o limite de " + std::to_string(r.maxBodyBytes) + " bytes"
                : out.aborted  ? "Transferência abortada"
                : rc == CURLE_OPERATION_TIMEDOUT && !errbuf[0] ? "Tempo de espera esgotado"
                : rc == CURLE_SSL_CERTPROBLEM && !certificateRefusal.empty() ? certificateRefusal
                : errbuf[0]    ? errbuf
                               : curl_easy_strerror(rc);
    out.timedOut = rc == CURLE_OPERATION_TIMEDOUT;
    // A TLS connection that broke before any answer, without the server's reason: ask again
    // for the alert a TLS 1.3 server sends after the handshake (refusalAlert).
    const bool semResposta = (rc == CURLE_SEND_ERROR || rc == CURLE_RECV_ERROR) && out.status == 0 && !out.aborted;
    if (semResposta && r.proxy.empty() && r.url.rfind("https://", 0) == 0 &&
        out.error.find("alert") == std::string::npos) {
      const std::string alert = refusalAlert(r, kRefusalAlertWaitMs);
      if (!alert.empty()) out.error = alert;
    }
    return out;
  }
  return out;
}

int HttpClient::run(void* easy, void* multi, long idleTimeoutMs, bool& aborted) {
  using Clock = std::chrono::steady_clock;
  CURL* c = static_cast<CURL*>(easy);
  CURLM* m = static_cast<CURLM*>(multi);
  // An abort asked for while no transfer ran ends this one before it sends anything.
  if (abort_.exchange(false)) {
    aborted = true;
    return CURLE_ABORTED_BY_CALLBACK;
  }
  curl_multi_add_handle(m, c);
  CURLcode rc = CURLE_OK;
  bool connected = false;
  curl_off_t lastBytes = -1;
  auto lastMove = Clock::now();
  const int pollMs = idleTimeoutMs > 0 ? static_cast<int>(std::clamp(idleTimeoutMs / 4, 5L, 100L)) : 1000;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(m, &running) != CURLM_OK) {
      rc = CURLE_FAILED_INIT;
      break;
    }
    bool done = false;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(m, &queued))
      if (msg->msg == CURLMSG_DONE) {
        rc = msg->data.result;
        done = true;
      }
    if (done) break;
    if (abort_.exchange(false)) {
      aborted = true;
      rc = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    if (idleTimeoutMs > 0) {
      curl_off_t ready = 0, up = 0, down = 0;
      long head = 0;
      curl_easy_getinfo(c, CURLINFO_PRETRANSFER_TIME_T, &ready);
      curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &up);
      curl_easy_getinfo(c, CURLINFO_SIZE_DOWNLOAD_T, &down);
      curl_easy_getinfo(c, CURLINFO_HEADER_SIZE, &head);
      const auto now = Clock::now();
      const curl_off_t bytes = up + down + head;
      if (ready > 0 && (!connected || bytes != lastBytes)) {
        connected = true;
        lastBytes = bytes;
        lastMove = now;
      } else if (connected &&
                 std::chrono::duration_cast<std::chrono::milliseconds>(now - lastMove).count() >= idleTimeoutMs) {
        rc = CURLE_OPERATION_TIMEDOUT;
        break;
      }
    }
    curl_multi_poll(m, nullptr, 0, pollMs, nullptr);
  }
  curl_multi_remove_handle(m, c);
  return rc;
}

HttpResponse HttpClient::get(const std::string& url, long timeoutMs) {
  HttpRequest r;
  r.url = url;
  r.timeoutMs = timeoutMs;
  return perform(r);
}

HttpResponse HttpClient::post(const std::string& url, const std::string& body, const std::string& contentType,
                              long timeoutMs) {
  HttpRequest r;
  r.method = "POST";
  r.url = url;
  r.body = body;
  r.timeoutMs = timeoutMs;
  r.headers.emplace_back("Content-Type", contentType);
  return perform(r);
}

std::string urlEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char ch : text) {
    if (std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      out.push_back(static_cast<char>(ch));
    } else {
      out.push_back('%');
      out.push_back(hex[ch >> 4]);
      out.push_back(hex[ch & 15]);
    }
  }
  return out;
}

}  // namespace platform::net
