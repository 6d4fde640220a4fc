#pragma once
// The NFC-e security-code administration request (admCscNFCe) and its reply (retAdmCscNFCe).

#include <memory>
#include <string>
#include <vector>

#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/conversao_nfe.h"

namespace fiscal::webservices {

class AdmCSCNFCe {
 public:
  std::string Versao;
  TpcnTipoAmbiente tpAmb = taProducao;
  TpcnIndOperacao indOP = ioConsultaCSC;
  std::string raizCNPJ;
  int idCsc = 0;
  std::string codigoCsc;

  // One line, no declaration, the values escaped; the code itself only for a revocation.
  std::string GerarXML() const;
  // The time given as "yyyymmddhhnnss" followed by "-ped-csc.xml".
  static std::string ObterNomeArquivo(const std::string& Agora);
};

struct RetdadosCscCollectionItem {
  int idCsc = 0;
  std::string codigoCsc;
};

class RetdadosCscCollection {
 public:
  RetdadosCscCollectionItem& New() { return *itens_.emplace_back(std::make_unique<RetdadosCscCollectionItem>()); }
  RetdadosCscCollectionItem& Add() { return New(); }
  RetdadosCscCollectionItem& operator[](size_t i) { return *itens_.at(i); }
  const RetdadosCscCollectionItem& operator[](size_t i) const { return *itens_.at(i); }
  size_t Count() const { return itens_.size(); }
  void Clear() { itens_.clear(); }

 private:
  std::vector<std::unique_ptr<RetdadosCscCollectionItem>> itens_;
};

// Never raises: a reply that does not parse gives false and empty fields.
class RetAdmCSCNFCe {
 public:
  bool LerXml();

  std::string versao;
  TpcnTipoAmbiente tpAmb = taProducao;
  TpcnIndOperacao indOP = ioConsultaCSC;
  int cStat = 0;
  std::string xMotivo;
  const RetdadosCscCollection& dadosCsc() const { return dadosCsc_; }
  std::string XmlRetorno;

 private:
  RetdadosCscCollection dadosCsc_;
};

}  // namespace fiscal::webservices
