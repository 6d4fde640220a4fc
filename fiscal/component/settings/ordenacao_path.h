#pragma once
// The order of the folder levels of composed folders. Empty until the first composition fills it
// from the file group's switches; from then on it, not the switches, decides the levels.

#include <string_view>
#include <vector>

namespace fiscal {

enum TTagOrdenacaoPath : int { opNenhum, opCNPJ, opModelo, opData, opLiteral, opIE };

struct OrdenacaoPathItem {
  TTagOrdenacaoPath Item = opNenhum;

  void Assign(const OrdenacaoPathItem& de) { Item = de.Item; }
  // The name a collection editor shows.
  std::string_view GetDisplayName() const {
    static constexpr std::string_view nomes[] = {"(nenhum)", "CNPJ", "Modelo", "Data", "Literal", "IE"};
    return Item >= opNenhum && Item <= opIE ? nomes[Item] : std::string_view();
  }
};

class OrdenacaoPath {
 public:
  OrdenacaoPathItem& Add() { return itens_.emplace_back(); }
  OrdenacaoPathItem& Add(TTagOrdenacaoPath item) { return itens_.emplace_back(OrdenacaoPathItem{item}); }
  OrdenacaoPathItem& Items(size_t indice) { return itens_.at(indice); }
  const OrdenacaoPathItem& Items(size_t indice) const { return itens_.at(indice); }
  size_t Count() const { return itens_.size(); }
  void Clear() { itens_.clear(); }
  auto begin() const { return itens_.begin(); }
  auto end() const { return itens_.end(); }

 private:
  std::vector<OrdenacaoPathItem> itens_;
};

}  // namespace fiscal
