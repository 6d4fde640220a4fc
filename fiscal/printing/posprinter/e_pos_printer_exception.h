#pragma once
// The receipt printer's error; its message is the Portuguese text the operator sees.

#include <stdexcept>
#include <string>

namespace fiscal::printing {

class EPosPrinterException : public std::runtime_error {
 public:
  explicit EPosPrinterException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace fiscal::printing
