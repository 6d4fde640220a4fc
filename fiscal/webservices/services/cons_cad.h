#pragma once
// The taxpayer registry query (ConsCad) and its reply (retConsCad) with one entry per
// registration found (infCad).

#include <memory>
#include <string>
#include <vector>

#include "platform/datetime.h"

namespace fiscal::webservices {

class ConsCad {
 public:
  std::string UF;
  std::string IE;
  std::string CNPJ;
  std::string CPF;
  std::string Versao;

  // One line, no declaration, the values escaped; the first non-empty of IE, CNPJ and CPF (an
  // empty CPF when all are empty).
  std::string GerarXML() const;
};

class InfCadCollectionItem {
 public:
  std::string IE;
  // Left-padded with zeros to 14 digits when shorter and not empty.
  std::string CNPJ;
  // Left-padded with zeros to 11 digits when shorter and not empty.
  std::string CPF;
  std::string UF;
  int cSit = 0;
  int indCredNFe = 0;
  int indCredCTe = 0;
  std::string xNome;
  std::string xFant;
  std::string xRegApur;
  int CNAE = 0;
  platform::DateTime dIniAtiv;
  platform::DateTime dUltSit;
  platform::DateTime dBaixa;
  std::string IEUnica;
  std::string IEAtual;
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  int cMun = 0;
  std::string xMun;
  int CEP = 0;
};

class InfCadCollection {
 public:
  InfCadCollectionItem& New() { return *itens_.emplace_back(std::make_unique<InfCadCollectionItem>()); }
  InfCadCollectionItem& operator[](size_t i) { return *itens_.at(i); }
  const InfCadCollectionItem& operator[](size_t i) const { return *itens_.at(i); }
  size_t Count() const { return itens_.size(); }
  void Clear() { itens_.clear(); }

 private:
  std::vector<std::unique_ptr<InfCadCollectionItem>> itens_;
};

// Never raises: a reply that does not parse gives false and empty fields.
class RetConsCad {
 public:
  bool LerXML();

  std::string versao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  std::string UF;
  std::string IE;
  std::string CNPJ;
  std::string CPF;
  platform::DateTime dhCons;
  int cUF = 0;
  const fiscal::webservices::InfCadCollection& InfCad() const { return infCad_; }
  std::string XmlRetorno;

 private:
  fiscal::webservices::InfCadCollection infCad_;
};

}  // namespace fiscal::webservices
