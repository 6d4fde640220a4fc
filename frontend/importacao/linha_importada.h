#pragma once
// A row of the import tables as the import reads and writes it: its columns in the table's order,
// every value as text (the tables keep the note's values as text).

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace importacao {

class Linha {
 public:
  Linha() = default;
  // Columns in order, with their values.
  explicit Linha(std::vector<std::pair<std::string, std::string>> campos);

  // The value of a column named in any letter case; empty when the row has no such column.
  const std::string& operator[](const std::string& coluna) const;
  // Sets a column's value, appending the column when the row has none of that name.
  void set(const std::string& coluna, std::string valor);

  int size() const { return static_cast<int>(nomes_.size()); }
  const std::string& nome(int i) const { return nomes_[i]; }
  const std::string& valor(int i) const { return valores_[i]; }

 private:
  int indice(const std::string& coluna) const;
  std::vector<std::string> nomes_;
  std::vector<std::string> valores_;
  std::unordered_map<std::string, int> porNome_;  // lower-case name -> position
};

}  // namespace importacao
