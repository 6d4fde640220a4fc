#include "fiscal/webservices/services/web_services.h"

#include "fiscal/component/fyxo_nfe.h"

namespace fiscal::webservices {

WebServices::WebServices(FyxoNFe& AOwner)
    : FFyxoNFe(AOwner),
      FStatusServico(std::make_unique<NFeStatusServico>(AOwner)),
      FEnvioWebService(std::make_unique<NFeEnvioWebService>(AOwner)) {
  auto* evento = dynamic_cast<EventoNFe*>(AOwner.EventoNFe());
  if (!evento) evento = (FEventoProprio = std::make_unique<EventoNFe>()).get();
  FEnvEvento = std::make_unique<NFeEnvEvento>(AOwner, *evento);
}

}  // namespace fiscal::webservices
