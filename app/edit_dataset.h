#pragma once
// An edit set of a data module: the rows of one SELECT held in memory, a current row that a
// window edits, and post(), which writes the row through the database module with bound values.
// A row started by insert() is inserted (its key, when the caller set none, is the id the database
// gives it at the insert); a row started by edit() is updated by its key with the fields that
// changed. Until post() nothing reaches the database, so a window that is cancelled leaves the
// table as it was.

#include <QVariant>

#include <map>
#include <string>
#include <vector>

#include "app/dm_db.h"

class EditDataset {
 public:
  enum class Estado { Fechado, Navegando, Inserindo, Editando };

  // `chave` is the key column; empty for a table without one (the row is then found again by
  // all of its old values).
  EditDataset(DmDb& db, std::string tabela, std::string chave, std::string sql);

  std::string sql;  // the query's text; openers replace it, as the windows do

  // Runs `sql` and holds its rows; the current row is the first (none when the result is empty).
  // Throws DmDb::DbError with the clerk's text for the server's error (DmDb::textoParaOperador).
  void open();
  void close();
  bool active() const { return estado_ != Estado::Fechado; }
  Estado state() const { return estado_; }
  bool isEmpty() const { return linhas_.empty(); }
  int recordCount() const { return static_cast<int>(linhas_.size()); }
  // Makes the row whose `campo` holds `valor` (compared as text) the current one; false when none.
  bool locate(const std::string& campo, const QVariant& valor);

  // A new, empty row with the query's columns; it becomes the current row.
  void insert();
  // Starts changing the current row; throws when there is none.
  void edit();
  // The current row's field; an invalid QVariant when the column does not exist.
  QVariant fieldByName(const std::string& campo) const;
  // The field as text, empty when NULL.
  std::string text(const std::string& campo) const;
  // Sets a field of the row being inserted or edited; throws for an unknown column or when the
  // set is not inserting or editing.
  void setField(const std::string& campo, const QVariant& valor);
  // Writes the row being inserted or edited and goes back to browsing. Returns the key of the
  // row written (0 for a table without a key).
  long long post();
  // Drops the changes of the row being inserted or edited.
  void cancel();

  const std::string& tabela() const { return tabela_; }
  DmDb& db() const { return db_; }

  // The set as it stands (rows, current row, state), to put back when a save is undone by the
  // database and tried again (DmDb::gravarEmTransacao).
  struct Instantaneo;
  Instantaneo instantaneo() const;
  void restaurar(const Instantaneo& antes);

 private:
  using Linha = std::vector<QVariant>;
  int indice(const std::string& campo) const;  // -1 when there is no such column
  void exigirEdicao() const;

  DmDb& db_;
  std::string tabela_, chave_;
  std::vector<std::string> colunas_;
  std::vector<Linha> linhas_;
  int atual_ = -1;
  Estado estado_ = Estado::Fechado;
  Linha original_;  // the row as it was when edit() began

 public:
  struct Instantaneo {
    std::vector<Linha> linhas;
    int atual = -1;
    Estado estado = Estado::Fechado;
    Linha original;
  };
};
