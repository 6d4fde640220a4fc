#include "app/internet_check.h"

#include <cstdlib>

#include "platform/net/http_client.h"

namespace internet_check {

namespace {
constexpr const char* kUrlPadrao = "http://www.gstatic.com/generate_204";
}

std::string url() {
  const char* v = std::getenv("CORVANEX_CHECK_URL");
  return v && *v ? std::string(v) : std::string(kUrlPadrao);
}

bool httpGetOk(const std::string& url, long limiteMs) {
  platform::net::HttpClient cliente;
  platform::net::HttpResponse r = cliente.get(url, limiteMs);
  return r.transferOk() && r.status > 0 && r.status < 400;
}

}  // namespace internet_check
