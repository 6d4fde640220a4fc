#include "fiscal/webservices/services/web_services.h"

namespace fiscal::webservices {

WebServices::WebServices(FyxoNFe& AOwner)
    : FFyxoNFe(AOwner),
      FStatusServico(std::make_unique<NFeStatusServico>(AOwner)),
      FEnvioWebService(std::make_unique<NFeEnvioWebService>(AOwner)) {}

}  // namespace fiscal::webservices
