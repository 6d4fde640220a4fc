#pragma once
// The services the NF-e component owns, one instance of each, made with the component; and the
// factory that gives each NF-e component its facade and its services.

#include <memory>

#include "fiscal/component/fabrica_servicos_dfe.h"
#include "fiscal/webservices/events/nfe_env_evento.h"
#include "fiscal/webservices/security/fabrica_dfe_ssl.h"
#include "fiscal/webservices/services/nfe_envio_web_service.h"
#include "fiscal/webservices/services/nfe_status_servico.h"

namespace fiscal::webservices {

class WebServices : public ::fiscal::WebServicesNFe {
 public:
  explicit WebServices(FyxoNFe& AOwner);

  FyxoNFe& FyxoNFeOwner() { return FFyxoNFe; }
  NFeStatusServico& StatusServico() { return *FStatusServico; }
  NFeEnvioWebService& EnvioWebService() { return *FEnvioWebService; }
  NFeEnvEvento& EnvEvento() { return *FEnvEvento; }

 private:
  FyxoNFe& FFyxoNFe;
  // Made in the order the component expects; freed in the reverse.
  std::unique_ptr<NFeStatusServico> FStatusServico;
  std::unique_ptr<NFeEnvioWebService> FEnvioWebService;
  // The event service sends the component's event batch; a component without one gets one here.
  std::unique_ptr<EventoNFe> FEventoProprio;
  std::unique_ptr<NFeEnvEvento> FEnvEvento;
};

// Registered once by main(): every component gets the web-service side's facade and, for NF-e,
// its services.
class FabricaServicosNFe : public FabricaDFeSSL {
 public:
  std::unique_ptr<::fiscal::WebServicesNFe> CriarWebServices(FyxoNFe& nfe) override {
    return std::make_unique<WebServices>(nfe);
  }
  std::unique_ptr<::fiscal::EventoNFeLote> CriarEventoNFe(FyxoNFe&) override { return std::make_unique<EventoNFe>(); }
};

}  // namespace fiscal::webservices
