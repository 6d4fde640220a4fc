// vondrel_hash_senhas: the step of migration 010 that no SQL can do, run by scripts/dbserver.sh
// (start and install) between the migration's statements and the record of its version.
//
// Reads the users whose password an older version kept in clear, one per line as the database's
// client prints them in batch mode:
//
//   USUARIO_ID <TAB> HEX(SENHA_USER)          (empty for a NULL or empty password)
//
// and writes, for each, the statement that stores the salted hash instead (platform/senha_hash.h).
// The script reads the rows and runs the statements over its own connection to the database, the
// same one that runs the migration, so this program needs no connection, account or TLS of its own.
// The statements carry only ids and hashes: no password is ever printed. Each one finds its row
// only while the row still holds no hash, so running the step again changes nothing.
//
// Exit 0 when every line was read; 1 (nothing printed) on a line of another form.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/senha_hash.h"

namespace {

bool digitos(const std::string& s) {
  if (s.empty() || s.size() > 10) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int valorHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool deHex(const std::string& hex, std::string& out) {
  if (hex.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int a = valorHex(hex[i]), b = valorHex(hex[i + 1]);
    if (a < 0 || b < 0) return false;
    out += static_cast<char>(a * 16 + b);
  }
  return true;
}

}  // namespace

int main(int argc, char**) {
  if (argc > 1) {
    std::fprintf(stderr,
                 "uso: vondrel_hash_senhas < linhas\n"
                 "  cada linha: USUARIO_ID, tabulação, HEX(SENHA_USER); escreve os UPDATE que guardam o hash.\n");
    return 2;
  }
  std::vector<std::string> comandos;
  std::string linha;
  long numero = 0;
  while (std::getline(std::cin, linha)) {
    ++numero;
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    if (linha.empty()) continue;
    const size_t tab = linha.find('\t');
    const std::string id = linha.substr(0, tab);
    std::string senha;
    // The line's text is never shown: it is the password.
    if (tab == std::string::npos || !digitos(id) || !deHex(linha.substr(tab + 1), senha)) {
      std::fprintf(stderr, "vondrel_hash_senhas: a linha %ld não é USUARIO_ID, tabulação e a senha em hexadecimal; nada foi alterado\n",
                   numero);
      return 1;
    }
    if (platform::senha::ehHash(senha)) continue;
    std::string hash;
    try {
      hash = platform::senha::gerarHash(senha);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "vondrel_hash_senhas: %s Nada foi alterado.\n", e.what());
      return 1;
    }
    // The hash holds only letters, digits, '+', '/' and '$': nothing to quote.
    comandos.push_back("UPDATE usuario SET SENHA_USER = '" + hash + "' WHERE USUARIO_ID = " + id +
                       " AND (SENHA_USER IS NULL OR SENHA_USER NOT LIKE BINARY '" + platform::senha::kPrefixo + "%');");
  }
  if (std::cin.bad()) {
    std::fprintf(stderr, "vondrel_hash_senhas: não foi possível ler a entrada; nada foi alterado\n");
    return 1;
  }
  for (const auto& c : comandos) std::cout << c << '\n';
  std::cout.flush();
  return std::cout ? 0 : 1;
}
