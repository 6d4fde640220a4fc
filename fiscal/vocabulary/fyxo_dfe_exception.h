#pragma once
// Error of the fiscal-document family: every fiscal subsystem raises it (or a class derived from
// it) with a Portuguese message when an operation cannot go on.

#include <string>

#include "fiscal/vocabulary/fyxo_exception.h"

namespace fiscal {

class EFyxoDFeException : public EFyxoException {
 public:
  // Text is UTF-8 throughout, so the message needs no conversion and is kept as given.
  explicit EFyxoDFeException(const std::string& msg) : EFyxoException(msg) {}
  // Same message, taken unchanged; `dummy` only tells this form apart and is ignored.
  EFyxoDFeException(const std::string& msg, int /*dummy*/) : EFyxoException(msg) {}
};

}  // namespace fiscal
