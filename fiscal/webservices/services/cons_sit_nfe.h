#pragma once
// The protocol-query request (consSitNFe): one line, no declaration, the key as
// set.

#include <string>

#include "fiscal/vocabulary/conversao.h"

namespace fiscal::webservices {

class ConsSitNFe {
public:
  TpcnTipoAmbiente tpAmb = taProducao;
  std::string chNFe;
  std::string Versao;

  std::string GerarXML() const;
  // The key's digits followed by "-ped-sit.xml".
  std::string ObterNomeArquivo() const;
};

} // namespace fiscal::webservices
