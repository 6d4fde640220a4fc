#pragma once
// What the event and number-voiding reports read of an event or a voiding, as plain values. The
// event and voiding models live with the web services, which sit beside the fiscal component and
// not under the printers; the printers see them only through the source below, which the web-service
// side fills (danfe/fonte_eventos_web_services.h) and the program hands to the A4 printer.

#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/tp_evento.h"
#include "platform/currency.h"
#include "platform/datetime.h"

#include <optional>
#include <string>
#include <vector>

namespace fiscal {
class FyxoNFe;
}

namespace fiscal::printing {

// One event: its request part (infEvento with the detail the report prints) and the authority's
// result for it.
struct EventoImpressao {
  std::string id;  // "ID" + event code + key + sequence
  TpcnTipoAmbiente tpAmb = taProducao;
  int cOrgao = 0;
  std::string chNFe;
  platform::DateTime dhEvento;
  TpcnTpEvento tpEvento = teNaoMapeado;
  std::string tipoEvento;  // the six-digit code
  std::string descEvento;  // the type's fixed description
  int nSeqEvento = 0;
  std::string versaoEvento;

  // detEvento
  std::string xCorrecao;
  std::string xCondUso;
  std::string xJust;
  std::string chNFeRef;
  std::string destCNPJCPF;  // EPEC recipient, as stored
  platform::Currency vNF, vICMS, vST;
  std::string idPedidoCancelado;
  std::string xNome;
  platform::DateTime dhEntrega;
  std::string nDoc;
  std::vector<std::string> autXML;  // CNPJ or CPF of each authorised party
  std::string xJustMotivo;

  // retEvento
  int cStat = 0;
  std::string xMotivo;
  std::string nProt;
  platform::DateTime dhRegEvento;
};

// One number voiding: the request's identifier and justification with the authority's reply.
struct InutilizacaoImpressao {
  std::string ID;
  TpcnTipoAmbiente tpAmb = taProducao;
  int cUF = 0;
  int ano = 0;
  int Modelo = 0;
  int Serie = 0;
  int nNFIni = 0;
  int nNFFin = 0;
  int cStat = 0;
  std::string xMotivo;
  std::string nProt;
  platform::DateTime dhRecbto;
  std::string xJust;  // the reply's, or the request's when the reply has none
};

// Reads the fiscal component's event batch and voiding request for the printers.
class FonteEventosImpressao {
 public:
  virtual ~FonteEventosImpressao() = default;
  // The component's events in batch order.
  virtual std::vector<EventoImpressao> Eventos(const fiscal::FyxoNFe& componente) const;
  // The component's voiding; none when it holds no voiding request.
  virtual std::optional<InutilizacaoImpressao> Inutilizacao(const fiscal::FyxoNFe& componente) const;
};

}  // namespace fiscal::printing
