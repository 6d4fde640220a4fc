#include "platform/senha_hash.h"

// The rounds run on SHA-256's own context (a plain structure), see pbkdf2() below.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstring>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace platform::senha {

namespace {

constexpr size_t kBytesSal = 16;
constexpr size_t kBytesHash = SHA256_DIGEST_LENGTH;
// A stored text that asks for more rounds than this would hold a login for minutes: refused.
constexpr long kRodadasMaximas = 10000000;

constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const std::vector<unsigned char>& bytes) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (unsigned char b : bytes) {
    acc = (acc << 8) | b;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kAlfabeto[(acc >> bits) & 0x3F];
    }
  }
  if (bits > 0) out += kAlfabeto[(acc << (6 - bits)) & 0x3F];
  return out;
}

// Base64 without padding; nothing on a character outside the alphabet or on leftover bits that are
// not zero (one stored text has one spelling).
std::optional<std::vector<unsigned char>> deBase64(std::string_view texto) {
  std::vector<unsigned char> out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : texto) {
    int v = -1;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<unsigned char>((acc >> bits) & 0xFF));
    }
  }
  if (bits >= 6 || (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

// PBKDF2-HMAC-SHA256 for one block of output (32 bytes, RFC 8018 section 5.2): the same bytes as
// OpenSSL's PKCS5_PBKDF2_HMAC (the tests compare the two). The HMAC key's inner and outer pads are
// hashed once and each round starts from a copy of those two SHA-256 states, so a round is two
// compressions and copies no more than two plain structures. OpenSSL 3.0's own loop duplicates a
// digest context on the heap twice a round, which costs about as much again in the program and
// many times over under the sanitizers of the test build.
std::vector<unsigned char> pbkdf2(const std::string& senha, const std::vector<unsigned char>& sal, int rodadas) {
  unsigned char chave[SHA256_CBLOCK] = {};
  if (senha.size() > sizeof chave)
    SHA256(reinterpret_cast<const unsigned char*>(senha.data()), senha.size(), chave);
  else
    std::memcpy(chave, senha.data(), senha.size());
  unsigned char ipad[SHA256_CBLOCK], opad[SHA256_CBLOCK];
  for (size_t i = 0; i < sizeof chave; ++i) {
    ipad[i] = chave[i] ^ 0x36;
    opad[i] = chave[i] ^ 0x5c;
  }
  OPENSSL_cleanse(chave, sizeof chave);
  SHA256_CTX interno, externo, c;
  bool ok = SHA256_Init(&interno) && SHA256_Update(&interno, ipad, sizeof ipad) && SHA256_Init(&externo) &&
            SHA256_Update(&externo, opad, sizeof opad);
  OPENSSL_cleanse(ipad, sizeof ipad);
  OPENSSL_cleanse(opad, sizeof opad);
  // U1 = HMAC(senha, sal || INT(1)); Uj = HMAC(senha, Uj-1); the result is U1 ^ U2 ^ ... ^ Urodadas.
  unsigned char u[SHA256_DIGEST_LENGTH];
  const unsigned char bloco[4] = {0, 0, 0, 1};
  c = interno;
  ok = ok && SHA256_Update(&c, sal.data(), sal.size()) && SHA256_Update(&c, bloco, sizeof bloco) && SHA256_Final(u, &c);
  c = externo;
  ok = ok && SHA256_Update(&c, u, sizeof u) && SHA256_Final(u, &c);
  std::vector<unsigned char> out(u, u + sizeof u);
  for (int r = 1; ok && r < rodadas; ++r) {
    c = interno;
    ok = SHA256_Update(&c, u, sizeof u) && SHA256_Final(u, &c);
    c = externo;
    ok = ok && SHA256_Update(&c, u, sizeof u) && SHA256_Final(u, &c);
    for (size_t i = 0; i < sizeof u; ++i) out[i] ^= u[i];
  }
  OPENSSL_cleanse(&interno, sizeof interno);
  OPENSSL_cleanse(&externo, sizeof externo);
  OPENSSL_cleanse(&c, sizeof c);
  OPENSSL_cleanse(u, sizeof u);
  if (!ok) throw std::runtime_error("Não foi possível calcular o hash da senha.");
  return out;
}

// A stored hash taken apart: its rounds, salt and digest.
struct HashGuardado {
  int rodadas = 0;
  std::vector<unsigned char> sal, hash;
};

std::optional<HashGuardado> ler(const std::string& guardado) {
  const std::string_view prefixo(kPrefixo);
  std::string_view t(guardado);
  if (t.substr(0, prefixo.size()) != prefixo) return std::nullopt;
  t.remove_prefix(prefixo.size());
  const size_t a = t.find('$');
  if (a == std::string_view::npos) return std::nullopt;
  const size_t b = t.find('$', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  const std::string_view rodadas = t.substr(0, a);
  if (rodadas.empty() || rodadas.size() > 9 || rodadas[0] == '0') return std::nullopt;
  long n = 0;
  for (char c : rodadas) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > kRodadasMaximas) return std::nullopt;
  auto sal = deBase64(t.substr(a + 1, b - a - 1));
  auto hash = deBase64(t.substr(b + 1));
  if (!sal || sal->size() < 8 || !hash || hash->size() != kBytesHash) return std::nullopt;
  return HashGuardado{static_cast<int>(n), std::move(*sal), std::move(*hash)};
}

}  // namespace

std::string gerarHash(const std::string& senha, int rodadas) {
  if (rodadas < 1 || rodadas > kRodadasMaximas) throw std::invalid_argument("Número de rodadas inválido.");
  std::vector<unsigned char> sal(kBytesSal);
  if (RAND_bytes(sal.data(), static_cast<int>(sal.size())) != 1)
    throw std::runtime_error("O sistema não forneceu bytes aleatórios para a senha.");
  const auto hash = pbkdf2(senha, sal, rodadas);
  return std::string(kPrefixo) + std::to_string(rodadas) + "$" + base64(sal) + "$" + base64(hash);
}

bool confere(const std::string& senha, const std::string& guardado) {
  const auto partes = ler(guardado);
  if (!partes) return false;
  const auto hash = pbkdf2(senha, partes->sal, partes->rodadas);
  return CRYPTO_memcmp(hash.data(), partes->hash.data(), kBytesHash) == 0;
}

bool ehHash(const std::string& guardado) { return ler(guardado).has_value(); }

}  // namespace platform::senha
