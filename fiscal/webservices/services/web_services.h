#pragma once
// The services the NF-e component owns, one instance of each, made with the component; and the
// factory that gives each NF-e component its facade and its services.

#include <functional>
#include <memory>
#include <string>

#include "fiscal/component/fabrica_servicos_dfe.h"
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

  // How every service of the container shows a logged line to the operator when
  // WebServices.Visualizar is set (a service's own OnExibirMensagem comes first).
  std::function<void(const std::string& Mensagem)> OnExibirMensagem;

 private:
  FyxoNFe& FFyxoNFe;
  // Made in the order the component expects; freed in the reverse.
  std::unique_ptr<NFeStatusServico> FStatusServico;
  std::unique_ptr<NFeEnvioWebService> FEnvioWebService;
};

// Registered once by main(): every component gets the web-service side's facade and, for NF-e,
// its services.
class FabricaServicosNFe : public FabricaDFeSSL {
 public:
  std::unique_ptr<::fiscal::WebServicesNFe> CriarWebServices(FyxoNFe& nfe) override {
    return std::make_unique<WebServices>(nfe);
  }
};

}  // namespace fiscal::webservices
