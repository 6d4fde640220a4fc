/*
 * Turns the two texts into a printable SHA-1 digest in one straight run, and raises
 * std::runtime_error when the digest fails.
 */
#include "fiscal/vocabulary/hash_csrt.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <stdexcept>

#include "platform/codepage.h"

namespace fiscal {

std::string CalcularHashCSRT(std::string_view ACSRT, std::string_view AChave) {
  const std::string bytes = platform::utf8ToCp1252(std::string(ACSRT) + std::string(AChave));
  unsigned char digest[SHA_DIGEST_LENGTH];
  unsigned int tamanho = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &tamanho, EVP_sha1(), nullptr) != 1)
    throw std::runtime_error("Falha ao calcular o SHA-1 do CSRT");
  // For 20 digest bytes this is 4 * 7 + 1 = 29: 28 characters and the NUL, which EVP_EncodeBlock
  // writes but leaves out of n.
  unsigned char base64[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
  const int n = EVP_EncodeBlock(base64, digest, static_cast<int>(tamanho));
  return std::string(reinterpret_cast<const char*>(base64), static_cast<size_t>(n));
}

}  // namespace fiscal
