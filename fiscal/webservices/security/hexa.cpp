/*
 * Turns each byte into two characters, high half first, so the byte 0x2F becomes "2F" and 0x05
 * "05".
 */
#include "fiscal/webservices/security/hexa.h"

namespace fiscal::webservices {

std::string ParaHexa(std::string_view bytes) {
  static constexpr char kHexa[] = "0123456789ABCDEF";
  std::string r;
  r.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    r += kHexa[c >> 4];
    r += kHexa[c & 15];
  }
  return r;
}

}  // namespace fiscal::webservices
