#pragma once
// The batch reply (retEnviNFe) of an asynchronous batch: the authority's status
// and, when the batch was received, its receipt number. The caller puts the
// reply, escaped markup decoded, into Leitor (which only holds the text); it is
// parsed, and a reply that is not a well-formed document or whose root is not
// retEnviNFe gives false. The status and dhRecbto are the root's children; nRec
// and tMed those of infRec.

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
