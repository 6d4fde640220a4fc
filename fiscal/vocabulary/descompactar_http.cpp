#include "fiscal/vocabulary/descompactar_http.h"

#include <zlib.h>

#include <cstdint>
#include <optional>

#include "fiscal/vocabulary/fyxo_http_exception.h"

namespace fiscal {

namespace {

[[noreturn]] void falha() { throw EFyxoHTTPException("Resposta compactada inválida", 0); }

[[noreturn]] void grandeDemais(size_t limite) {
  throw EFyxoHTTPException("Resposta maior que o limite de " + std::to_string(limite) + " bytes", 0);
}

struct Inflador {
  z_stream z{};
  ~Inflador() { inflateEnd(&z); }
};

// Inflates `dados` with the zlib window setting `janela` (16+15 gzip, 15 zlib, -15 raw deflate);
// nothing when the stream is damaged or cut short. A stream that inflates past `limite` bytes
// raises EFyxoHTTPException: a few hundred kilobytes of zeros would otherwise grow to gigabytes.
std::optional<std::string> inflar(std::string_view dados, int janela, size_t limite) {
  Inflador f;
  z_stream& z = f.z;
  if (inflateInit2(&z, janela) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  std::string saida;
  char bloco[16384];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(bloco);
    z.avail_out = sizeof bloco;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) return std::nullopt;
    const size_t n = sizeof bloco - z.avail_out;
    if (n > limite - saida.size()) grandeDemais(limite);
    saida.append(bloco, n);
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) return std::nullopt;  // input ended before the stream
  }
  return saida;
}

std::string inflarOuFalhar(std::string_view dados, int janela, size_t limite) {
  auto saida = inflar(dados, janela, limite);
  if (!saida) falha();
  return std::move(*saida);
}

uint32_t le(std::string_view s, size_t pos, size_t bytes) {
  uint32_t v = 0;
  for (size_t i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(s[pos + i])) << (8 * i);
  return v;
}

// The data of the first entry of a ZIP archive, from its local header.
std::string primeiraEntradaZip(std::string_view zip, size_t limite) {
  if (zip.size() < 30) falha();
  const uint32_t metodo = le(zip, 8, 2);
  const uint32_t tamanho = le(zip, 18, 4);
  const size_t inicio = 30 + le(zip, 26, 2) + le(zip, 28, 2);
  if (inicio > zip.size()) falha();
  std::string_view dados = zip.substr(inicio);
  if (metodo == 0) {
    if (tamanho > dados.size()) falha();
    if (tamanho > limite) grandeDemais(limite);
    return std::string(dados.substr(0, tamanho));
  }
  if (metodo != 8) falha();
  return inflarOuFalhar(dados, -MAX_WBITS, limite);
}

bool ehGzip(std::string_view s) {
  return s.size() >= 2 && static_cast<unsigned char>(s[0]) == 0x1F && static_cast<unsigned char>(s[1]) == 0x8B;
}

bool ehZlib(std::string_view s) {
  if (s.size() < 2) return false;
  const auto cmf = static_cast<unsigned char>(s[0]);
  const auto flg = static_cast<unsigned char>(s[1]);
  return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0 && (flg & 0x20) == 0;
}

bool ehZip(std::string_view s) { return s.substr(0, 4) == std::string_view("PK\x03\x04", 4); }

}  // namespace

std::string UnZipHttpDoc(std::string_view corpo, size_t limite) {
  if (ehGzip(corpo)) return inflarOuFalhar(corpo, 16 + MAX_WBITS, limite);
  if (ehZip(corpo)) return primeiraEntradaZip(corpo, limite);
  if (ehZlib(corpo)) {
    // Two bytes are a weak signature: a text that happens to start like a zlib header is text.
    // One that inflates past the limit is no text of a service either: that error stands.
    if (auto saida = inflar(corpo, MAX_WBITS, limite)) return std::move(*saida);
  }
  return std::string(corpo);
}

}  // namespace fiscal
