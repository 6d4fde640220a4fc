/*
 * Judges one SQL statement by the plan the server gives for it, returning the reads that break the
 * rules. avaliar works in two passes: the statement's own text yields its verb, the names and
 * aliases of the watched tables, its outer LIMIT and whether it is the exempt person search, then
 * the plan yields the accesses. SELECT and WITH go through the measured JSON plan, flattened by
 * acessos; UPDATE and DELETE go through the EXPLAIN rows. Both paths resolve the plan's table
 * names through the map built from the text. Apart from tables of constants, nothing is kept
 * between calls.
 */
#include "bench/records/planos_regras.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <set>

#include "platform/db/sql_script.h"

namespace planos::regras {

namespace {

std::string minusculas(std::string s) {
  // The cast to unsigned char matters: tolower is undefined for negative values, which accented
  // bytes can be where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Digits and the underscore count as part of a word, so a column such as limit_x is not taken for
// the keyword.
bool letra(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The statement with its string literals, quoted names and comments blanked out (same length), so
// keywords are looked for only where they are keywords.
std::string semLiterais(const std::string& sql) {
  std::string s = sql;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\'' || c == '"' || c == '`') {
      const size_t j = platform::db::endOfQuoted(s, i);
      // Clamps the end inside the text when the quote is never closed. The quote marks themselves
      // stay, only what lies between them is blanked.
      const size_t fim = std::min(j, s.size() - 1);
      for (size_t k = i + 1; k < fim; ++k) s[k] = ' ';
      i = fim + 1;
    } else if (s.compare(i, 2, "/*") == 0) {
      const size_t fim = s.find("*/", i + 2);
      const size_t ate = fim == std::string::npos ? s.size() : fim + 2;
      for (size_t k = i; k < ate; ++k) s[k] = ' ';
      i = ate;
    } else if (s.compare(i, 2, "--") == 0 || c == '#') {
      const size_t fim = s.find('\n', i);
      const size_t ate = fim == std::string::npos ? s.size() : fim;
      for (size_t k = i; k < ate; ++k) s[k] = ' ';
      i = ate;
    } else {
      ++i;
    }
  }
  return s;
}

// The first word of a statement, past blanks, parentheses and comments, in lower case.
std::string verbo(const std::string& sql) {
  // A statement written as "(SELECT ...) UNION ..." gives "select"; an empty text, or one holding
  // only comments, gives an empty string.
  const std::string s = semLiterais(sql);
  size_t i = 0;
  while (i < s.size() && (std::isspace(static_cast<unsigned char>(s[i])) || s[i] == '(')) ++i;
  size_t j = i;
  while (j < s.size() && letra(s[j])) ++j;
  return minusculas(s.substr(i, j - i));
}

// The names a watched table goes by in `sql` (its own and each alias given to it), each mapped to
// the table.
std::map<std::string, std::string> nomesVigiados(const std::string& sql) {
  // Words that may follow a table name without being its alias: in "from produto where" the
  // pattern captures "where", which must not be mapped to produto.
  static const std::set<std::string> palavras = {
      "where", "join",  "left",   "right", "inner", "outer",     "cross", "natural",  "straight_join", "on",
      "using", "set",   "group",  "order", "limit", "union",     "having", "for",     "lock",          "into",
      "values", "select", "use", "force", "ignore", "partition", "window", "procedure", "returning", "as", "and",
      "or", "straight", "from", "except", "intersect"};
  // Group 1 is the table, group 2 the word after it, with or without "as". The character before
  // the name may not be a letter, digit, underscore or dot, which leaves out a column written
  // x.produto.
  static const std::regex tabela(
      R"((?:^|[^A-Za-z0-9_.])`?(movimento_estoque|nfe_produto_nota|nfe_pagamento|nfe_dados|financeiro|movimento|cadastro|produto|nota)`?(?![A-Za-z0-9_])(?:\s+(?:as\s+)?`?([A-Za-z_][A-Za-z0-9_]*)`?)?)",
      std::regex::icase);
  std::map<std::string, std::string> nomes;
  for (auto it = std::sregex_iterator(sql.begin(), sql.end(), tabela); it != std::sregex_iterator(); ++it) {
    const std::string t = minusculas((*it)[1].str());
    // emplace keeps the first mapping, so an alias reused for a second table still points to the
    // first. Keys are in lower case, and so must be any name looked up.
    nomes.emplace(t, t);
    const std::string alias = minusculas((*it)[2].str());
    if (!alias.empty() && !palavras.count(alias)) nomes.emplace(alias, t);
  }
  return nomes;
}

// One access as the plan reports it; tabela is still the alias when the statement gave one.
struct Acesso {
  std::string tabela, tipo, chave;
  double lidas = 0;
};

// Every table access of an ANALYZE FORMAT=JSON plan, wherever it sits (nested loops, subqueries,
// union branches, materialised derived tables, sorts).
void acessos(const nlohmann::json& no, std::vector<Acesso>& saida) {
  if (no.is_object()) {
    const auto t = no.find("table");
    if (t != no.end() && t->is_object() && t->contains("table_name")) {
      const nlohmann::json& j = *t;
      Acesso a;
      a.tabela = minusculas(j.value("table_name", std::string()));
      a.tipo = j.value("access_type", std::string());
      a.chave = j.contains("key") && j["key"].is_string() ? j["key"].get<std::string>() : std::string("NULL");
      // r_rows is an average per loop, so the total is the product: 3 loops of 2.5 rows make 7.5,
      // rounded to 8. An access without these numbers counts as 0 rows read.
      const double loops = j.contains("r_loops") && j["r_loops"].is_number() ? j["r_loops"].get<double>() : 0;
      const double linhas = j.contains("r_rows") && j["r_rows"].is_number() ? j["r_rows"].get<double>() : 0;
      a.lidas = std::round(loops * linhas);
      saida.push_back(std::move(a));
    }
    // Descends into the "table" object just recorded as well, since a materialised subquery's own
    // tables sit inside it.
    for (const auto& [_, v] : no.items()) acessos(v, saida);
  } else if (no.is_array()) {
    for (const auto& v : no) acessos(v, saida);
  }
}

// "index" is a walk over the entire index, not a look-up through it.
bool inteira(const std::string& tipo) { return tipo == "ALL" || tipo == "index"; }

std::string texto(const QVariant& v) { return v.isNull() ? std::string("NULL") : v.toString().toStdString(); }

}  // namespace

const std::vector<std::string>& tabelasVigiadas() {
  // avaliar takes its tables from the pattern in nomesVigiados, not from this list; a table added
  // or removed must change in both.
  static const std::vector<std::string> t = {"produto",       "nota",       "movimento",         "nfe_dados",
                                             "nfe_produto_nota", "nfe_pagamento", "financeiro", "movimento_estoque",
                                             "cadastro"};
  return t;
}

bool verificavel(const std::string& sql) {
  const std::string v = verbo(sql);
  return v == "select" || v == "update" || v == "delete" || v == "with";
}

std::optional<long long> limiteDeLeitura(const std::string& sql) {
  // Blanking first keeps a parenthesis or the word limit inside a literal from upsetting the
  // nesting count.
  const std::string s = minusculas(semLiterais(sql));
  // The last LIMIT at the statement's outer level (outside every parenthesis).
  size_t ultimo = std::string::npos;
  int nivel = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '(') ++nivel;
    else if (s[i] == ')') --nivel;
    else if (nivel == 0 && s.compare(i, 5, "limit") == 0 && (i == 0 || !letra(s[i - 1])) &&
             (i + 5 >= s.size() || !letra(s[i + 5])))
      ultimo = i;
  }
  if (ultimo == std::string::npos) return std::nullopt;
  static const std::regex forma(R"(^limit\s+(\d+)(?:\s*,\s*(\d+)|\s+offset\s+(\d+))?)");
  std::smatch m;
  const std::string resto = s.substr(ultimo);
  // A LIMIT not followed by a plain number, such as a placeholder, gives no bound.
  if (!std::regex_search(resto, m, forma)) return std::nullopt;
  // Both spellings add the rows skipped to the rows returned: "limit 40, 20" and "limit 20 offset
  // 40" give 60, so a bound of 1600.
  long long soma = std::stoll(m[1].str());
  if (m[2].matched) soma += std::stoll(m[2].str());
  if (m[3].matched) soma += std::stoll(m[3].str());
  return 10 * soma + 1000;
}

bool buscaParecida(const std::string& sql) {
  if (!nomesVigiados(sql).count("cadastro")) return false;
  // LIKE '%…' (the pattern perhaps upper-cased, lower-cased or concatenated), or the position of the
  // text inside the column.
  static const std::regex contem(
      R"(like\s+(?:(?:upper|lower|concat)\s*\(\s*)*'%|\b(?:locate|instr|position)\s*\()", std::regex::icase);
  // Searches the raw statement, because semLiterais would blank the very % that marks the pattern.
  return std::regex_search(sql, contem);
}

std::string descrever(const Leitura& l) {
  char lidas[32];
  std::snprintf(lidas, sizeof lidas, "%.0f", l.lidas);
  return "table=" + l.tabela + " type=" + l.tipo + " key=" + l.chave + " lidas=" + lidas + " motivo=" + l.motivo;
}

Avaliacao avaliar(const QSqlDatabase& db, const std::string& sql) {
  Avaliacao a;
  if (!verificavel(sql)) return a;
  a.verificado = true;
  const std::map<std::string, std::string> nomes = nomesVigiados(sql);
  const bool parecida = buscaParecida(sql);
  // Turns a plan's name into the watched table behind it. Empty means the access is not judged: an
  // unwatched or derived table, or cadastro in the exempt search.
  const auto vigiada = [&](const std::string& nome) -> std::string {
    const auto it = nomes.find(nome);
    if (it == nomes.end()) return {};
    if (parecida && it->second == "cadastro") return {};
    return it->second;
  };

  const std::string v = verbo(sql);
  QSqlQuery q(db);
  if (v == "update" || v == "delete") {
    // Here any full index scan counts as a whole read, even under a LIMIT, as there are no
    // measured rows to compare.
    if (!q.exec(QString::fromStdString("EXPLAIN " + sql))) {
      a.erro = q.lastError().text().toStdString();
      return a;
    }
    const QSqlRecord r = q.record();
    while (q.next()) {
      const std::string tabela = vigiada(minusculas(texto(q.value(r.indexOf("table")))));
      const std::string tipo = texto(q.value(r.indexOf("type")));
      if (tabela.empty() || !inteira(tipo)) continue;
      a.leituras.push_back(
          {tabela, tipo, texto(q.value(r.indexOf("key"))), q.value(r.indexOf("rows")).toDouble(), "varredura"});
    }
    return a;
  }

  // This executes the statement, so it costs as much as the query itself.
  if (!q.exec(QString::fromStdString("ANALYZE FORMAT=JSON " + sql))) {
    a.erro = q.lastError().text().toStdString();
    return a;
  }
  if (!q.next()) {
    a.erro = "ANALYZE não devolveu o plano";
    return a;
  }
  nlohmann::json plano;
  try {
    plano = nlohmann::json::parse(q.value(0).toString().toStdString());
  } catch (const std::exception& e) {
    a.erro = std::string("plano ilegível: ") + e.what();
    return a;
  }
  std::vector<Acesso> lidos;
  acessos(plano, lidos);

  const std::optional<long long> limite = limiteDeLeitura(sql);
  // Per watched table: its reads added up, and the access that read the most (named in the line).
  struct PorTabela {
    double lidas = 0;
    Acesso maior;
  };
  std::map<std::string, PorTabela> porTabela;
  std::vector<std::string> ordem;
  for (const Acesso& l : lidos) {
    const std::string tabela = vigiada(l.tabela);
    if (tabela.empty()) continue;
    // A full scan of an index cut by the page, in the index's order, reads the page, not the table.
    const bool paginaPeloIndice = l.tipo == "index" && limite && l.lidas <= *limite;
    if (l.tipo == "ALL" || (l.tipo == "index" && !paginaPeloIndice))
      a.leituras.push_back({tabela, l.tipo, l.chave, l.lidas, "varredura"});
    // Accesses are grouped by real table, so a self-join adds up: 700 rows through one alias and
    // 600 through another make 1300, past a bound of 1200 that each alone would meet. The line
    // then names the access of 700 but shows 1300.
    auto [it, novo] = porTabela.try_emplace(tabela);
    // The map sorts by name; ordem keeps the order in which the plan met the tables.
    if (novo) ordem.push_back(tabela);
    it->second.lidas += l.lidas;
    if (novo || l.lidas > it->second.maior.lidas) it->second.maior = l;
  }
  if (limite) {
    for (const std::string& tabela : ordem) {
      const PorTabela& p = porTabela[tabela];
      if (p.lidas <= *limite) continue;
      // A table already reported as read whole is not reported again for passing the bound.
      bool jaVarredura = false;
      for (const Leitura& l : a.leituras) jaVarredura = jaVarredura || l.tabela == tabela;
      if (jaVarredura) continue;
      a.leituras.push_back({tabela, p.maior.tipo, p.maior.chave, p.lidas, "acima_de_" + std::to_string(*limite)});
    }
  }
  return a;
}

}  // namespace planos::regras
