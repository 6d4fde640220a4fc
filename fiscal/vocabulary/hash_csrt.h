#pragma once
// The hash of the technical responsible's security code (CSRT, NT 2018.005): Base64 of the SHA-1
// digest of the CSRT followed by the access key.

#include <string>
#include <string_view>

namespace fiscal {

// 28 Base64 characters. The texts are joined and hashed as Windows-1252 bytes, as the tax
// authority computes it from the single-byte text.
std::string CalcularHashCSRT(std::string_view ACSRT, std::string_view AChave);

}  // namespace fiscal
