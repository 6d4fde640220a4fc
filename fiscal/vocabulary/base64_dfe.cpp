/*
 * Wraps OpenSSL's block coder, with the buffer sized beforehand and the padding accounted for by
 * hand when decoding.
 */
#include "fiscal/vocabulary/base64_dfe.h"

#include <openssl/evp.h>

namespace fiscal {

std::string EncodeBase64(std::string_view bytes) {
  std::string saida(4 * ((bytes.size() + 2) / 3), '\0');
  // Also writes a NUL after the text, which lands on the string's own terminator: 4 bytes give 8
  // characters plus that NUL.
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(saida.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  saida.resize(static_cast<size_t>(n));
  return saida;
}

std::optional<std::string> DecodeBase64(std::string_view texto) {
  std::string limpo;
  limpo.reserve(texto.size());
  for (char c : texto)
    if (c != '\r' && c != '\n' && c != ' ' && c != '\t') limpo += c;
  if (limpo.empty()) return std::string();
  if (limpo.size() % 4 != 0) return std::nullopt;
  std::string saida(limpo.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(saida.data()),
                                reinterpret_cast<const unsigned char*>(limpo.data()),
                                static_cast<int>(limpo.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts the padding as zero bytes; padding may only close the text.
  size_t pad = 0;
  if (limpo.back() == '=') ++pad;
  if (limpo.size() >= 2 && limpo[limpo.size() - 2] == '=') ++pad;
  // An "=" before the closing one or two is refused, as in "QQ==QUJD". For "QQ==", n is 3 and pad
  // is 2, so one byte remains.
  if (limpo.find('=') < limpo.size() - pad) return std::nullopt;
  saida.resize(static_cast<size_t>(n) - pad);
  return saida;
}

}  // namespace fiscal
