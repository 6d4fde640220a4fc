#pragma once
// Error of the NF-e family: the NF-e component, its notes, its web services and the DANFE
// printers raise it for their own checks.

#include "fiscal/vocabulary/fyxo_dfe_exception.h"

namespace fiscal {

class EFyxoNFeException : public EFyxoDFeException {
 public:
  using EFyxoDFeException::EFyxoDFeException;
};

}  // namespace fiscal
