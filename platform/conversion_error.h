#pragma once
// The error of a text that does not convert to the number or date a reader asked for, where the
// reader refuses the value rather than taking a default ("'12a' não é um valor inteiro válido").

#include <stdexcept>
#include <string>

namespace platform {

class ConversionError : public std::runtime_error {
 public:
  explicit ConversionError(const std::string& msg) : std::runtime_error(msg) {}
};

}  // namespace platform
