#include "app/admin/frm_consulta.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cctype>
#include <initializer_list>
#include <vector>

#include "app/dm_db.h"
#include "app/ui.h"
#include "platform/text.h"

namespace {

// The statement as the server reads it, for the checks: comments become a blank, the contents of
// quoted texts and names are dropped (their quotes stay), blanks collapse to one, letters are upper
// case. `executavel` is set when a comment would run as code on this server ("/*!" or "/*M!").
std::string normalizado(const std::string& t, bool& executavel, int& comandos) {
  std::string out;
  comandos = 0;
  auto blank = [&] {
    if (!out.empty() && out.back() != ' ') out += ' ';
  };
  for (size_t i = 0; i < t.size();) {
    const char c = t[i];
    if (c == '\'' || c == '"' || c == '`') {
      size_t j = i + 1;
      while (j < t.size()) {
        if (t[j] == '\\' && c != '`') {
          j += 2;
          continue;
        }
        if (t[j] == c) {
          if (j + 1 < t.size() && t[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      out += c;
      out += c;
      i = j + 1;
    } else if (c == '#' || (c == '-' && t.compare(i, 2, "--") == 0 &&
                            (i + 2 >= t.size() || std::isspace(static_cast<unsigned char>(t[i + 2])) ||
                             std::iscntrl(static_cast<unsigned char>(t[i + 2]))))) {
      while (i < t.size() && t[i] != '\n') ++i;
      blank();
    } else if (c == '/' && t.compare(i, 2, "/*") == 0) {
      if (t.compare(i, 3, "/*!") == 0 || t.compare(i, 4, "/*M!") == 0 || t.compare(i, 4, "/*m!") == 0) executavel = true;
      const size_t fim = t.find("*/", i + 2);
      i = fim == std::string::npos ? t.size() : fim + 2;
      blank();
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      blank();
      ++i;
    } else if (c == ';') {
      // A semicolon ends a statement; anything but blanks after it is a second one.
      ++comandos;
      out += " ; ";
      ++i;
    } else {
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      ++i;
    }
  }
  return out;
}

}  // namespace

bool FrmConsulta::somenteConsulta(const std::string& texto) {
  bool executavel = false;
  int pontos = 0;
  std::string n = normalizado(texto, executavel, pontos);
  if (executavel) return false;
  // One trailing semicolon is allowed; anything after it is a second statement.
  std::string s = platform::trim(n);
  if (!s.empty() && s.back() == ';') {
    s = platform::trim(s.substr(0, s.size() - 1));
    --pontos;
  }
  if (pontos != 0 || s.find(';') != std::string::npos) return false;
  if (s.compare(0, 6, "SELECT") != 0 || (s.size() > 6 && (std::isalnum(static_cast<unsigned char>(s[6])) || s[6] == '_')))
    return false;
  // The words of the statement, each other character a word of its own: quotes, comments and
  // blanks then cannot hide an INTO from the check (`into outfile'x'`, `into/**/dumpfile`, `into@v`).
  std::vector<std::string> palavras;
  for (size_t i = 0; i < s.size();) {
    const auto parteDeNome = [&](size_t k) {
      const unsigned char c = static_cast<unsigned char>(s[k]);
      return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80;
    };
    if (s[i] == ' ') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    if (parteDeNome(i))
      while (j < s.size() && parteDeNome(j)) ++j;
    palavras.push_back(s.substr(i, j - i));
    i = j;
  }
  for (size_t i = 0; i < palavras.size(); ++i) {
    const std::string& p = palavras[i];
    // INTO in a SELECT only ever names a file or a variable.
    if (p == "INTO" || p == "LOAD_FILE") return false;
    const auto seguida = [&](std::initializer_list<const char*> resto) {
      size_t k = i + 1;
      for (const char* r : resto)
        if (k >= palavras.size() || palavras[k++] != r) return false;
      return true;
    };
    if ((p == "FOR" && seguida({"UPDATE"})) || (p == "LOCK" && seguida({"IN", "SHARE", "MODE"}))) return false;
  }
  return true;
}

bool FrmConsulta::FormCreate() {
  const auto nivel = platform::parseInt(platform::trim(ctx.usuario.sPermiID));
  if (nivel && *nivel <= 1) return true;
  ui.error(kMsgAcesso);
  modalResult = ModalResult::Cancel;
  return false;
}

void FrmConsulta::Memo1Enter() {
  BusyCursor busy(ui);
  minhaqry.clear();
  if (!somenteConsulta(Memo1)) {
    changed();
    ui.error(kMsgSomenteSelect);
    return;
  }
  // The query runs as every statement of the program, traced first.
  ctx.dmDb.gravarTrace(Memo1, {});
  if (!conexao_ || !conexao_->isOpen()) {
    static int sessoes = 0;
    conexao_ = std::make_unique<platform::db::DbSession>(ctx.dmDb.session().settings().forQueries(),
                                                         "consulta-livre-" + std::to_string(++sessoes));
    std::string erro;
    if (!conexao_->open(&erro)) {
      conexao_.reset();
      changed();
      ui.error(kPrefixoErro + erro);
      return;
    }
  }
  QSqlDatabase conexao = conexao_->database();
  QSqlQuery inicio(conexao);
  auto falha = [&](const QSqlQuery& q) {
    QSqlError e = q.lastError();
    changed();
    // What the account may not touch: another database, the server's tables, its files, routines.
    static const QStringList kSemPrivilegio{"1044", "1142", "1143", "1227", "1370"};
    if (kSemPrivilegio.contains(e.nativeErrorCode())) {
      ui.error(kMsgSomenteSelect);
      return;
    }
    QString msg = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    ui.error(kPrefixoErro + msg.toStdString());
  };
  // Whatever the text manages to hide, the server refuses to write inside this transaction.
  if (!inicio.exec("START TRANSACTION READ ONLY")) {
    falha(inicio);
    return;
  }
  QSqlQuery q(conexao);
  const bool ok = q.exec(QString::fromStdString(Memo1));
  if (ok && q.isSelect()) {
    minhaqry.setQuery(std::move(q));
    // The rows are read before the transaction ends.
    while (minhaqry.canFetchMore()) minhaqry.fetchMore();
  }
  QSqlQuery fim(conexao);
  fim.exec("ROLLBACK");
  if (!ok) {
    minhaqry.clear();
    falha(q);
    return;
  }
  changed();
  if (minhaqry.rowCount() == 0) ui.message(kMsgSemRegistros);
}

void FrmConsulta::FormClose(ModalResult&) { minhaqry.clear(); }
