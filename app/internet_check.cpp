#include "app/internet_check.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace internet_check {

namespace {
constexpr const char* kUrlPadrao = "http://www.gstatic.com/generate_204";

size_t descarta(char*, size_t size, size_t nmemb, void*) { return size * nmemb; }

void iniciaCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
}  // namespace

std::string url() {
  const char* v = std::getenv("CORVANEX_CHECK_URL");
  return v && *v ? std::string(v) : std::string(kUrlPadrao);
}

bool httpGetOk(const std::string& url, long limiteMs) {
  iniciaCurl();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return false;
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, limiteMs);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);  // an HTTP error status is a failure
  curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &descarta);
  return curl_easy_perform(c) == CURLE_OK;
}

}  // namespace internet_check
