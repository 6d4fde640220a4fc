#pragma once
// One row of a table as an editor holds it: each column's value as the operator sees and types it
// (numbers in pt-BR form, dates as dd/mm/yyyy), read from the row of a key or started empty for a
// new row with a suggested key. Saving turns the texts back into typed values, refuses a number or
// date that does not parse (naming the column) before anything is written, and writes through the
// database module's bound insert or update.
//
// A new row's suggested key is what the table would hand out next when the editor opened. Another
// station may save a row of its own meanwhile, so a key still as suggested is not written: the
// database gives the row its id at the insert, and the record (with the columns that showed the
// suggestion, see seguirChave) takes it. A key the operator typed is written as typed, and one
// that exists is refused.

#include <QVariant>

#include <map>
#include <string>
#include <vector>

class DmDb;

class Registro {
 public:
  Registro(DmDb& db, std::string tabela, std::string chave);

  // Loads the row whose key is `id`; false, leaving the record closed, when there is not exactly
  // one such row.
  bool abrir(long long id);
  // An empty row to insert, showing `idSugerido` as its key.
  void novo(long long idSugerido);
  // The column shows the suggested key as text too (a code made from the id): when the database
  // gives the row another id, the column takes it as well, unless the operator changed it.
  void seguirChave(const std::string& coluna);
  // Drops the row and what was typed into it.
  void descartar();

  bool aberto() const { return aberto_; }
  bool inserindo() const { return inserindo_; }
  // The row's key: the suggested one until a new row is saved, then the one it was stored under.
  long long id() const { return id_; }

  // A column's text; empty for a column not set.
  std::string texto(const std::string& coluna) const;
  void set(const std::string& coluna, const std::string& texto);
  // Puts a column back to the text it had when the row was read, no longer changed: the save
  // leaves that column of the row as the table holds it.
  void restaurar(const std::string& coluna, const std::string& texto);
  // The table's columns, in its own spelling (known once a row was opened or started).
  std::vector<std::string> colunas() const;
  bool vazio(const std::string& coluna) const { return texto(coluna).empty(); }
  // A numeric column's value (0 when empty); throws the save's message when it does not parse.
  double numero(const std::string& coluna) const;

  // The caption of a column's box on screen: the save's messages name the box by it (the column's
  // name when none was given), and a text longer than the column is refused instead of cut.
  void legenda(const std::string& coluna, const std::string& caption);
  std::string legendaDe(const std::string& coluna) const;
  // The column's length in characters; 0 for a column that is not text.
  long long tamanho(const std::string& coluna) const;

  // Writes the row: an insert of the columns set, or an update of the columns changed since it
  // was opened. The record stays open on the row it wrote, under the key it was stored with.
  // Throws with a message naming the column for a value that does not parse, a required column
  // left empty or a typed key that exists; nothing is written then.
  void gravar();
  // The columns (in the table's spelling) whose text now differs from what the row held when it
  // was read or last written, in the order first changed.
  std::vector<std::string> alteradas() const;

 private:
  enum class Tipo { Texto, Inteiro, Decimal, Data, Binario };
  Tipo tipo(const std::string& coluna) const;
  QVariant valor(const std::string& coluna) const;
  std::string chaveDe(const std::string& coluna) const;  // the table's own spelling of a column

  DmDb* db_;
  std::string tabela_, chave_;
  std::map<std::string, Tipo> tipos_;    // by lower-case name
  std::map<std::string, std::string> nomes_;  // lower-case name -> the table's spelling
  std::map<std::string, std::string> valores_;  // by lower-case name
  std::map<std::string, std::string> lidos_;    // the row as read or last written, by lower-case name
  std::map<std::string, std::string> legendas_;  // by lower-case name
  std::vector<std::string> alterados_;    // lower-case names, in the order first changed
  std::vector<std::string> seguemChave_;  // lower-case names of the columns that show the key
  bool aberto_ = false;
  bool inserindo_ = false;
  long long id_ = 0;
};
