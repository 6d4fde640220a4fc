/*
 * Runs curl_global_init once per process; call_once makes concurrent first callers wait.
 */
#include "platform/net/curl_global.h"

#include <curl/curl.h>

#include <mutex>

namespace platform::net {

void ensureCurlGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace platform::net
