#pragma once
// Base error of the fiscal component family. It only carries a message; callers catch it (or
// EFyxoDFeException below it) and show the message to the operator.

#include <stdexcept>
#include <string>

namespace fiscal {

class EFyxoException : public std::runtime_error {
 public:
  explicit EFyxoException(const std::string& msg) : std::runtime_error(msg) {}
};

}  // namespace fiscal
