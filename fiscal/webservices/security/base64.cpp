/*
 * Converts bytes to Base64 and back, and to upper-case hexadecimal. Both Base64 directions share
 * one alphabet, the decoder through a reverse table computed from it at compile time.
 */
#include "fiscal/webservices/security/base64.h"

#include <array>

namespace fiscal::webservices {

namespace {

constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> tabelaReversa() {
  std::array<int8_t, 256> t{};
  // -1 marks bytes outside the alphabet; zero would not do, as it is the value of 'A'.
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlfabeto[i])] = static_cast<int8_t>(i);
  return t;
}

constexpr auto kReversa = tabelaReversa();

}  // namespace

std::string CodificarBase64(std::string_view bytes) {
  std::string r;
  r.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  auto b = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (b(i) << 16) | (b(i + 1) << 8) | b(i + 2);
    r += kAlfabeto[(v >> 18) & 63];
    r += kAlfabeto[(v >> 12) & 63];
    r += kAlfabeto[(v >> 6) & 63];
    r += kAlfabeto[v & 63];
  }
  // One or two bytes are left over and the missing ones count as zero bits: "M" gives "TQ==" and
  // "Ma" gives "TWE=".
  if (i < bytes.size()) {
    const bool dois = i + 1 < bytes.size();
    const unsigned v = (b(i) << 16) | (dois ? b(i + 1) << 8 : 0);
    r += kAlfabeto[(v >> 18) & 63];
    r += kAlfabeto[(v >> 12) & 63];
    r += dois ? kAlfabeto[(v >> 6) & 63] : '=';
    r += '=';
  }
  return r;
}

std::optional<std::string> DecodificarBase64(std::string_view texto) {
  std::string r;
  r.reserve(texto.size() / 4 * 3);
  unsigned acumulado = 0;
  int bits = 0;
  int padding = 0;
  size_t simbolos = 0;
  for (char c : texto) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    ++simbolos;
    if (c == '=') {
      ++padding;
      continue;
    }
    if (padding > 0) return std::nullopt;  // data after the padding
    const int v = kReversa[static_cast<unsigned char>(c)];
    if (v < 0) return std::nullopt;
    // Old bits may fall off the top without harm, as only the lowest unread ones are used.
    acumulado = (acumulado << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      r += static_cast<char>((acumulado >> bits) & 0xFF);
    }
  }
  // Padding counts as symbols, so "TQ" without it is refused, and so is "A===". Empty text passes
  // and decodes to an empty string.
  if (simbolos % 4 != 0 || padding > 2) return std::nullopt;
  return r;
}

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
