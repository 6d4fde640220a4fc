/*
 * Converts between bytes and Base64 text, three bytes to four characters. Decoding first passes
 * the whole text through ehBase64, so its loop can take every character before the padding as
 * valid.
 */
#include "fiscal/printing/posprinter/base64.h"

namespace fiscal::printing {

namespace {
constexpr std::string_view kAlfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valor(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

bool ehBase64(std::string_view t) {
  if (t.empty() || t.size() % 4 != 0) return false;
  size_t fim = t.size();
  // Strips at most two "="; a third stays in the checked range and fails, so "A===" is refused.
  for (int i = 0; i < 2 && fim > 0 && t[fim - 1] == '='; ++i) --fim;
  for (size_t i = 0; i < fim; ++i)
    if (valor(t[i]) < 0) return false;
  return true;
}

std::optional<std::string> decodificarBase64(std::string_view t) {
  if (!ehBase64(t)) return std::nullopt;
  std::string out;
  out.reserve(t.size() / 4 * 3);
  unsigned acumulado = 0;
  int bits = 0;
  for (char c : t) {
    if (c == '=') break;
    // "TWE=" gives 19, then 19 * 64 + 22 = 1238, whose top 8 of 12 bits are 77, "M"; the next
    // character yields "a". The 2 bits left over are dropped. Old bits running off the top do no
    // harm.
    acumulado = (acumulado << 6) | static_cast<unsigned>(valor(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acumulado >> bits) & 0xFF);
    }
  }
  return out;
}

std::string codificarBase64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlfabeto[(n >> 18) & 63];
    out += kAlfabeto[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlfabeto[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlfabeto[n & 63] : '=';
  }
  return out;
}

}  // namespace fiscal::printing
