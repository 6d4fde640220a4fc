#pragma once
// One municipality of the city-code look-up and the list of municipalities.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fiscal {

struct FyxoIBGECidade {
  int CodMunicipio = 0;  // 7-digit IBGE code
  std::string Municipio;
  std::string MunicipioIdx;  // the name as searched (see FyxoIBGE::IgnorarCaixaEAcentos)
  int CodUF = 0;
  std::string UF;
  double Area = 0;  // km²
  int64_t Populacao = 0;

  // Copies every field but the search key.
  void Assign(const FyxoIBGECidade& origem);
  // The cache line "CodMunicipio|Municipio|CodUF|UF|Area|Populacao".
  std::string AsString() const;
  // Reads a cache line; one without 6 fields, or with a code, area or population that is not a
  // number, raises EFyxoIBGEException "Linha de Cidade inválida: " and the line.
  void setAsString(std::string_view linha);
};

// The municipalities, with the order they were last sorted in: 0 none, 1 by code, 2 by search key.
class FyxoIBGECidades {
 public:
  size_t size() const { return itens_.size(); }
  bool empty() const { return itens_.empty(); }
  FyxoIBGECidade& operator[](size_t i) { return itens_[i]; }
  const FyxoIBGECidade& operator[](size_t i) const { return itens_[i]; }
  auto begin() { return itens_.begin(); }
  auto end() { return itens_.end(); }
  auto begin() const { return itens_.begin(); }
  auto end() const { return itens_.end(); }

  FyxoIBGECidade& Add(FyxoIBGECidade cidade);
  // A new record assigned from `cidade` (search key left empty).
  FyxoIBGECidade& Copy(const FyxoIBGECidade& cidade);
  void Clear();
  // Rebuilds every search key from the name; the list is no longer in name order.
  template <typename F>
  void RefazerChaves(F chave) {
    for (auto& c : itens_) c.MunicipioIdx = chave(c.Municipio);
    if (sortOrder_ == 2) sortOrder_ = 0;
  }
  int SortOrder() const { return sortOrder_; }
  void SortByCodigo();
  void SortByNome();
  // After SortByCodigo: the index of the first municipality whose code is not below `codigo`.
  size_t LowerBoundCodigo(int codigo) const;
  // After SortByNome: the index of the first municipality whose key is not below `chave`.
  size_t LowerBoundNome(std::string_view chave) const;

 private:
  std::vector<FyxoIBGECidade> itens_;
  int sortOrder_ = 0;
};

}  // namespace fiscal
