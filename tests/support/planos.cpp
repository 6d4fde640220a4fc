#include "tests/support/planos.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>

#include "bench/records/modes.h"
#include "bench/records/planos_regras.h"
#include "platform/db/db_session.h"
#include "platform/paths.h"
#include "tests/support/test_database.h"

namespace planos {

namespace {

using platform::db::DbSession;
using platform::db::fromQ;

// The scale of the plans database's fill: a one-letter prefix of the catalogue and a year of notes
// show the plans they have at a shop (about 2,000 products, 31,000 notes, 20,000 NFC-e).
constexpr const char* kEscala = "0.1";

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

namespace {
std::vector<std::string> capturarNoLog(const std::function<void()>& codigo, bool todos) {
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
    if (!conexoes.count(id)) continue;
    if (todos)
      out.push_back(comando + ": " + argumento);
    else if (comando == "Query" || comando == "Execute")
      out.push_back(argumento);
  }
  return out;
}
}  // namespace

std::vector<std::string> capturar(const std::function<void()>& codigo) { return capturarNoLog(codigo, false); }
std::vector<std::string> capturarComandos(const std::function<void()>& codigo) { return capturarNoLog(codigo, true); }

std::vector<std::string> varreduras(const std::string& sql) {
  const regras::Avaliacao a = regras::avaliar(sessao().database(), sql);
  if (!a.erro.empty()) throw std::runtime_error("plan failed: " + a.erro + "\n  statement: " + sql);
  std::vector<std::string> achadas;
  for (const regras::Leitura& l : a.leituras) achadas.push_back(regras::descrever(l));
  return achadas;
}

::testing::AssertionResult semVarredura(const std::vector<std::string>& enviados) {
  std::string falhas;
  int verificados = 0;
  for (const std::string& sql : enviados) {
    if (!regras::verificavel(sql)) continue;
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
  if (!falhas.empty()) return ::testing::AssertionFailure() << "whole-table reads or pages read past their bound:" << falhas;
  return ::testing::AssertionSuccess() << verificados << " statements explained";
}

namespace {

long long idasEVoltas(const Contagem& c) {
  const auto com = [&](const char* nome) {
    auto it = c.porComando.find(nome);
    return it == c.porComando.end() ? 0LL : it->second;
  };
  // The server counts its own preparation again of a kept statement whose tables' definitions it
  // loaded anew (Com_stmt_reprepare, which happens when another session's work pushed them out of
  // its cache) among the preparations too: that one has no round trip of its own.
  return c.comandos + com("Com_stmt_prepare") - com("Com_stmt_reprepare") + com("Com_stmt_reset") +
         com("Com_admin_commands");
}

Contagem lerContagem(const QSqlDatabase& conexao) {
  QSqlQuery q(conexao);
  if (!q.exec(kLeituraDaContagem)) throw std::runtime_error("session status: " + fromQ(q.lastError().text()));
  Contagem c;
  while (q.next()) {
    const std::string nome = fromQ(q.value(0).toString());
    const long long valor = q.value(1).toLongLong();
    if (nome == "Questions")
      c.comandos = valor;
    else if (nome.rfind("Com_", 0) == 0)
      c.porComando[nome] = valor;
    else {
      c.linhasLidas += valor;
      c.porLeitura[nome] = valor;
    }
  }
  return c;
}

}  // namespace

// The rows read from the plans database's own tables, by every session, as the server counts them
// per table (its user statistics, switched on here). The rows it reads in its own system tables to
// load routines and triggers again are not among them: it does that whenever any session of the
// server creates a routine (another test's database being made), which a session's Handler_read_*
// counters cannot tell apart.
long long linhasDoBanco() {
  DbSession& s = sessao();
  static const bool ligado = [&] {
    QSqlQuery q(s.database());
    if (!q.exec("set global userstat = 1"))
      throw std::runtime_error("plans database: user statistics: " + fromQ(q.lastError().text()));
    return true;
  }();
  (void)ligado;
  QSqlQuery q = s.execBound(
      "select coalesce(sum(ROWS_READ), 0) from information_schema.TABLE_STATISTICS where TABLE_SCHEMA = ?",
      {QString::fromStdString(banco())});
  if (!q.next()) throw std::runtime_error("plans database: the server's table statistics gave no row");
  return q.value(0).toLongLong();
}

const char* const kLeituraDaContagem =
    "show session status where Variable_name = 'Questions' or Variable_name like 'Handler\\_read\\_%' or "
    "Variable_name like 'Com\\_%'";

Contagem contar(const QSqlDatabase& conexao, const std::function<void()>& codigo) {
  return contarEtapas(conexao, {codigo}).at(0);
}

std::vector<Contagem> contarEtapas(const QSqlDatabase& conexao, const std::vector<std::function<void()>>& etapas) {
  // Two readings in a row tell what a reading itself costs (its own statement, and the rows the
  // server reads to answer it).
  const Contagem a = lerContagem(conexao);
  const Contagem b = lerContagem(conexao);
  Contagem anterior = b;
  const auto menos = [](const std::map<std::string, long long>& depois, const std::map<std::string, long long>& antes,
                        const std::map<std::string, long long>& leitura, const std::map<std::string, long long>& antesDaLeitura,
                        bool soOsQueMudaram) {
    std::map<std::string, long long> r;
    for (const auto& [nome, valor] : depois) {
      const long long v = valor - antes.at(nome) - (leitura.at(nome) - antesDaLeitura.at(nome));
      if (v || !soOsQueMudaram) r[nome] = v;
    }
    return r;
  };
  std::vector<Contagem> contagens;
  for (const auto& codigo : etapas) {
    const long long antes = linhasDoBanco();
    codigo();
    const long long depois = linhasDoBanco();
    const Contagem c = lerContagem(conexao);
    Contagem r;
    r.comandos = c.comandos - anterior.comandos - (b.comandos - a.comandos);
    r.linhasLidas = c.linhasLidas - anterior.linhasLidas - (b.linhasLidas - a.linhasLidas);
    r.linhasDoBanco = depois - antes;
    r.porLeitura = menos(c.porLeitura, anterior.porLeitura, b.porLeitura, a.porLeitura, false);
    r.porComando = menos(c.porComando, anterior.porComando, b.porComando, a.porComando, true);
    r.idasEVoltas = idasEVoltas(r);
    contagens.push_back(std::move(r));
    anterior = c;
  }
  return contagens;
}

std::string descreverComandos(const Contagem& c) {
  std::string r = "Questions=" + std::to_string(c.comandos);
  for (const auto& [nome, valor] : c.porComando) r += " " + nome + "=" + std::to_string(valor);
  return r;
}

std::string descrever(const Contagem& c) {
  std::string r;
  for (const auto& [nome, valor] : c.porLeitura)
    if (valor) r += (r.empty() ? "" : " ") + nome + "=" + std::to_string(valor);
  return r;
}

::testing::AssertionResult semVarredura(const std::string& sql) {
  return semVarredura(std::vector<std::string>{sql});
}

}  // namespace planos
