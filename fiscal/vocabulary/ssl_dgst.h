#pragma once
// The digests the security facade knows. The signing back-ends choose their algorithms by it; the
// signature template names the matching algorithm identifiers.

namespace fiscal {

enum TSSLDgst : int {
  dgstMD2,
  dgstMD4,
  dgstMD5,
  dgstRMD160,
  dgstSHA,
  dgstSHA1,
  dgstSHA256,
  dgstSHA512
};

}  // namespace fiscal
