/*
 * Two inverse conversions: bytes print as spaced upper-case pairs, and such text parses back, with
 * quoted runs copied character by character.
 */
#include "bytes_hex.h"

#include <cstdio>
#include <stdexcept>

namespace printing_test {

std::string hex(std::string_view b) {
  std::string out;
  char buf[4];
  for (char c : b) {
    // Without the cast a signed char such as 0xA7 would widen to FFFFFFA7 and be cut to FFF.
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(c));
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

std::string bytes(std::string_view t) {
  std::string out;
  for (size_t i = 0; i < t.size();) {
    const char c = t[i];
    if (c == ' ') {
      ++i;
    } else if (c == '\'') {
      const size_t fim = t.find('\'', i + 1);
      if (fim == std::string_view::npos) throw std::invalid_argument("aspas sem fim");
      out += t.substr(i + 1, fim - i - 1);
      i = fim + 1;
    } else {
      out += static_cast<char>(std::stoi(std::string(t.substr(i, 2)), nullptr, 16));
      i += 2;
    }
  }
  return out;
}

}  // namespace printing_test
