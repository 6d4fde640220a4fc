#include "fiscal/vocabulary/str_crypt.h"

namespace fiscal {

std::string StrCrypt(std::string_view texto, std::string_view chave) {
  std::string saida(texto);
  if (chave.empty()) return saida;
  for (size_t i = 0; i < saida.size(); ++i) {
    const char k = chave[i % chave.size()];
    if (saida[i] != k) saida[i] = static_cast<char>(saida[i] ^ k);
  }
  return saida;
}

}  // namespace fiscal
