/*
 * Compresses text to gzip and inflates it again in memory, and computes SHA-256 digests of texts
 * and files. Compression borrows a per-thread zlib stream and finishes in one call, because the
 * output buffer is sized for the worst case beforehand. Inflation cannot know its size in advance,
 * so it grows the output block by block and checks the limit as it goes. Both digest functions
 * share one hex formatter, and failures in zlib, OpenSSL or file reading surface as exceptions.
 */
#include "platform/gzip_sha.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace platform {

namespace {

// zlib's window bits for a gzip wrapper (15 + 16).
constexpr int kJanelaGzip = 15 + 16;
constexpr size_t kBloco = 64 * 1024;

}  // namespace

namespace {

// The compressor's state, kept by each thread between documents: setting it up anew touches some
// hundred kilobytes of fresh tables and costs several times the compression of a note, resetting
// it a fraction. A reset stream writes the very bytes a new one would.
class Compressor {
 public:
  Compressor() = default;
  ~Compressor() { fechar(); }
  // A copy would share zlib's internal state, and both destructors would end it.
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;

  z_stream& para(int nivel) {
    // Only a stream already set up for this level is reused; another level, or a failed reset,
    // ends the old stream and builds a new one.
    if (nivel_ == nivel && deflateReset(&z_) == Z_OK) return z_;
    fechar();
    z_ = z_stream{};
    if (deflateInit2(&z_, nivel, Z_DEFLATED, kJanelaGzip, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::runtime_error("não foi possível iniciar a compressão");
    // Set only once deflateInit2 has succeeded, so after a failure fechar finds -1 and does not
    // end a stream that never began.
    nivel_ = nivel;
    return z_;
  }

 private:
  void fechar() {
    if (nivel_ >= 0) deflateEnd(&z_);
    nivel_ = -1;
  }

  z_stream z_{};
  int nivel_ = -1;  // the level the stream was made for; -1 when there is none
};

}  // namespace

std::string gzipComprimir(std::string_view dados, int nivel) {
  thread_local Compressor compressor;
  z_stream& z = compressor.para(nivel);
  std::string saida;
  // deflateBound needs the stream already initialised, since the bound depends on its settings.
  // With this much room a single deflate call with Z_FINISH can write everything, and any result
  // but Z_STREAM_END is an error.
  saida.resize(deflateBound(&z, static_cast<uLong>(dados.size())) + 32);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  const int r = deflate(&z, Z_FINISH);
  const size_t feitos = z.total_out;
  if (r != Z_STREAM_END) throw std::runtime_error("não foi possível comprimir o documento");
  saida.resize(feitos);
  return saida;
}

std::string gzipDescomprimir(std::string_view gzip, size_t limite) {
  // A gzip header takes at least 10 bytes and the trailer 8, so anything under 18 cannot be a
  // whole stream.
  if (gzip.size() < 18 || static_cast<unsigned char>(gzip[0]) != 0x1f || static_cast<unsigned char>(gzip[1]) != 0x8b)
    throw GzipInvalido("não é um fluxo gzip");
  z_stream z{};
  if (inflateInit2(&z, kJanelaGzip) != Z_OK) throw GzipInvalido("não foi possível iniciar a descompressão");
  // Releases the inflate state on every way out, including the throws below.
  std::unique_ptr<z_stream, int (*)(z_stream*)> fim(&z, inflateEnd);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
  z.avail_in = static_cast<uInt>(gzip.size());
  std::string saida;
  int r = Z_OK;
  while (r != Z_STREAM_END) {
    const size_t antes = saida.size();
    // One byte past the limit is room enough to tell a stream that grows past it.
    const size_t cabe = limite + 1 - antes;
    if (cabe == 0) throw GzipInvalido("maior que o limite de " + std::to_string(limite) + " bytes");
    // With a limit of 100000 the first round offers 65536 bytes and the second 34465, which makes
    // 100001 in all: filling the last byte proves the stream too long.
    const size_t bloco = cabe < kBloco ? cabe : kBloco;
    saida.resize(antes + bloco);
    // The resize may have moved the buffer, so the output pointer is set again each round.
    z.next_out = reinterpret_cast<Bytef*>(saida.data() + antes);
    z.avail_out = static_cast<uInt>(bloco);
    r = inflate(&z, Z_NO_FLUSH);
    // Drops the part of the block inflate did not fill, so the size is the count of real bytes and
    // the next round continues right after them.
    saida.resize(antes + (bloco - z.avail_out));
    if (r == Z_STREAM_END) break;
    // Cut input is first consumed with Z_OK; the next call can make no progress and reports
    // Z_BUF_ERROR with nothing left to read.
    if (r == Z_BUF_ERROR && z.avail_in == 0) throw GzipInvalido("fluxo gzip cortado");
    if (r != Z_OK) throw GzipInvalido(z.msg ? std::string("fluxo gzip danificado: ") + z.msg : "fluxo gzip danificado");
    if (saida.size() > limite) throw GzipInvalido("maior que o limite de " + std::to_string(limite) + " bytes");
  }
  // The break above skips the check inside the loop: with a limit of 10, an 11-byte text can end
  // in the very call that passes the limit.
  if (saida.size() > limite) throw GzipInvalido("maior que o limite de " + std::to_string(limite) + " bytes");
  if (z.avail_in != 0) throw GzipInvalido("bytes depois do fim do fluxo gzip");
  return saida;
}

namespace {

std::string hex(const unsigned char* md, unsigned int n) {
  static const char* const kHex = "0123456789abcdef";
  std::string s;
  s.reserve(2 * n);
  for (unsigned int i = 0; i < n; ++i) {
    // High half first, so the byte 0xa3 becomes "a3".
    s += kHex[md[i] >> 4];
    s += kHex[md[i] & 0xf];
  }
  return s;
}

}  // namespace

std::string sha256Hex(std::string_view dados) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(dados.data(), dados.size(), md, &n, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("não foi possível calcular o SHA-256");
  return hex(md, n);
}

std::string sha256HexDoArquivo(const std::string& caminho) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(caminho.c_str(), "rb"), &std::fclose);
  if (!f) throw std::runtime_error("não foi possível ler " + caminho);
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("não foi possível calcular o SHA-256");
  std::string bloco(1 << 20, '\0');
  size_t lidos;
  // Only the bytes just read are hashed, as the last block is usually shorter than the buffer.
  while ((lidos = std::fread(bloco.data(), 1, bloco.size(), f.get())) > 0) {
    if (EVP_DigestUpdate(ctx.get(), bloco.data(), lidos) != 1) throw std::runtime_error("não foi possível calcular o SHA-256");
  }
  // fread returns 0 at the end of the file and on an error alike; without this check a failed read
  // would yield the digest of a partial file.
  if (std::ferror(f.get())) throw std::runtime_error("não foi possível ler " + caminho);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(ctx.get(), md, &n) != 1) throw std::runtime_error("não foi possível calcular o SHA-256");
  return hex(md, n);
}

}  // namespace platform
