#pragma once
// The batch reply (retEnviNFe) of an asynchronous batch: the authority's status
// and, when the batch was received, its receipt number. Read by text search, so
// a reply delivered as escaped markup is read once decoded; a reply without
// retEnviNFe gives false.

#include <cstdint>
#include <string>

#include "fiscal/nfe/leitor.h"
#include "fiscal/vocabulary/conversao.h"
#include "platform/datetime.h"

namespace fiscal::webservices {

class InfREC {
public:
  std::string nRec;
  platform::DateTime dhRecbto;
  int32_t tMed = 0;
};

class RetEnvNFe {
public:
  std::string versao;
  TpcnTipoAmbiente tpAmb = taProducao;
  int32_t cStat = 0;
  nfe::Leitor Leitor;
  int32_t cUF = 0;
  std::string verAplic;
  std::string xMotivo;
  InfREC infRec;

  bool LerXml();
};

} // namespace fiscal::webservices
