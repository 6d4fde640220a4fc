#pragma once
// Reads the event documents of the national NF-e layout into the event model: the authority's
// reply to a batch (retEnvEvento), a processed event (procEventoNFe), a request batch (envEvento)
// and a lone signed evento. Lenient: a value that does not convert reads as its default, and a
// text that cannot be read makes LerXml return false without raising.

#include <cstdint>
#include <string>

#include "fiscal/nfe/signature.h"
#include "fiscal/webservices/events/inf_evento.h"

namespace fiscal::webservices {

class RetInfEventoCollectionItem {
 public:
  webservices::RetInfEvento RetInfEvento;
};
class RetInfEventoCollection : public ListaEvento<RetInfEventoCollectionItem> {};

class RetEventoNFe {
 public:
  // Far past any real reply or event file; a longer text is refused before it is parsed.
  static constexpr size_t kTamanhoMaximo = 16u << 20;

  int64_t idLote = 0;
  std::string versao;
  TpcnTipoAmbiente tpAmb = taProducao;
  std::string verAplic;
  int cStat = 0;
  int cOrgao = 0;
  std::string xMotivo;
  RetInfEventoCollection retEvento;
  webservices::InfEvento InfEvento;
  nfe::Signature signature;
  std::string XML;  // kept for callers; the reader does not touch it
  std::string XmlRetorno;

  // True when XmlRetorno was read; false for an empty or unreadable text. Earlier results are
  // kept: a second read appends to them.
  bool LerXml();
};

}  // namespace fiscal::webservices
