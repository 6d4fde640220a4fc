#pragma once
// Small text routines the document validator and formatters share. General enough to live in
// platform/text one day.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace fiscal::texto {

inline bool ehDigito(char c) { return c >= '0' && c <= '9'; }
inline bool ehLetra(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// True for a non-empty text made only of the digits 0-9.
inline bool somenteDigitos(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!ehDigito(c)) return false;
  return true;
}

// The ASCII letters and digits of a text, in order.
inline std::string letrasEDigitos(std::string_view s) {
  std::string out;
  for (char c : s)
    if (ehDigito(c) || ehLetra(c)) out.push_back(c);
  return out;
}

// Left-pads with `c` to `n` characters; a longer text is returned unchanged.
inline std::string preencherEsquerda(std::string_view s, size_t n, char c = '0') {
  if (s.size() >= n) return std::string(s);
  return std::string(n - s.size(), c) + std::string(s);
}

// Left-pads with zeros to exactly `n` characters; a longer text keeps its first `n`.
inline std::string ajustarEsquerda(std::string_view s, size_t n) {
  if (s.size() >= n) return std::string(s.substr(0, n));
  return preencherEsquerda(s, n);
}

// Length in bytes of the UTF-8 character that starts with `c`.
inline size_t tamanhoCaractere(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
}

// The characters of a UTF-8 text, each as its one to four bytes.
inline std::vector<std::string_view> caracteres(std::string_view s) {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < s.size();) {
    const size_t n = std::min(tamanhoCaractere(s[i]), s.size() - i);
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// True when the UTF-8 character `c` is one of the characters of `lista`.
inline bool contemCaractere(std::string_view lista, std::string_view c) {
  for (size_t i = 0; i < lista.size();) {
    const size_t n = std::min(tamanhoCaractere(lista[i]), lista.size() - i);
    if (lista.substr(i, n) == c) return true;
    i += n;
  }
  return false;
}

}  // namespace fiscal::texto
