#pragma once
// Error of the city-code look-up: a missing or unknown code, state or name, a cache that is not
// in memory, a cache line that does not parse.

#include <stdexcept>
#include <string>

namespace fiscal {

class EFyxoIBGEException : public std::runtime_error {
 public:
  explicit EFyxoIBGEException(const std::string& msg) : std::runtime_error(msg) {}
};

}  // namespace fiscal
