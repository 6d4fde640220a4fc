#include "platform/station_id.h"

#include <fcntl.h>
#include <sys/file.h>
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

std::string semFimDeLinha(std::string linha) {
  while (!linha.empty() && (linha.back() == '\r' || linha.back() == ' ' || linha.back() == '\n')) linha.pop_back();
  return linha;
}

std::string primeiraLinha(const fs::path& arquivo) {
  std::ifstream f(arquivo);
  std::string linha;
  if (!f || !std::getline(f, linha)) return {};
  return semFimDeLinha(linha);
}

// The folder as one line of the file: a backslash and line breaks escaped.
std::string escapado(const std::string& s) {
  std::string r;
  for (const char c : s) {
    if (c == '\\') r += "\\\\";
    else if (c == '\n') r += "\\n";
    else if (c == '\r') r += "\\r";
    else r += c;
  }
  return r;
}

std::string pastaAbsoluta(const fs::path& root) {
  std::error_code ec;
  fs::path p = fs::absolute(root, ec);
  if (ec) p = root;
  const fs::path canonico = fs::weakly_canonical(p, ec);
  return escapado((ec ? p.lexically_normal() : canonico).string());
}

// The machine and the folder a station's identifier was drawn for.
struct Dono {
  std::string maquina, pasta;  // the folder escaped as in the file
};

struct Registro {
  std::string id;  // empty when the file holds no identifier
  bool temMaquina = false, temPasta = false;
  Dono dono;
  std::string nome;  // the station's name, when one was given
  bool antigo() const { return !id.empty() && !temMaquina && !temPasta; }
  bool deste(const Dono& aqui) const {
    return !id.empty() && temMaquina && temPasta && dono.maquina == aqui.maquina && dono.pasta == aqui.pasta;
  }
};

Registro lido(const fs::path& arquivo) {
  Registro r;
  std::ifstream f(arquivo);
  std::string linha;
  if (!f || !std::getline(f, linha)) return r;
  linha = semFimDeLinha(linha);
  if (!valido(linha)) return r;
  r.id = linha;
  while (std::getline(f, linha)) {
    // A folder's name may end in blanks: only a line break's own character is dropped.
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    if (linha.rfind("maquina=", 0) == 0) {
      r.temMaquina = true;
      r.dono.maquina = linha.substr(8);
    } else if (linha.rfind("pasta=", 0) == 0) {
      r.temPasta = true;
      r.dono.pasta = linha.substr(6);
    } else if (linha.rfind("nome=", 0) == 0) {
      r.nome = linha.substr(5);
    }
  }
  return r;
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

// Writes the station's file whole under a name of its own, then puts it in place: a reader finds
// the old file or the new one, never a part. False when the folder cannot keep it.
bool gravado(const fs::path& root, const std::string& id, const Dono& dono, const std::string& nome = {}) {
  const fs::path arquivo = root / kArquivo;
  const fs::path temporario = root / (std::string(".") + kArquivo + "." + std::to_string(getpid()) + "." + sorteado());
  bool ok = false;
  {
    std::ofstream f(temporario, std::ios::trunc);
    f << id << "\nmaquina=" << dono.maquina << "\npasta=" << dono.pasta << "\n";
    if (!nome.empty()) f << "nome=" << nome << "\n";
    f.flush();
    ok = static_cast<bool>(f);
  }
  std::error_code ec;
  if (ok) fs::rename(temporario, arquivo, ec);
  if (!ok || ec) {
    fs::remove(temporario, ec);
    return false;
  }
  return true;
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

std::string id(const fs::path& root, const fs::path& idDaMaquina) {
  const fs::path arquivo = root / kArquivo;
  const Dono aqui{primeiraLinha(idDaMaquina), pastaAbsoluta(root)};
  // The common case, without a lock: the file is only ever replaced whole.
  if (const Registro r = lido(arquivo); r.deste(aqui)) return r.id;

  // Deciding and writing happen under a lock on the folder, so programs starting at once on it
  // end with the identifier the first one wrote.
  const int pasta = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (pasta < 0) return derivado(root);
  struct Fecha {
    int fd;
    ~Fecha() { ::close(fd); }
  } fecha{pasta};
  while (::flock(pasta, LOCK_EX) != 0 && errno == EINTR) {
  }
  const Registro r = lido(arquivo);
  if (r.deste(aqui)) return r.id;
  // A file of an older version holds the identifier alone: it was drawn here, so it stays, and the
  // marks the till left under it are still asked about.
  if (r.antigo()) {
    gravado(root, r.id, aqui, r.nome);
    return r.id;
  }
  // No file, one that holds no identifier, or one drawn for another folder or machine (a copied
  // root): this station's own identifier.
  const std::string novo = sorteado();
  if (!gravado(root, novo, aqui)) return derivado(root);
  return novo;
}

std::string id() { return id(paths::root(), kIdDaMaquina); }

std::string nome(const fs::path& root, const fs::path& idDaMaquina) {
  const Registro r = lido(root / kArquivo);
  return r.deste(Dono{primeiraLinha(idDaMaquina), pastaAbsoluta(root)}) ? r.nome : std::string();
}

std::string nome() { return nome(paths::root(), kIdDaMaquina); }

bool gravarNome(const fs::path& root, const std::string& nome, const fs::path& idDaMaquina) {
  std::string limpo;
  for (const char c : nome) limpo += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
  while (!limpo.empty() && limpo.back() == ' ') limpo.pop_back();
  while (!limpo.empty() && limpo.front() == ' ') limpo.erase(0, 1);
  if (limpo.empty()) return false;
  // The station's own identifier first (drawn when the folder has none for this machine).
  const std::string esta = id(root, idDaMaquina);
  const int pasta = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (pasta < 0) return false;
  struct Fecha {
    int fd;
    ~Fecha() { ::close(fd); }
  } fecha{pasta};
  while (::flock(pasta, LOCK_EX) != 0 && errno == EINTR) {
  }
  const Dono aqui{primeiraLinha(idDaMaquina), pastaAbsoluta(root)};
  const Registro r = lido(root / kArquivo);
  if (!r.deste(aqui) || r.id != esta) return false;
  return gravado(root, r.id, aqui, limpo);
}

bool gravarNome(const std::string& nome) { return gravarNome(paths::root(), nome, kIdDaMaquina); }

}  // namespace platform::station
