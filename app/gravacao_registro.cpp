/*
 * Writes rows through bound parameters after checking them against the table's own columns.
 * Inserts and updates first pass through prepararValores, which settles names, text lengths and
 * required columns, and only then is the SQL built from the settled names. DmDb's methods here
 * forward to the writer, and the writer calls back into DmDb for the session, the captions and the
 * error sentences. The captions are a stack shared through DmDb: they decide whether long text is
 * refused or cut, and they name the field in messages.
 */
#include "app/gravacao_registro.h"

#include <QSqlQuery>

#include <algorithm>
#include <cstddef>
#include <optional>

#include "app/dm_db.h"
#include "app/erros_banco.h"
#include "platform/text.h"

using platform::db::DbError;
using platform::db::fromQ;
using platform::db::toQ;

namespace {
const char* const kErroSql = erros_banco::kAberturaErroSql;
}  // namespace

// The cache is keyed by the lower-case table name and filled on first use, so a column added later
// is not seen by this writer. The returned reference stays good while other tables are read,
// because a std::map does not move its elements.
const std::map<std::string, GravacaoRegistro::ColumnInfo>& GravacaoRegistro::colunas(const std::string& tabela) {
  std::string chave = platform::lower(tabela);
  auto it = colunas_.find(chave);
  if (it != colunas_.end()) return it->second;
  QSqlQuery q = db_.session().execBound(
      "select column_name, character_maximum_length, is_nullable, column_default, extra "
      "from information_schema.columns where table_schema = ? and table_name = ?",
      {toQ(db_.databaseName()), toQ(chave)});
  std::map<std::string, ColumnInfo> info;
  while (q.next()) {
    ColumnInfo c;
    c.maxChars = q.value(1).isNull() ? 0 : q.value(1).toLongLong();
    // A missing default can arrive as a null value or as the text NULL; both count as having none.
    bool semDefault = q.value(3).isNull() || fromQ(q.value(3).toString()) == "NULL";
    c.required = q.value(2).toString() == "NO" && semDefault &&
                 !q.value(4).toString().contains("auto_increment");
    info[platform::lower(fromQ(q.value(0).toString()))] = c;
  }
  // Thrown before the cache is touched, so an unknown table is asked for again on the next call.
  if (info.empty()) throw DbError("Tabela '" + tabela + "' não encontrada.");
  return colunas_[chave] = std::move(info);
}

void GravacaoRegistro::nomearColunas(const std::string& tabela, Row& row) {
  const auto& cols = colunas(tabela);
  for (auto& [nome, valor] : row) {
    auto c = cols.find(platform::lower(nome));
    if (c == cols.end()) throw DbError("Campo '" + nome + "' não encontrado na tabela " + tabela + ".");
    // Taking the map's own key puts the name in lower case, which the exact look-ups in
    // prepararValores rely on.
    nome = c->first;
  }
}

// The order matters: names are settled first, then text is refused or cut, and the required
// columns are tested last, on the values as they will be sent.
void GravacaoRegistro::prepararValores(const std::string& tabela, Row& row, bool exigirTodos) {
  nomearColunas(tabela, row);
  const auto& cols = colunas(tabela);
  for (auto& [nome, valor] : row) {
    const ColumnInfo& c = cols.at(nome);
    const std::string caption = db_.legenda(tabela, nome);
    // A caption decides the outcome: with one, long text throws; without one, it falls through to
    // the cut below.
    if (c.maxChars > 0 && valor.typeId() == QMetaType::QString && !caption.empty() &&
        platform::utf8Length(valor.toString().toStdString()) > static_cast<size_t>(c.maxChars))
      throw DbError(caption + ": o texto passa de " + std::to_string(c.maxChars) + " caracteres");
    if (c.maxChars > 0 && valor.typeId() == QMetaType::QString) {
      // The server counts characters, and a character outside the basic plane is two UTF-16
      // units in a QString: walk characters, so text that fits stays whole and a cut never
      // splits a surrogate pair.
      QString t = valor.toString();
      // `fim` counts UTF-16 units while `caracteres` counts characters. With a limit of 3 and the
      // text a, emoji, b, c, it goes 1, 3, 4, so the cut keeps four units: a, the emoji and b.
      qsizetype fim = 0;
      for (long long caracteres = 0; fim < t.size() && caracteres < c.maxChars; ++caracteres)
        fim += t.at(fim).isHighSurrogate() && fim + 1 < t.size() && t.at(fim + 1).isLowSurrogate() ? 2 : 1;
      if (fim < t.size()) valor = t.left(fim);
    }
  }
  // Finds a row's entry by exact name, or gives a null pointer when the row does not name the
  // column.
  auto find = [&](const std::string& nome) {
    for (auto& kv : row)
      if (kv.first == nome) return &kv;
    return static_cast<std::pair<std::string, QVariant>*>(nullptr);
  };
  for (auto& [nome, info] : cols) {
    if (!info.required) continue;
    auto* v = find(nome);
    // An update leaves the columns it does not name as they are; a column it names must hold a value.
    if (!v && !exigirTodos) continue;
    // Null and empty text count as unfilled; a numeric zero or a text of spaces passes.
    if (!v || v->second.isNull() || (v->second.typeId() == QMetaType::QString && v->second.toString().isEmpty()))
    {
      const std::string caption = db_.legenda(tabela, nome);
      throw DbError(caption.empty() ? "O campo '" + nome + "' deve ser preenchido."
                                    : "O campo " + caption + " deve ser preenchido.");
    }
  }
}

// Takes the row by value because preparing it changes names and may shorten texts; the caller's
// copy stays as it was.
QVariant GravacaoRegistro::inserir(const std::string& tabela, Row row) {
  prepararValores(tabela, row, true);
  std::string nomes, marcas;
  std::vector<QVariant> valores;
  // Runs parallel to `valores`, one column name per bound value, so the failure trace receives
  // both in the same order.
  std::vector<std::string> colunasDosValores;
  for (auto& [nome, valor] : row) {
    nomes += (nomes.empty() ? "`" : ", `") + nome + "`";
    marcas += marcas.empty() ? "?" : ", ?";
    valores.push_back(valor);
    colunasDosValores.push_back(nome);
  }
  const std::string sql = "insert into `" + platform::lower(tabela) + "` (" + nomes + ") values (" + marcas + ")";
  try {
    return db_.session().execPrepared(sql, valores);
  } catch (const platform::db::ConexaoNaoRefeita&) {
    // Told whole, and its kind kept: a caller whose work reached the outside tells its own sentence.
    throw;
  } catch (const DbError& e) {
    db_.traceDaFalha(sql, valores, colunasDosValores, e.what());
    throw db_.erroDeGravacao(tabela, e.what(), kErroSql + std::string(e.what()));
  }
}

void GravacaoRegistro::inserirLinhas(const std::string& tabela, const std::vector<std::string>& colunas,
                                     const std::vector<std::vector<QVariant>>& linhas, size_t porComando) {
  if (linhas.empty() || colunas.empty()) return;
  // A step of zero would keep the statement loop below from advancing.
  if (porComando == 0) porComando = kLinhasPorComando;
  // Every row passes the single row's rules first: nothing is sent while one of them is refused.
  std::vector<QVariant> todos;
  todos.reserve(linhas.size() * colunas.size());
  std::vector<std::string> nomes;
  for (const auto& valores : linhas) {
    if (valores.size() != colunas.size())
      throw DbError("Linha de " + tabela + " com " + std::to_string(valores.size()) + " valores para " +
                    std::to_string(colunas.size()) + " colunas.");
    Row row;
    row.reserve(colunas.size());
    for (size_t c = 0; c < colunas.size(); ++c) row.emplace_back(colunas[c], valores[c]);
    prepararValores(tabela, row, true);
    // Each row is built from the same `colunas`, so the settled names of the first serve for all.
    if (nomes.empty())
      for (const auto& kv : row) nomes.push_back(kv.first);
    for (auto& kv : row) todos.push_back(std::move(kv.second));
  }
  std::string lista, marcas;
  for (const std::string& n : nomes) {
    lista += (lista.empty() ? "`" : ", `") + n + "`";
    marcas += marcas.empty() ? "?" : ", ?";
  }
  const std::string cabeca = "insert into `" + platform::lower(tabela) + "` (" + lista + ") values ";
  std::optional<platform::db::Transaction> t;
  // Several statements must stand or fall together: 1200 rows at 500 each go as 500, 500 and 200,
  // and an error in the third leaves the function before the commit.
  if (linhas.size() > porComando) t.emplace(db_.session());
  for (size_t i = 0; i < linhas.size(); i += porComando) {
    const size_t n = std::min(porComando, linhas.size() - i);
    std::string sql = cabeca;
    for (size_t k = 0; k < n; ++k) sql += (k == 0 ? "(" : ", (") + marcas + ")";
    const auto primeiro = todos.begin() + static_cast<std::ptrdiff_t>(i * nomes.size());
    const std::vector<QVariant> valores(primeiro, primeiro + static_cast<std::ptrdiff_t>(n * nomes.size()));
    try {
      db_.session().execBound(sql, valores);
    } catch (const platform::db::ConexaoNaoRefeita&) {
      throw;
    } catch (const DbError& e) {
      std::vector<std::string> colunasDosValores;
      // The names are repeated once per row, to match the flat list of values.
      for (size_t k = 0; k < n; ++k) colunasDosValores.insert(colunasDosValores.end(), nomes.begin(), nomes.end());
      db_.traceDaFalha(sql, valores, colunasDosValores, e.what());
      throw db_.erroDeGravacao(tabela, e.what(), kErroSql + std::string(e.what()));
    }
  }
  if (t) t->commit();
}

// Finds the row by `keyColumn` when it is given, otherwise by the old values in `where`. Values
// are bound in the order of the SQL text: the new ones first, then those of the condition.
long long GravacaoRegistro::atualizarRegistro(const std::string& tabela, Row row, const std::string& keyColumn,
                                  const QVariant& keyValue, const Row& where) {
  // The key only finds the row, so it is taken out of the columns to set, whatever its letter
  // case.
  if (!keyColumn.empty())
    row.erase(std::remove_if(row.begin(), row.end(),
                             [&](const auto& kv) { return platform::equalsIgnoreCase(kv.first, keyColumn); }),
              row.end());
  // When the key was all the row held, there is nothing to set and no statement is sent.
  if (row.empty()) return 0;
  prepararValores(tabela, row, false);
  std::string sets;
  std::vector<QVariant> valores;
  std::vector<std::string> colunasDosValores;
  for (auto& [nome, valor] : row) {
    sets += (sets.empty() ? "`" : ", `") + nome + "` = ?";
    valores.push_back(valor);
    colunasDosValores.push_back(nome);
  }
  std::string condicao;
  if (!keyColumn.empty()) {
    Row chave{{keyColumn, keyValue}};
    nomearColunas(tabela, chave);
    condicao = "`" + chave[0].first + "` = ?";
    valores.push_back(keyValue);
    colunasDosValores.push_back(chave[0].first);
  } else {
    Row antigos = where;
    nomearColunas(tabela, antigos);
    for (auto& [nome, valor] : antigos) {
      // The null-safe comparison lets an old value of null match a null column, which a plain `=`
      // would not.
      condicao += (condicao.empty() ? "`" : " and `") + nome + "` <=> ?";
      valores.push_back(valor);
      colunasDosValores.push_back(nome);
    }
    // With neither a key nor old values, nothing would say which row to change.
    if (condicao.empty()) throw DbError("Registro de " + tabela + " sem chave para alterar.");
  }
  // Old values may fit several identical rows; the limit changes one of them at most.
  const std::string sql = "update `" + platform::lower(tabela) + "` set " + sets + " where " + condicao + " limit 1";
  try {
    return db_.session().execBound(sql, valores).numRowsAffected();
  } catch (const platform::db::ConexaoNaoRefeita&) {
    // Told whole, and its kind kept: a caller whose work reached the outside tells its own sentence.
    throw;
  } catch (const DbError& e) {
    db_.traceDaFalha(sql, valores, colunasDosValores, e.what());
    throw db_.erroDeGravacao(tabela, e.what(), kErroSql + std::string(e.what()));
  }
}

// Three outcomes: without a key column, the insert's id as it comes, 0 when there is none; with a
// key missing or null in the row, the server's new id, which must exist; with a key value given,
// that same value.
long long DmDb::inserirRegistro(const std::string& tabela, Row row, const std::string& keyColumn) {
  if (keyColumn.empty()) return gravacao_->inserir(tabela, std::move(row)).toLongLong();
  auto k = std::find_if(row.begin(), row.end(),
                        [&](const auto& kv) { return platform::equalsIgnoreCase(kv.first, keyColumn); });
  if (k == row.end() || k->second.isNull()) {
    // A null key is dropped from the row so that the server numbers it.
    if (k != row.end()) row.erase(k);
    return inserirRetornandoId(tabela, std::move(row));
  }
  // Read before the row is moved away, since `k` points into it.
  const long long chave = k->second.toLongLong();
  gravacao_->inserir(tabela, std::move(row));
  return chave;
}

long long DmDb::inserirRetornandoId(const std::string& tabela, Row row) {
  const QVariant id = gravacao_->inserir(tabela, std::move(row));
  // An id of zero or less means the server made none, for instance when the table has no
  // auto-increment column. The row has already been inserted by then.
  if (!id.isValid() || id.toLongLong() <= 0)
    throw DbError("O banco de dados não informou o código do registro de " + tabela + ".");
  return id.toLongLong();
}

void DmDb::inserirLinhas(const std::string& tabela, const std::vector<std::string>& colunas,
                         const std::vector<std::vector<QVariant>>& linhas, size_t porComando) {
  gravacao_->inserirLinhas(tabela, colunas, linhas, porComando);
}

long long DmDb::atualizarRegistro(const std::string& tabela, Row row, const std::string& keyColumn,
                                  const QVariant& keyValue, const Row& where) {
  return gravacao_->atualizarRegistro(tabela, std::move(row), keyColumn, keyValue, where);
}

long long DmDb::tamanhoDaColuna(const std::string& tabela, const std::string& coluna) {
  return gravacao_->tamanhoDaColuna(tabela, coluna);
}

// Captions hold for the lifetime of this object. Names are put in lower case because legenda looks
// them up that way.
DmDb::ComLegendas::ComLegendas(DmDb& db, const Legendas& legendas) : db_(db) {
  Legendas minusculas;
  for (const auto& [coluna, caption] : legendas) minusculas[platform::lower(coluna)] = caption;
  db_.legendas_.push_back(std::move(minusculas));
}

// Removes the top of the stack, so these objects must end in the reverse order of their creation,
// as local variables do.
DmDb::ComLegendas::~ComLegendas() { db_.legendas_.pop_back(); }

// The newest captions win, and within one level "table.column" comes before the plain column. A
// plain name in an inner level therefore beats a qualified one further out, and an empty caption
// there hides an outer one.
std::string DmDb::legenda(const std::string& tabela, const std::string& coluna) const {
  const std::string qualificada = platform::lower(tabela + "." + coluna), simples = platform::lower(coluna);
  for (auto l = legendas_.rbegin(); l != legendas_.rend(); ++l) {
    if (auto i = l->find(qualificada); i != l->end()) return i->second;
    if (auto i = l->find(simples); i != l->end()) return i->second;
  }
  return {};
}

// An unknown column gives 0, but an unknown table still throws from colunas.
long long GravacaoRegistro::tamanhoDaColuna(const std::string& tabela, const std::string& coluna) {
  const auto& cols = colunas(tabela);
  auto c = cols.find(platform::lower(coluna));
  return c == cols.end() ? 0 : c->second.maxChars;
}

// Empty when the server's text is of no recognised kind, which leaves the wording to the caller.
std::string DmDb::mensagemDoErro(const std::string& tabela, const std::string& textoDoServidor) {
  const erros_banco::Erro e = erros_banco::ler(textoDoServidor);
  if (e.tipo == erros_banco::Tipo::Outro) return {};
  std::string coluna = e.coluna;
  if (e.tipo == erros_banco::Tipo::Duplicado) {
    // The index name stands in for the column until the look-up finds the index's first column;
    // without a table or a match it remains.
    coluna = e.indice;
    if (!tabela.empty()) {
      // The server names the index; the clerk knows the box of its first column.
      QSqlQuery q = session_->execBound(
          "select column_name from information_schema.statistics where table_schema = ? and table_name = ? "
          "and index_name = ? order by seq_in_index limit 1",
          {toQ(databaseName()), toQ(platform::lower(tabela)), toQ(e.indice)});
      if (q.next()) coluna = fromQ(q.value(0).toString());
    }
  }
  // The caption is preferred, and the raw column or index name is used when there is none.
  std::string campo = coluna.empty() ? std::string() : legenda(tabela, coluna);
  if (campo.empty()) campo = coluna;
  long long tamanho = 0;
  // The length is looked up for the too-long text kind alone; other kinds pass 0.
  if (e.tipo == erros_banco::Tipo::TextoLongo && !tabela.empty()) tamanho = tamanhoDaColuna(tabela, coluna);
  return erros_banco::frase(e, campo, tamanho);
}
