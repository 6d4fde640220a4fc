#include "tests/support/planos.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <regex>
#include <set>
#include <stdexcept>

#include "bench/records/modes.h"
#include "platform/db/db_session.h"
#include "platform/paths.h"
#include "tests/support/test_database.h"

namespace planos {

namespace {

using platform::db::DbSession;
using platform::db::fromQ;

// The scale of the plans database's fill: enough rows per table that the optimizer prefers an
// index where one serves, few enough to fill in seconds.
constexpr const char* kEscala = "0.02";

// The tables no hot statement may read whole.
const std::vector<std::string>& vigiadas() {
  static const std::vector<std::string> t = {"produto", "nota", "nfe_dados", "financeiro", "movimento_estoque"};
  return t;
}

std::string minusculas(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::unique_ptr<DbSession> abrir(const platform::db::ConnectionSettings& s, const std::string& nome) {
  auto sessao = std::make_unique<DbSession>(s, nome);
  std::string erro;
  if (!sessao->open(&erro)) throw std::runtime_error("plans database: " + erro);
  return sessao;
}

// A connection of the harness's own to the plans database, kept for the program's life: it reads
// the log and explains the statements, and is left out of every capture.
DbSession& sessao() {
  static std::unique_ptr<DbSession> s = abrir(configuracao(), "planos-harness");
  return *s;
}

std::string texto(const QVariant& v) { return v.isNull() ? std::string("NULL") : fromQ(v.toString()); }

// The first word of a statement, past blanks, parentheses and comments, in lower case.
std::string verbo(const std::string& sql) {
  size_t i = 0;
  while (i < sql.size()) {
    if (std::isspace(static_cast<unsigned char>(sql[i])) || sql[i] == '(') {
      ++i;
    } else if (sql.compare(i, 2, "/*") == 0) {
      const size_t fim = sql.find("*/", i + 2);
      i = fim == std::string::npos ? sql.size() : fim + 2;
    } else if (sql.compare(i, 2, "--") == 0 || sql[i] == '#') {
      const size_t fim = sql.find('\n', i);
      i = fim == std::string::npos ? sql.size() : fim + 1;
    } else {
      break;
    }
  }
  size_t j = i;
  while (j < sql.size() && (std::isalpha(static_cast<unsigned char>(sql[j])) || sql[j] == '_')) ++j;
  return minusculas(sql.substr(i, j - i));
}

// The names a watched table goes by in `sql`: its own and each alias given to it.
std::set<std::string> nomesVigiados(const std::string& sql) {
  static const std::set<std::string> palavras = {
      "where", "join",  "left",   "right", "inner", "outer",     "cross", "natural",  "straight_join", "on",
      "using", "set",   "group",  "order", "limit", "union",     "having", "for",     "lock",          "into",
      "values", "select", "use", "force", "ignore", "partition", "window", "procedure", "returning", "as", "and",
      "or"};
  std::set<std::string> nomes;
  static const std::regex tabela(
      R"((?:^|[^A-Za-z0-9_.])`?(produto|nota|nfe_dados|financeiro|movimento_estoque)`?(?:\s+(?:as\s+)?`?([A-Za-z_][A-Za-z0-9_]*)`?)?)",
      std::regex::icase);
  for (auto it = std::sregex_iterator(sql.begin(), sql.end(), tabela); it != std::sregex_iterator(); ++it) {
    nomes.insert(minusculas((*it)[1].str()));
    const std::string alias = minusculas((*it)[2].str());
    if (!alias.empty() && !palavras.count(alias)) nomes.insert(alias);
  }
  return nomes;
}

bool verificavel(const std::string& sql) {
  const std::string v = verbo(sql);
  return v == "select" || v == "update" || v == "delete" || v == "with";
}

}  // namespace

platform::db::ConnectionSettings configuracao() { return testsupport::TestDatabase::settingsFor(banco()); }

const std::string& banco() {
  static const std::string nome = [] {
    const std::string n = "vp_" + platform::paths::executableName();
    testsupport::TestDatabase::create(n);
    ::setenv("CORVANEX_DB_NAME", n.c_str(), 1);
    const int rc = modoFill({"--scale", kEscala});
    if (rc != 0) throw std::runtime_error("plans database: bench_records fill ended with " + std::to_string(rc));
    return n;
  }();
  return nome;
}

std::vector<std::string> capturar(const std::function<void()>& codigo) {
  static std::mutex uma;
  std::lock_guard<std::mutex> trava(uma);
  DbSession& s = sessao();
  const std::string proprio = texto(s.scalar("select connection_id()"));
  // The connections already open on the plans database (the fixture's database module).
  std::set<std::string> conexoes;
  {
    QSqlQuery q = s.execBound("select ID from information_schema.processlist where DB = ?",
                              {QString::fromStdString(banco())});
    while (q.next()) conexoes.insert(texto(q.value(0)));
  }
  conexoes.erase(proprio);
  s.exec("set global general_log = 0");
  s.exec("truncate table mysql.general_log");
  // The general log goes to its table as well as to its file: the destination is the server's one
  // setting for both logs, and the slow-statement log must keep writing its file (DIR/slow.log).
  s.exec("set global log_output = 'FILE,TABLE'");
  s.exec("set global general_log = 1");
  struct Desligar {
    DbSession& s;
    ~Desligar() {
      try {
        s.exec("set global general_log = 0");
      } catch (...) {
      }
    }
  } desligar{s};
  codigo();
  s.exec("set global general_log = 0");
  // Connections the code opened on the plans database join the capture from their connect.
  std::vector<std::string> out;
  QSqlQuery q = s.query("select thread_id, command_type, argument from mysql.general_log");
  const std::string emBanco = " on " + banco() + " ";
  while (q.next()) {
    const std::string id = texto(q.value(0)), comando = texto(q.value(1)), argumento = texto(q.value(2));
    if (id == proprio) continue;
    if ((comando == "Connect" && (argumento + " ").find(emBanco) != std::string::npos) ||
        (comando == "Init DB" && argumento == banco())) {
      conexoes.insert(id);
      continue;
    }
    if (comando == "Quit" || comando == "Init DB") {
      if (comando == "Init DB") conexoes.erase(id);
      continue;
    }
    if ((comando == "Query" || comando == "Execute") && conexoes.count(id)) out.push_back(argumento);
  }
  return out;
}

std::vector<std::string> varreduras(const std::string& sql) {
  DbSession& s = sessao();
  const std::set<std::string> nomes = nomesVigiados(sql);
  std::vector<std::string> achadas;
  QSqlQuery q(s.database());
  if (!q.exec(QString::fromStdString("EXPLAIN " + sql)))
    throw std::runtime_error("EXPLAIN failed: " + fromQ(q.lastError().text()) + "\n  statement: " + sql);
  const QSqlRecord r = q.record();
  const auto col = [&](const char* nome) { return r.indexOf(nome); };
  while (q.next()) {
    const std::string tabela = minusculas(texto(q.value(col("table"))));
    const std::string tipo = texto(q.value(col("type")));
    if (!nomes.count(tabela) || (tipo != "ALL" && tipo != "index")) continue;
    achadas.push_back("table=" + tabela + " type=" + tipo + " key=" + texto(q.value(col("key"))) +
                      " rows=" + texto(q.value(col("rows"))) + " Extra=" + texto(q.value(col("Extra"))));
  }
  return achadas;
}

::testing::AssertionResult semVarredura(const std::vector<std::string>& enviados) {
  std::string falhas;
  int verificados = 0;
  for (const std::string& sql : enviados) {
    if (!verificavel(sql)) continue;
    ++verificados;
    std::vector<std::string> achadas;
    try {
      achadas = varreduras(sql);
    } catch (const std::exception& e) {
      falhas += std::string("\n") + e.what() + "\n";
      continue;
    }
    if (achadas.empty()) continue;
    falhas += "\nstatement: " + sql + "\n";
    for (const auto& a : achadas) falhas += "  plan: " + a + "\n";
  }
  if (verificados == 0) {
    std::string lista;
    for (const auto& s : enviados) lista += "\n  " + s;
    return ::testing::AssertionFailure() << "no SELECT, UPDATE or DELETE was captured on " << banco()
                                         << "; statements seen:" << (lista.empty() ? " none" : lista);
  }
  if (!falhas.empty()) return ::testing::AssertionFailure() << "whole-table reads:" << falhas;
  return ::testing::AssertionSuccess() << verificados << " statements explained";
}

::testing::AssertionResult semVarredura(const std::string& sql) {
  return semVarredura(std::vector<std::string>{sql});
}

}  // namespace planos
