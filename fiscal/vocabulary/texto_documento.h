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

// The characters of a UTF-8 text, each as its one to four bytes.
inline std::vector<std::string_view> caracteres(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    n = std::min(n, s.size() - i);
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// True when the UTF-8 character `c` is one of the characters of `lista`.
inline bool contemCaractere(std::string_view lista, std::string_view c) {
  for (auto item : caracteres(lista))
    if (item == c) return true;
  return false;
}

}  // namespace fiscal::texto
