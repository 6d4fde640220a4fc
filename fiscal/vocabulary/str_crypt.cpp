/*
 * XORs a copy of the text with the repeating key. With a three-byte key, bytes 1 to 4 meet key
 * bytes 1, 2, 3, 1.
 */
#include "fiscal/vocabulary/str_crypt.h"

namespace fiscal {

std::string StrCrypt(std::string_view S, std::string_view K) {
  std::string r(S);
  if (S.empty() || K.empty()) return r;
  for (size_t i = 1; i <= r.size(); ++i) {
    const size_t pos = i % K.size();
    const char chave = pos == 0 ? K.back() : K[pos - 1];
    char& c = r[i - 1];
    if (c != chave) c = static_cast<char>(c ^ chave);
  }
  return r;
}

}  // namespace fiscal
