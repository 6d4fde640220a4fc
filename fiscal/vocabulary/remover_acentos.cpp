#include "fiscal/vocabulary/remover_acentos.h"

namespace fiscal {

namespace {

// Plain letter of each character U+00C0..U+00FF (second UTF-8 byte 0x80..0xBF after 0xC3);
// 0 keeps the character as it is.
constexpr char SemAcento[64] = {
    'A', 'A', 'A', 'A', 'A', 'A', 0,   'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I',  // C0-CF
    0,   'N', 'O', 'O', 'O', 'O', 'O', 0,   0,   'U', 'U', 'U', 'U', 'Y', 0,   0,    // D0-DF
    'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',  // E0-EF
    0,   'n', 'o', 'o', 'o', 'o', 'o', 0,   0,   'u', 'u', 'u', 'u', 'y', 0,   'y',  // F0-FF
};

}  // namespace

std::string TiraAcentos(std::string_view texto) {
  std::string out;
  out.reserve(texto.size());
  for (size_t i = 0; i < texto.size(); ++i) {
    const auto c = static_cast<unsigned char>(texto[i]);
    if (c == 0xC3 && i + 1 < texto.size()) {
      const auto seguinte = static_cast<unsigned char>(texto[i + 1]);
      if (seguinte >= 0x80 && seguinte <= 0xBF && SemAcento[seguinte - 0x80] != 0) {
        out.push_back(SemAcento[seguinte - 0x80]);
        ++i;
        continue;
      }
    }
    out.push_back(static_cast<char>(c));
  }
  return out;
}

}  // namespace fiscal
