#pragma once
// The web-service side's factory for the fiscal components: each component gets a security facade
// of its own (DFeSSL), reached through the interface the two share. main() registers it once:
//   fiscal::FabricaServicosDFe::Registrar(&fabrica);
// Until then (and in programs without the web services) components get a facade that only keeps
// values.

#include <memory>

#include "fiscal/component/fabrica_servicos_dfe.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "fiscal/webservices/security/dfe_ssl_componente.h"

namespace fiscal::webservices {

namespace detalhe {
// Made before the adapter that refers to it.
struct DonoDFeSSL {
  std::unique_ptr<DFeSSL> ssl = std::make_unique<DFeSSL>();
};
}  // namespace detalhe

// A component's own facade: the DFeSSL and its adapter in one object.
class DFeSSLDoComponente : private detalhe::DonoDFeSSL, public DFeSSLComponente {
 public:
  DFeSSLDoComponente() : DFeSSLComponente(*detalhe::DonoDFeSSL::ssl) {}
};

class FabricaDFeSSL : public ::fiscal::FabricaServicosDFe {
 public:
  std::unique_ptr<::fiscal::DFeSSLFacade> CriarSSL() override { return std::make_unique<DFeSSLDoComponente>(); }
};

}  // namespace fiscal::webservices
