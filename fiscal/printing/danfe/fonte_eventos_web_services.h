#pragma once
// The event and voiding source the printers read, filled from the web-service side's models: the
// component's event batch (each event with its result) and its voiding request with the
// authority's reply. It lives in a library of its own, so the printers themselves need nothing of
// the web services.

#include "fiscal/printing/danfe/evento_impressao.h"

namespace fiscal::webservices {
class InfEventoCollectionItem;
class InutNFe;
}  // namespace fiscal::webservices

namespace fiscal::printing {

class FonteEventosWebServices : public FonteEventosImpressao {
 public:
  std::vector<EventoImpressao> Eventos(const fiscal::FyxoNFe& componente) const override;
  std::optional<InutilizacaoImpressao> Inutilizacao(const fiscal::FyxoNFe& componente) const override;

  static EventoImpressao converter(const fiscal::webservices::InfEventoCollectionItem& item);
  static InutilizacaoImpressao converter(const fiscal::webservices::InutNFe& inut);
};

}  // namespace fiscal::printing
