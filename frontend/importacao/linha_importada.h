#pragma once
// A row of the import tables as the import reads and writes it: its columns in the table's order,
// every value as text (the tables keep the note's values as text). The rows of one query share
// their column list.

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace importacao {

// Column names in order, found by their exact name or in any letter case.
class Colunas {
 public:
  explicit Colunas(std::vector<std::string> nomes = {});
  int indice(const std::string& nome) const;  // -1 when there is none
  int adicionar(const std::string& nome);
  const std::vector<std::string>& nomes() const { return nomes_; }

 private:
  std::vector<std::string> nomes_;
  std::unordered_map<std::string, int> exato_, minusculo_;
};

class Linha {
 public:
  Linha();
  // Columns in order, with their values.
  explicit Linha(std::vector<std::pair<std::string, std::string>> campos);
  // A row of a query: its shared columns and its values in their order.
  Linha(std::shared_ptr<const Colunas> colunas, std::vector<std::string> valores);

  // The value of a column named in any letter case; empty when the row has no such column.
  const std::string& operator[](const std::string& coluna) const;
  // Sets a column's value, appending the column when the row has none of that name.
  void set(const std::string& coluna, std::string valor);

  int size() const { return static_cast<int>(valores_.size()); }
  const std::string& nome(int i) const { return colunas_->nomes()[static_cast<size_t>(i)]; }
  const std::string& valor(int i) const { return valores_[static_cast<size_t>(i)]; }

 private:
  std::shared_ptr<const Colunas> colunas_;
  std::vector<std::string> valores_;
};

}  // namespace importacao
