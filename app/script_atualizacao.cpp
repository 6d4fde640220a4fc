// The update script of DmDb: <executable>script.sql applied once per database, whole or not at
// all, at the login of a user who may change every row.
#include <QSqlQuery>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/dm_db.h"
#include "app/erros_banco.h"
#include "platform/codepage.h"
#include "platform/db/sql_script.h"
#include "platform/gzip_sha.h"
#include "platform/paths.h"
#include "platform/station_id.h"
#include "platform/text.h"

using platform::db::DbError;
using platform::db::toQ;

std::string DmDb::msgScriptMudaEstrutura(const std::string& arquivo, const std::string& comando) {
  return "O script de atualização " + arquivo + " muda a estrutura do banco (" + comando +
         "): isso se faz no servidor, com scripts/dbserver.sh start. Nada foi aplicado.";
}

std::string DmDb::msgScriptNaoAplicado(const std::string& arquivo, const std::string& frase) {
  return "O script de atualização " + arquivo + " não foi aplicado: " + frase +
         ". Nada dele foi gravado; corrija o arquivo ou apague-o.";
}

std::string DmDb::msgScriptIlegivel(const std::string& arquivo, const std::string& motivo) {
  return "Não foi possível ler o script de atualização " + arquivo + ": " + motivo + ".";
}

namespace {
// The first words of a statement, upper case, past the comments the client drops (versioned code,
// "/*!40101 SET … */", is read as the code it holds).
std::vector<std::string> palavrasIniciais(const std::string& sql, size_t quantas) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < sql.size() && out.size() < quantas) {
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    if (std::isspace(c) || c == '(') {
      ++i;
    } else if (sql.compare(i, 3, "/*!") == 0) {
      i += 3;
      while (i < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i]))) ++i;
    } else if (sql.compare(i, 2, "/*") == 0) {
      const size_t fim = sql.find("*/", i + 2);
      i = fim == std::string::npos ? sql.size() : fim + 2;
    } else {
      size_t fim = i;
      while (fim < sql.size() &&
             (std::isalnum(static_cast<unsigned char>(sql[fim])) || sql[fim] == '_' || sql[fim] == '@'))
        ++fim;
      if (fim == i) break;
      out.push_back(platform::upper(sql.substr(i, fim - i)));
      i = fim;
    }
  }
  return out;
}

// Why a file could not be read, in the operator's words.
std::string motivoDoErro(int erro) {
  switch (erro) {
    case EACCES:
    case EPERM: return "sem permissão de leitura";
    case EISDIR: return "é uma pasta, não um arquivo";
    case ENOENT: return "o arquivo não existe (atalho para um arquivo que sumiu)";
    case ELOOP: return "atalho que aponta para si mesmo";
    case EIO: return "erro de leitura do disco";
    default: return std::strerror(erro);
  }
}

// A script far past any real data correction is refused before it is read whole.
constexpr std::uintmax_t kMaiorScript = 64ull * 1024 * 1024;

// The record of the same script is there (the other station's row, committed while this one waited).
struct ScriptJaRegistrado {};
}  // namespace

std::string DmDb::comandoQueConfirmaSozinho(const std::string& statement) {
  const std::vector<std::string> p = palavrasIniciais(statement, 3);
  if (p.empty()) return {};
  const std::string& a = p[0];
  const std::string b = p.size() > 1 ? p[1] : std::string();
  // The server ends the open transaction before these (and commits them at once): inside the
  // script's transaction they would land its earlier statements without the record, and stay after
  // a failure further on. USE would leave the program's connection on another database.
  static const char* const comSegunda[] = {"CREATE", "ALTER", "DROP", "RENAME", "TRUNCATE", "LOCK", "UNLOCK"};
  for (const char* k : comSegunda)
    if (a == k) {
      // "CREATE OR REPLACE", "CREATE TEMPORARY TABLE", "DROP INDEX": with the object's kind.
      std::string segunda = b;
      if ((b == "OR" || b == "TEMPORARY" || b == "UNIQUE" || b == "DEFINER") && p.size() > 2) segunda = b + " " + p[2];
      return segunda.empty() ? a : a + " " + segunda;
    }
  static const char* const sozinhos[] = {"GRANT",    "REVOKE",    "FLUSH",  "ANALYZE",  "OPTIMIZE", "REPAIR",
                                         "INSTALL",  "UNINSTALL", "COMMIT", "ROLLBACK", "BEGIN",    "XA",
                                         "RESET",    "PURGE",     "CHANGE", "CACHE",    "SHUTDOWN", "USE"};
  for (const char* k : sozinhos)
    if (a == k) return a;
  if (a == "START" && b == "TRANSACTION") return "START TRANSACTION";
  if (a == "LOAD" && b == "INDEX") return "LOAD INDEX";
  if (a == "SET" && (b == "AUTOCOMMIT" || b == "@@AUTOCOMMIT" || b == "PASSWORD" || b == "ROLE" || b == "DEFAULT"))
    return "SET " + b;
  return {};
}

bool DmDb::conectadoComoAdministrador() {
  try {
    const QVariant v = session().scalar(
        "SELECT COUNT(*) FROM information_schema.USER_PRIVILEGES WHERE GRANTEE = CONCAT('''', "
        "SUBSTRING_INDEX(CURRENT_USER(), '@', 1), '''@''', SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''') "
        "AND PRIVILEGE_TYPE = 'CREATE USER'");
    return v.isValid() && v.toInt() > 0;
  } catch (const std::exception&) {
    return false;
  }
}

DmDb::ResultadoScript DmDb::AtualizaBancoDados(const std::string& usuario, const std::string& nivel) {
  namespace fs = std::filesystem;
  ResultadoScript r;
  const fs::path script = platform::paths::executableSibling("script.sql");
  const std::string nome = script.string();
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(script, ec);
  if (ec || st.type() == fs::file_type::not_found) return r;
  // Only who may change every row: the script is a data correction for the whole shop.
  if (platform::trim(nivel) != "1" && !conectadoComoAdministrador()) {
    r.situacao = SituacaoScript::Adiado;
    return r;
  }
  r.situacao = SituacaoScript::Ilegivel;
  if (fs::is_directory(script, ec)) {
    r.mensagem = msgScriptIlegivel(nome, motivoDoErro(EISDIR));
    return r;
  }
  std::string bytes;
  {
    errno = 0;
    std::ifstream in(script, std::ios::binary);
    if (!in) {
      r.mensagem = msgScriptIlegivel(nome, motivoDoErro(errno ? errno : EACCES));
      return r;
    }
    const std::uintmax_t tamanho = fs::file_size(script, ec);
    if (!ec && tamanho > kMaiorScript) {
      r.mensagem = msgScriptIlegivel(nome, "o arquivo passa de 64 MB e não é um script de atualização");
      return r;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
      r.mensagem = msgScriptIlegivel(nome, motivoDoErro(errno ? errno : EIO));
      return r;
    }
    bytes = ss.str();
  }
  const std::string sha = platform::sha256Hex(bytes);
  // Scripts saved by a Windows editor may be in Windows-1252; the connection speaks UTF-8.
  const std::string texto = platform::isValidUtf8(bytes) ? bytes : platform::cp1252ToUtf8(bytes);
  const platform::db::SplitScript partes = platform::db::splitSqlScriptWithLines(texto);
  r.situacao = SituacaoScript::Recusado;
  if (partes.unclosedQuoteLine > 0) {
    r.mensagem = msgScriptNaoAplicado(
        nome, "as aspas abertas na linha " + std::to_string(partes.unclosedQuoteLine) + " não se fecham");
    return r;
  }
  if (partes.unclosedCommentLine > 0) {
    r.mensagem = msgScriptNaoAplicado(
        nome, "o comentário aberto na linha " + std::to_string(partes.unclosedCommentLine) + " não se fecha");
    return r;
  }
  auto apagar = [&] {
    std::error_code e;
    fs::remove(script, e);
  };
  if (partes.statements.empty()) {
    r.situacao = SituacaoScript::Vazio;
    apagar();
    return r;
  }
  for (const auto& s : partes.statements) {
    const std::string comando = comandoQueConfirmaSozinho(s.text);
    if (!comando.empty()) {
      r.mensagem = msgScriptMudaEstrutura(nome, comando);
      return r;
    }
  }
  r.situacao = SituacaoScript::Falhou;
  int linhaDaFalha = 0;
  try {
    QSqlQuery q = session().execBound("select count(*) from script_atualizacao where SHA256 = ?", {toQ(sha)});
    if (q.next() && q.value(0).toInt() > 0) {
      r.situacao = SituacaoScript::JaAplicado;
      apagar();
      return r;
    }
    // Another station applying the same script holds its record's key until it commits: this
    // one's insert waits for it (longer than a sale waits for a row), then finds it.
    session().exec("set session innodb_lock_wait_timeout = 120");
    struct Restaura {
      DmDb& db;
      ~Restaura() {
        try {
          db.session().exec("set session innodb_lock_wait_timeout = " + std::to_string(kEsperaTravaSegundos));
        } catch (const std::exception&) {
          // A connection lost meanwhile comes back with the session's own settings.
        }
      }
    } restaura{*this};
    gravarEmTransacao([&] {
      linhaDaFalha = 0;
      try {
        session().execBound(
            "insert into script_atualizacao (ARQUIVO, SHA256, USUARIO, ESTACAO, APLICADO) values (?, ?, ?, ?, now())",
            {toQ(script.filename().string()), toQ(sha), toQ(usuario), toQ(platform::station::id())});
      } catch (const DbError& e) {
        if (erros_banco::ler(e.what()).tipo == erros_banco::Tipo::Duplicado) throw ScriptJaRegistrado{};
        throw;
      }
      for (const auto& s : partes.statements) {
        linhaDaFalha = s.line;
        session().exec(s.text);
      }
      linhaDaFalha = 0;
    });
  } catch (const ScriptJaRegistrado&) {
    r.situacao = SituacaoScript::JaAplicado;
    apagar();
    return r;
  } catch (const std::exception& e) {
    std::string frase = erros_banco::paraOperador(e.what());
    while (!frase.empty() && (frase.back() == '.' || frase.back() == ' ')) frase.pop_back();
    if (linhaDaFalha > 0) frase += " (comando da linha " + std::to_string(linhaDaFalha) + ")";
    r.mensagem = msgScriptNaoAplicado(nome, frase);
    return r;
  }
  r.situacao = SituacaoScript::Aplicado;
  apagar();
  return r;
}
