#pragma once
// The archive's byte handling: one gzip stream (RFC 1952) made and read back with a bound on what it
// may grow to, and the SHA-256 of a text as lowercase hex.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// Why a gzip stream could not be read: cut, damaged, longer than allowed, or followed by other bytes.
class GzipInvalido : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `dados` as one gzip stream at `nivel` (1 fastest … 9 smallest).
std::string gzipComprimir(std::string_view dados, int nivel = 6);

// The bytes of one gzip stream. Throws GzipInvalido when the stream is cut or damaged, when it
// inflates past `limite` bytes (stopping there: a small stream that would grow without end costs
// no more than `limite`), or when bytes follow its end.
std::string gzipDescomprimir(std::string_view gzip, size_t limite);

// The SHA-256 of `dados`, 64 lowercase hex digits.
std::string sha256Hex(std::string_view dados);
// The SHA-256 of the file at `caminho`, read in blocks; throws std::runtime_error when it cannot be read.
std::string sha256HexDoArquivo(const std::string& caminho);

}  // namespace platform
