#pragma once
// Raised by a certificate back-end when the certificate does not let its private key be
// exported.

#include "fiscal/vocabulary/fyxo_dfe_exception.h"

namespace fiscal {

class EFyxoDFeExceptionNoPrivateKey : public EFyxoDFeException {
 public:
  using EFyxoDFeException::EFyxoDFeException;
};

}  // namespace fiscal
