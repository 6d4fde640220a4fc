/*
 * Builds test databases from lists of SQL scripts and turns their structure and rows into plain
 * text, so that two databases, or one before and after its migrations, can be compared as strings.
 * A database is first created through a session that selects none, then filled script by script,
 * then read into snapshots. A snapshot row is its values joined by " | ", with NULL written as
 * "<null>", and the helpers that adjust a snapshot split and rejoin that same format. Those
 * adjustments account for changes the migrations are meant to make, so what the final comparison
 * still lists is a real difference.
 */
#include "tests/db/banco_de_teste.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "platform/db/sql_script.h"
#include "platform/senha_hash.h"
#include "tests/support/temp_dir.h"

namespace dbtest {

using platform::db::DbSession;
using platform::db::fromQ;

// The argument has to be a relative path: with an absolute one, the path operator would drop the
// source root.
fs::path fonte(const std::string& relativo) { return fs::path(VONDREL_SOURCE_ROOT) / relativo; }
fs::path migracoes() { return fonte("db/migrations"); }

// The order matters, since criar runs the files as listed: the schema comes before the seeds that
// fill it.
std::vector<fs::path> esquemaDeHoje() {
  return {fonte("db/schema.sql"), fonte("db/seed_cidades.sql"), fonte("db/seed_base.sql"), fonte("db/seed_exterior.sql")};
}

namespace {
// db/seed_base.sql with the administrator's password in its row, as the schemas of earlier
// versions kept it (today's row holds none).
fs::path seedComSenhaEmClaro() {
  // Built on the first call and kept for the whole process, so later calls reuse one file; if the
  // building throws, the next call tries again.
  static const fs::path arquivo = [] {
    std::string texto = testsupport::readFile(fonte("db/seed_base.sql"));
    const std::string semSenha = "'Administrador', 'admin', NULL,";
    const size_t inicio = texto.find(semSenha);
    // The search is for exact text, so a reworded seed row stops the test here instead of loading
    // a schema whose administrator has no password.
    if (inicio == std::string::npos) throw std::runtime_error("db/seed_base.sql: the administrator's row not found");
    texto.replace(inicio, semSenha.size(), "'Administrador', 'admin', 'admin',");
    const char* base = std::getenv("CORVANEX_TEST_TMP");
    const fs::path pasta = base && *base ? fs::path(base) : fs::temp_directory_path();
    fs::create_directories(pasta);
    // The process id in the name keeps test programs running at the same time from writing over
    // each other's file.
    const fs::path f = pasta / ("seed_base_senha_em_claro-" + std::to_string(::getpid()) + ".sql");
    testsupport::writeFile(f, texto);
    return f;
  }();
  return arquivo;
}
}  // namespace

// The commit only picks the schema fixture; the city seed is today's. The seed of places abroad is
// left out, because comoAsMigracoesDeixam adds those rows to the expected state.
std::vector<fs::path> esquemaAntigo(const std::string& commit) {
  return {fonte("tests/fixtures/db/schema-" + commit + ".sql"), fonte("db/seed_cidades.sql"), seedComSenhaEmClaro()};
}

fs::path linhasAntigas() { return fonte("tests/fixtures/db/linhas-antigas.sql"); }

platform::db::ConnectionSettings noServidor(const fs::path& socket, const std::string& banco) {
  platform::db::ConnectionSettings s;
  s.socket = socket.string();
  s.database = banco;
  return s;
}

// The atomic counter gives each session opened here its own name (dbtest-0, dbtest-1 and so on),
// even when threads open them together. A failed open throws, so callers use the pointer without
// checking it.
std::unique_ptr<DbSession> abrir(const platform::db::ConnectionSettings& s) {
  static std::atomic<int> n{0};
  auto sessao = std::make_unique<DbSession>(s, "dbtest-" + std::to_string(n++));
  std::string erro;
  if (!sessao->open(&erro)) throw std::runtime_error("cannot open " + s.database + ": " + erro);
  return sessao;
}

void apagar(const platform::db::ConnectionSettings& servidor, const std::string& banco) {
  // With no database selected, the connection does not depend on the one being dropped, which may
  // not exist.
  auto s = servidor;
  s.database.clear();
  abrir(s)->exec("DROP DATABASE IF EXISTS `" + banco + "`");
}

// Replaces any database of that name. Creation needs a session of its own, closed at the end of
// the block, because a session that selects the database can only open once it exists.
void criar(const platform::db::ConnectionSettings& servidor, const std::string& banco,
           const std::vector<fs::path>& arquivos) {
  {
    auto s = servidor;
    s.database.clear();
    auto admin = abrir(s);
    admin->exec("DROP DATABASE IF EXISTS `" + banco + "`");
    admin->exec("CREATE DATABASE `" + banco + "` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci");
  }
  auto s = servidor;
  s.database = banco;
  auto db = abrir(s);
  // One session runs all the scripts, so a session setting made by one script still holds in the
  // next.
  for (const auto& f : arquivos) platform::db::runSqlScript(*db, testsupport::readFile(f));
}

namespace {
// Appends to the list without clearing it, which lets forma gather several queries into one.
// Nothing is escaped: a value that itself holds " | " reads as two when split again.
void juntar(DbSession& s, const std::string& sql, std::vector<std::string>& out) {
  QSqlQuery q = s.query(sql);
  while (q.next()) {
    std::string linha;
    for (int i = 0; i < q.record().count(); ++i) {
      if (i) linha += " | ";
      linha += q.value(i).isNull() ? std::string("<null>") : fromQ(q.value(i).toString());
    }
    out.push_back(std::move(linha));
  }
}
}  // namespace

// Each line starts with a word for its kind, and the schema's name is not selected, so databases
// of different names can give equal lists.
std::vector<std::string> forma(DbSession& s) {
  std::vector<std::string> out;
  juntar(s,
         "SELECT 'table', table_name, table_type, engine, table_collation, create_options "
         "FROM information_schema.tables WHERE table_schema = DATABASE() ORDER BY table_name",
         out);
  // The ordinal position is part of the text, so the same column at another place in its table
  // counts as a difference.
  juntar(s,
         "SELECT 'column', table_name, ordinal_position, column_name, column_type, is_nullable, column_default, "
         "character_set_name, collation_name, extra, column_comment "
         "FROM information_schema.columns WHERE table_schema = DATABASE() ORDER BY table_name, ordinal_position",
         out);
  juntar(s,
         "SELECT 'index', table_name, index_name, seq_in_index, column_name, non_unique, sub_part, index_type "
         "FROM information_schema.statistics WHERE table_schema = DATABASE() "
         "ORDER BY table_name, index_name, seq_in_index",
         out);
  juntar(s,
         "SELECT 'routine', routine_name, routine_type, dtd_identifier, is_deterministic, sql_data_access, "
         "security_type, sql_mode, routine_definition "
         "FROM information_schema.routines WHERE routine_schema = DATABASE() ORDER BY routine_name",
         out);
  juntar(s,
         "SELECT 'parameter', specific_name, ordinal_position, parameter_mode, parameter_name, dtd_identifier "
         "FROM information_schema.parameters WHERE specific_schema = DATABASE() "
         "ORDER BY specific_name, ordinal_position",
         out);
  juntar(s,
         "SELECT 'trigger', trigger_name, event_manipulation, event_object_table, action_order, action_timing, "
         "action_orientation, sql_mode, action_statement "
         "FROM information_schema.triggers WHERE trigger_schema = DATABASE() ORDER BY trigger_name",
         out);
  return out;
}

// Views are left out. The column order kept here is also the order of the values in each row of
// linhas, and the adjusting functions find a value by its index in it.
Colunas colunasDe(DbSession& s) {
  Colunas out;
  QSqlQuery q = s.query(
      "SELECT c.table_name, c.column_name FROM information_schema.columns c "
      "JOIN information_schema.tables t ON t.table_schema = c.table_schema AND t.table_name = c.table_name "
      "WHERE c.table_schema = DATABASE() AND t.table_type = 'BASE TABLE' "
      "ORDER BY c.table_name, c.ordinal_position");
  while (q.next()) out[fromQ(q.value(0).toString())].push_back(fromQ(q.value(1).toString()));
  return out;
}

// Columns are named one by one rather than read with *, so a list taken from one database can read
// another that has gained columns since.
std::map<std::string, std::vector<std::string>> linhas(DbSession& s, const Colunas& colunas) {
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& [tabela, cols] : colunas) {
    std::string lista;
    for (const auto& c : cols) lista += (lista.empty() ? "`" : ", `") + c + "`";
    std::vector<std::string> rows;
    juntar(s, "SELECT " + lista + " FROM `" + tabela + "`", rows);
    // The query has no ORDER BY, so the server may return rows in any order; sorting makes two
    // snapshots comparable.
    std::sort(rows.begin(), rows.end());
    out[tabela] = std::move(rows);
  }
  return out;
}

namespace {
// Undoes the joining done by juntar, keeping empty values: "1 | <null> | " gives "1", "<null>" and
// "". Callers compare the count with the expected one to skip rows that split wrongly.
std::vector<std::string> valoresDe(const std::string& linha) {
  std::vector<std::string> valores;
  for (size_t de = 0;;) {
    const size_t ate = linha.find(" | ", de);
    valores.push_back(linha.substr(de, ate == std::string::npos ? std::string::npos : ate - de));
    if (ate == std::string::npos) break;
    de = ate + 3;
  }
  return valores;
}
}  // namespace

// Where the new stored password verifies against the old clear one, the old text is put back, so
// the row compares equal. A password that does not verify stays as it is and shows up as a
// difference.
std::map<std::string, std::vector<std::string>> senhasConferidas(std::map<std::string, std::vector<std::string>> depois,
                                                                 const std::map<std::string, std::vector<std::string>>& antes,
                                                                 const Colunas& colunas) {
  const auto cols = colunas.find("usuario");
  const auto de = antes.find("usuario");
  const auto para = depois.find("usuario");
  if (cols == colunas.end() || de == antes.end() || para == depois.end()) return depois;
  // When the column is missing, the index equals the number of columns, and the size check in the
  // loop skips each row.
  const size_t senha =
      static_cast<size_t>(std::find(cols->second.begin(), cols->second.end(), "SENHA_USER") - cols->second.begin());
  // The rows are sorted by their text, which starts with the id: both lists in one order.
  for (size_t i = 0; i < para->second.size() && i < de->second.size(); ++i) {
    auto novos = valoresDe(para->second[i]);
    const auto velhos = valoresDe(de->second[i]);
    if (senha >= novos.size() || novos.size() != velhos.size()) continue;
    // A NULL password is checked as an empty one, but the row gets its "<null>" text back.
    const std::string clara = velhos[senha] == "<null>" ? std::string() : velhos[senha];
    if (!platform::senha::confere(clara, novos[senha])) continue;
    novos[senha] = velhos[senha];
    std::string linha;
    for (size_t k = 0; k < novos.size(); ++k) linha += (k ? " | " : "") + novos[k];
    para->second[i] = linha;
  }
  return depois;
}

namespace {
// The rows of db/seed_exterior.sql as the tables read them ("9999001 | EXTERIOR | 9999999 | …" for
// cidades, "9999001 | EXTERIOR" for cidade), which migration 016 adds to an older database.
std::map<std::string, std::vector<std::string>> linhasDoExterior() {
  std::map<std::string, std::vector<std::string>> r;
  std::istringstream in(testsupport::readFile(fonte("db/seed_exterior.sql")));
  std::string linha, tabela;
  while (std::getline(in, linha)) {
    // 12 is the length of "INSERT INTO ", so the name runs from there to the next space; it holds
    // for the value lines that follow.
    if (linha.rfind("INSERT INTO ", 0) == 0) tabela = linha.substr(12, linha.find(' ', 12) - 12);
    const size_t a = linha.find('('), f = linha.rfind(')');
    // Only lines opening with two spaces and a parenthesis are rows; cutting at the last ")" drops
    // the comma or semicolon after it.
    if (linha.rfind("  (", 0) != 0 || f == std::string::npos) continue;
    std::string valores, campo;
    std::istringstream campos(linha.substr(a + 1, f - a - 1));
    // The split is at every comma, quoted or not, so the seed's values must contain none.
    while (std::getline(campos, campo, ',')) {
      campo.erase(0, campo.find_first_not_of(' '));
      if (campo.size() >= 2 && campo.front() == '\'' && campo.back() == '\'') campo = campo.substr(1, campo.size() - 2);
      valores += (valores.empty() ? "" : " | ") + campo;
    }
    r[tabela].push_back(valores);
  }
  return r;
}
}  // namespace

std::map<std::string, std::vector<std::string>> comoAsMigracoesDeixam(
    std::map<std::string, std::vector<std::string>> antes, const Colunas& colunas) {
  // The place abroad of each country (016), in a database that did not have it.
  for (const auto& [tabela, novas] : linhasDoExterior()) {
    auto t = antes.find(tabela);
    // The first seed row stands for the whole set: if the table already has it, nothing is added,
    // which avoids duplicates.
    if (t == antes.end() || novas.empty() || std::find(t->second.begin(), t->second.end(), novas.front()) != t->second.end())
      continue;
    t->second.insert(t->second.end(), novas.begin(), novas.end());
    std::sort(t->second.begin(), t->second.end());
  }
  // The users' passwords are the server's accounts' (021): the rows keep none.
  const auto u = colunas.find("usuario");
  // Inside this block the name linhas is the iterator and hides the function.
  if (const auto linhas = antes.find("usuario"); u != colunas.end() && linhas != antes.end()) {
    const size_t senha = static_cast<size_t>(std::find(u->second.begin(), u->second.end(), "SENHA_USER") - u->second.begin());
    for (std::string& linha : linhas->second) {
      std::vector<std::string> valores = valoresDe(linha);
      if (senha >= valores.size() || valores.size() != u->second.size()) continue;
      valores[senha] = "<null>";
      linha.clear();
      for (size_t i = 0; i < valores.size(); ++i) linha += (i ? " | " : "") + valores[i];
    }
    // Changing a value can change a row's place, and snapshots are kept sorted.
    std::sort(linhas->second.begin(), linhas->second.end());
  }
  const auto cols = colunas.find("nfe_produto_nota");
  const auto itens = antes.find("nfe_produto_nota");
  if (cols == colunas.end() || itens == antes.end()) return antes;
  // An absent column gives an index past the last value, which the checks below turn into no
  // change.
  const auto posicao = [&](const std::string& c) {
    return static_cast<size_t>(std::find(cols->second.begin(), cols->second.end(), c) - cols->second.begin());
  };
  for (std::string& linha : itens->second) {
    std::vector<std::string> valores = valoresDe(linha);
    if (valores.size() != cols->second.size()) continue;
    // Two rewrites are expected in the items: an ICMS_CST of exactly "20" becomes "2", and a NULL
    // ICMS_SN becomes empty text.
    if (const size_t cst = posicao("ICMS_CST"); cst < valores.size() && valores[cst] == "20") valores[cst] = "2";
    if (const size_t sn = posicao("ICMS_SN"); sn < valores.size() && valores[sn] == "<null>") valores[sn] = "";
    linha.clear();
    for (size_t i = 0; i < valores.size(); ++i) linha += (i ? " | " : "") + valores[i];
  }
  std::sort(itens->second.begin(), itens->second.end());
  return antes;
}

// Returns empty text when both lists hold the same lines, whatever their order. Repeats count: a
// line found twice in the first and once in the second is reported once.
std::string diferenca(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::string> sa = a, sb = b, so, sf;
  std::sort(sa.begin(), sa.end());
  std::sort(sb.begin(), sb.end());
  std::set_difference(sa.begin(), sa.end(), sb.begin(), sb.end(), std::back_inserter(so));
  std::set_difference(sb.begin(), sb.end(), sa.begin(), sa.end(), std::back_inserter(sf));
  std::string out;
  for (const auto& l : so) out += "  only in the first:  " + l + "\n";
  for (const auto& l : sf) out += "  only in the second: " + l + "\n";
  return out;
}

}  // namespace dbtest
