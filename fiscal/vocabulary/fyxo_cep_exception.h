#pragma once
// Error of the postal-code look-up: missing input, a provider without the asked operation, a
// provider's own refusal. Its message is shown to the operator as it is.

#include <stdexcept>
#include <string>

namespace fiscal {

class EFyxoCEPException : public std::runtime_error {
 public:
  explicit EFyxoCEPException(const std::string& msg) : std::runtime_error(msg) {}
};

}  // namespace fiscal
