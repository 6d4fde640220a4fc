#pragma once
// The row writer of the database module: rows written as the program's datasets did, through
// bound parameters, with one rule for every road. A column is named as the table names it; text
// longer than its column is refused when a window gave the column a caption (the clerk typed it:
// "Observações: o texto passa de 50 caracteres") and otherwise cut to the column's length,
// counted in characters, never inside one; a required column left empty is refused before
// anything reaches the database. The table's columns are read once per table and kept.
// DmDb owns one writer and keeps its interface (inserirRegistro, atualizarRegistro, …).

#include <QVariant>

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

class DmDb;

class GravacaoRegistro {
 public:
  using Row = std::vector<std::pair<std::string, QVariant>>;
  struct ColumnInfo {
    long long maxChars = 0;  // 0 for non-text columns
    bool required = false;
  };

  explicit GravacaoRegistro(DmDb& db) : db_(db) {}
  GravacaoRegistro(const GravacaoRegistro&) = delete;
  GravacaoRegistro& operator=(const GravacaoRegistro&) = delete;

  // The table's columns by lower-case name. Throws when the table has none (it does not exist).
  const std::map<std::string, ColumnInfo>& colunas(const std::string& tabela);
  // The column's length in characters; 0 for a column that is not text or does not exist.
  long long tamanhoDaColuna(const std::string& tabela, const std::string& coluna);
  // Names the row's columns as the table does, applies the text rule and refuses a required
  // column left empty (every required column when `exigirTodos`, else those the row names).
  void prepararValores(const std::string& tabela, Row& row, bool exigirTodos);
  // Names the row's columns as the table does, values untouched (rows that find a row).
  void nomearColunas(const std::string& tabela, Row& row);
  // Inserts the row as given; the server's insert id, when it made one.
  QVariant inserir(const std::string& tabela, Row row);
  // Inserts many rows of one table, at most `porComando` to a statement (a transaction of their
  // own when they take more than one statement and none is open): each row holds a value per
  // column of `colunas`, in that order, and goes through the rules of a single row (the text rule,
  // a required column left empty refused) before anything is sent. A refusal or the server's error
  // throws DbError, as inserir does.
  void inserirLinhas(const std::string& tabela, const std::vector<std::string>& colunas,
                     const std::vector<std::vector<QVariant>>& linhas, size_t porComando = kLinhasPorComando);
  // Rows per statement unless the caller says otherwise: a few hundred rows of a few dozen values
  // stay far below the server's limit of bound values and its packet size.
  static constexpr size_t kLinhasPorComando = 500;
  // See DmDb::atualizarRegistro.
  long long atualizarRegistro(const std::string& tabela, Row row, const std::string& keyColumn,
                              const QVariant& keyValue, const Row& where = {});

 private:
  DmDb& db_;
  std::map<std::string, std::map<std::string, ColumnInfo>> colunas_;
};
