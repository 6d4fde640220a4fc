/*
 * Turns a program login into its server account name, builds the role names and hashes passwords
 * in the server's form. contaDoLogin folds the whole login first, then escapes it character by
 * character, and gives back either a name or the reason for refusing.
 */
#include "platform/db/conta_usuario.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QString>

namespace platform::db {

namespace {
bool caractereDeControle(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool guardaSeComoE(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; }
}  // namespace

ContaDoLogin contaDoLogin(const std::string& banco, const std::string& login) {
  std::string semBrancos = login;
  while (!semBrancos.empty() && semBrancos.back() == ' ') semBrancos.pop_back();
  if (semBrancos.empty()) return {{}, RecusaDaConta::LoginVazio};
  const QString dobrado = QString::fromUtf8(semBrancos.data(), static_cast<qsizetype>(semBrancos.size())).toLower();
  std::string nome = banco + ".";
  static const char* const hex = "0123456789abcdef";
  for (const char32_t c : dobrado.toUcs4()) {
    // fromUtf8 puts U+FFFD in place of malformed bytes; refusing it keeps two different broken
    // logins from sharing one account.
    if (caractereDeControle(c) || c > 0xFFFF || c == 0xFFFD) return {{}, RecusaDaConta::CaractereInvalido};
    if (guardaSeComoE(c)) {
      nome += static_cast<char>(c);
      continue;
    }
    const QByteArray bytes = QString::fromUcs4(&c, 1).toUtf8();
    for (const char b : bytes) {
      // A signed char would make 0xC3 negative and index before the table; unsigned, it gives 'c'
      // and '3'.
      const auto u = static_cast<unsigned char>(b);
      nome += '~';
      nome += hex[u >> 4];
      nome += hex[u & 0xF];
    }
  }
  // Measured after escaping, database name included: one "ã" takes six characters.
  if (nome.size() > static_cast<size_t>(kTamanhoMaximoDaConta)) return {{}, RecusaDaConta::LongoDemais};
  return {nome, RecusaDaConta::Nenhuma};
}

std::string papelDoNivel(const std::string& banco, int nivel) { return banco + "#nivel" + std::to_string(nivel); }

std::string papelDeLeitura(const std::string& banco) { return banco + "#leitura"; }

std::string hashNativo(const std::string& senha) {
  const QByteArray uma = QCryptographicHash::hash(QByteArray(senha.data(), static_cast<qsizetype>(senha.size())),
                                                  QCryptographicHash::Sha1);
  // The second round hashes the first one's 20 raw bytes, not their hexadecimal text.
  const QByteArray duas = QCryptographicHash::hash(uma, QCryptographicHash::Sha1);
  return "*" + duas.toHex().toUpper().toStdString();
}

}  // namespace platform::db
