#include "app/internet_check.h"

#include <cstdlib>
#include <mutex>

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
  // One client for the process, so the check F9 makes before every sale goes over the connection
  // the last one left open (one round trip) instead of a new name look-up and connection each
  // time; a connection the server closed meanwhile is made again within the same limit.
  // Never destroyed: a check may still run while the process ends.
  static std::mutex emUso;
  static auto* cliente = new platform::net::HttpClient;
  std::lock_guard<std::mutex> guarda(emUso);
  platform::net::HttpResponse r = cliente->get(url, limiteMs);
  return r.transferOk() && r.status > 0 && r.status < 400;
}

}  // namespace internet_check
