#include "platform/station_id.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

#include "platform/paths.h"

namespace fs = std::filesystem;

namespace platform::station {

namespace {

bool valido(const std::string& s) {
  if (s.size() != 32) return false;
  for (const char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string lido(const fs::path& arquivo) {
  std::ifstream f(arquivo);
  std::string linha;
  if (!f || !std::getline(f, linha)) return {};
  while (!linha.empty() && (linha.back() == '\r' || linha.back() == ' ')) linha.pop_back();
  return valido(linha) ? linha : std::string();
}

std::string hex(const unsigned char* bytes, size_t n) {
  static const char* digitos = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digitos[bytes[i] >> 4];
    s += digitos[bytes[i] & 0xf];
  }
  return s;
}

std::string sorteado() {
  std::random_device rd;
  unsigned char b[16];
  for (size_t i = 0; i < sizeof b; i += 4) {
    const uint32_t v = rd();
    for (size_t k = 0; k < 4; ++k) b[i + k] = static_cast<unsigned char>(v >> (8 * k));
  }
  return hex(b, sizeof b);
}

// FNV-1a over the machine's name and the folder's path, twice with different bases: the same text
// always gives the same identifier.
std::string derivado(const fs::path& root) {
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  std::error_code ec;
  const fs::path absoluto = fs::weakly_canonical(root, ec);
  const std::string texto = std::string(host) + "|" + (ec ? root : absoluto).string();
  unsigned char b[16];
  for (int metade = 0; metade < 2; ++metade) {
    uint64_t h = metade == 0 ? 1469598103934665603ull : 1099511628211ull * 7919u;
    for (const char c : texto) {
      h ^= static_cast<unsigned char>(c);
      h *= 1099511628211ull;
    }
    for (int k = 0; k < 8; ++k) b[metade * 8 + k] = static_cast<unsigned char>(h >> (8 * k));
  }
  return hex(b, sizeof b);
}

}  // namespace

std::string id(const fs::path& root) {
  const fs::path arquivo = root / kArquivo;
  if (std::string s = lido(arquivo); !s.empty()) return s;
  // Written whole under a name of its own, then linked to the final name, which fails when another
  // program got there first: that one's identifier is the station's.
  const std::string novo = sorteado();
  const fs::path temporario = root / (std::string(".") + kArquivo + "." + std::to_string(getpid()) + "." + novo);
  {
    std::ofstream f(temporario, std::ios::trunc);
    f << novo << "\n";
    f.flush();
    if (!f) {
      std::error_code ec;
      fs::remove(temporario, ec);
      return derivado(root);
    }
  }
  std::string resultado = novo;
  if (::link(temporario.c_str(), arquivo.c_str()) != 0) {
    if (errno == EEXIST) {
      resultado = lido(arquivo);
      // A file there that holds no identifier (cut short, edited) is replaced by this one.
      if (resultado.empty()) {
        std::error_code ec;
        fs::rename(temporario, arquivo, ec);
        resultado = ec ? derivado(root) : lido(arquivo);
        if (resultado.empty()) resultado = derivado(root);
      }
    } else {
      resultado = derivado(root);
    }
  }
  std::error_code ec;
  fs::remove(temporario, ec);
  return resultado;
}

std::string id() { return id(paths::root()); }

}  // namespace platform::station
