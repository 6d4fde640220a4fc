#pragma once
// Little-endian numbers inside byte strings (printer commands, BMP headers).

#include <cstdint>
#include <string>
#include <string_view>

namespace fiscal::printing {

// Low byte first; values outside the width keep their low bits.
inline std::string le16(int64_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
inline std::string le32(int64_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
          static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}

// Reading needs the caller to have checked that the bytes exist.
inline uint16_t readLe16(std::string_view s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8));
}
inline uint32_t readLe32(std::string_view s, size_t at) {
  return static_cast<uint32_t>(readLe16(s, at)) | (static_cast<uint32_t>(readLe16(s, at + 2)) << 16);
}

}  // namespace fiscal::printing
