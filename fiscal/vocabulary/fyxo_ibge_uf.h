#pragma once
// One state of the city-code look-up and the list of states.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fiscal {

struct FyxoIBGEUF {
  int CodUF = 0;
  std::string UF;
  std::string Nome;
  std::string CodRegiao;
  std::string Regiao;
  double Area = 0;  // km²
  int64_t Populacao = 0;
  bool CidadesCarregadas = false;  // its municipalities are in the municipality list

  // The cache line "CodUF|UF|Nome|CodRegiao|Regiao|Area|Populacao".
  std::string AsString() const;
  // Reads a cache line; one without 7 fields, or with a code, area or population that is not a
  // number, raises EFyxoIBGEException "Linha de UF inválida: " and the line.
  void setAsString(std::string_view linha);
};

// The states, with the order they were last sorted in: 0 none, 1 by code, 2 by name.
class FyxoIBGEUFs {
 public:
  size_t size() const { return itens_.size(); }
  bool empty() const { return itens_.empty(); }
  FyxoIBGEUF& operator[](size_t i) { return itens_[i]; }
  const FyxoIBGEUF& operator[](size_t i) const { return itens_[i]; }
  auto begin() { return itens_.begin(); }
  auto end() { return itens_.end(); }
  auto begin() const { return itens_.begin(); }
  auto end() const { return itens_.end(); }

  FyxoIBGEUF& Add(FyxoIBGEUF uf);
  void Clear();
  int SortOrder() const { return sortOrder_; }
  void SortByCodigo();
  void SortByNome();
  // The state with that code; nullptr when none.
  FyxoIBGEUF* Find(int codUF);

 private:
  std::vector<FyxoIBGEUF> itens_;
  int sortOrder_ = 0;
};

}  // namespace fiscal
