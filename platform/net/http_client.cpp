#include "platform/net/http_client.h"

#include <curl/curl.h>

#include <cctype>

#include "platform/net/curl_global.h"
#include "platform/text.h"

namespace platform::net {

namespace {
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
}  // namespace

std::string HttpResponse::header(const std::string& name) const {
  for (const auto& [k, v] : headers)
    if (equalsIgnoreCase(k, name)) return v;
  return {};
}

HttpClient::HttpClient() {
  ensureCurlGlobalInit();
  curl_ = curl_easy_init();
}

HttpClient::~HttpClient() { curl_easy_cleanup(static_cast<CURL*>(curl_)); }

HttpResponse HttpClient::perform(const HttpRequest& r) {
  HttpResponse out;
  CURL* c = static_cast<CURL*>(curl_);
  if (!c) {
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
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, r.verifyPeer ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, r.verifyPeer ? 2L : 0L);
  curl_easy_setopt(c, CURLOPT_SSLVERSION, tlsFlag(r.minTlsVersion));
  if (!r.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, r.caFile.c_str());
  curl_blob cert{const_cast<char*>(r.clientCertPem.data()), r.clientCertPem.size(), CURL_BLOB_COPY};
  curl_blob key{const_cast<char*>(r.clientKeyPem.data()), r.clientKeyPem.size(), CURL_BLOB_COPY};
  if (!r.clientCertPem.empty()) {
    curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "PEM");
    curl_easy_setopt(c, CURLOPT_SSLCERT_BLOB, &cert);
  }
  if (!r.clientKeyPem.empty()) {
    curl_easy_setopt(c, CURLOPT_SSLKEYTYPE, "PEM");
    curl_easy_setopt(c, CURLOPT_SSLKEY_BLOB, &key);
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

  CURLcode rc = curl_easy_perform(c);
  curl_slist_free_all(list);
  if (rc != CURLE_OK) {
    out.error = sink.exceeded ? "Resposta maior que o limite de " + std::to_string(r.maxBodyBytes) + " bytes"
                              : errbuf[0] ? errbuf : curl_easy_strerror(rc);
    out.timedOut = rc == CURLE_OPERATION_TIMEDOUT;
    out.status = 0;
    return out;
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
  return out;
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
