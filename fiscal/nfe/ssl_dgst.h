#pragma once
// The digest choice of the security facade. It picks the signature and digest algorithm
// identifiers of a Signature template: dgstSHA256 and dgstSHA512 their SHA-256 and SHA-512 forms,
// any other member the SHA-1 form of the NF-e layout.

namespace fiscal {

enum TSSLDgst : int { dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };

}  // namespace fiscal
