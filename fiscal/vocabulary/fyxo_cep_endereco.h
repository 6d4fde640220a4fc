#pragma once
// An address found by the postal-code look-up, and the list of the addresses of one search.

#include <memory>
#include <string>
#include <vector>

namespace fiscal {

struct FyxoCEPEndereco {
  std::string CEP;              // as the service returns it
  std::string Tipo_Logradouro;  // Rua, Avenida, ... when the service gives it apart
  std::string Logradouro;
  std::string Complemento;
  std::string Bairro;
  std::string Municipio;
  std::string UF;
  std::string IBGE_Municipio;  // 7-digit IBGE code
  std::string Altitude;
  std::string Latitude;
  std::string Longitude;

  // The state's IBGE code: the first two digits of IBGE_Municipio.
  std::string IBGE_UF() const { return IBGE_Municipio.substr(0, 2); }
  // True when the service gave nothing at all for it.
  bool Vazio() const;
};

class FyxoCEPEnderecos {
 public:
  size_t size() const { return itens_.size(); }
  bool empty() const { return itens_.empty(); }
  FyxoCEPEndereco& operator[](size_t i) { return *itens_[i]; }
  const FyxoCEPEndereco& operator[](size_t i) const { return *itens_[i]; }
  FyxoCEPEndereco& GetObject(size_t i) { return *itens_.at(i); }
  void SetObject(size_t i, std::unique_ptr<FyxoCEPEndereco> item) { itens_.at(i) = std::move(item); }
  // A new empty address, appended.
  FyxoCEPEndereco& New();
  // Appends; returns its index.
  size_t Add(std::unique_ptr<FyxoCEPEndereco> item);
  void Clear() { itens_.clear(); }

 private:
  std::vector<std::unique_ptr<FyxoCEPEndereco>> itens_;
};

}  // namespace fiscal
