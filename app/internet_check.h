#pragma once
// The internet connection check: an HTTP GET of one page within a time limit.

#include <string>

namespace internet_check {

// The page the check fetches: $CORVANEX_CHECK_URL, or a public page made for connectivity checks.
std::string url();
// True when a GET of `url` completes within `limiteMs` with a status below 400; false on any
// failure (no network, name not resolved, time-out, refused, an HTTP error status).
bool httpGetOk(const std::string& url, long limiteMs);

}  // namespace internet_check
