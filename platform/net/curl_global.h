#pragma once
// libcurl's process-wide set-up, done once before the first handle of any transport is made.

namespace platform::net {

void ensureCurlGlobalInit();

}  // namespace platform::net
