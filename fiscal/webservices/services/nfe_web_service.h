#pragma once
// The NF-e layer of the SOAP services: the address and version come from the NF-e component's
// address table by the service's layout, the component reports the service's status while a call
// runs, and a call leaves the transport's TLS choice and the SOAP header element as it found them.

#include <string>

#include "fiscal/vocabulary/layout_nfe.h"
#include "fiscal/vocabulary/ssl_tipos.h"
#include "fiscal/webservices/services/dfe_web_service.h"
#include "fiscal/webservices/services/endereco_lote.h"
#include "fiscal/webservices/services/protocolo_nota.h"

namespace fiscal {
class FyxoNFe;
namespace nfe {
class NFe;
}
class ConfiguracoesNFe;
}  // namespace fiscal

namespace fiscal::webservices {

class NFeWebService : public DFeWebService {
 public:
  explicit NFeWebService(FyxoNFe& AOwner);

  std::string NomeClasse() const override { return "TNFeWebService"; }
  void Clear() override;

  TStatusFyxoNFe Status() const { return FPStatus; }
  TLayOut Layout() const { return FPLayout; }

  // The model of an access key's model digits; the configured model for an empty key or unknown
  // digits.
  TpcnModeloDF ModeloDFe(const std::string& Chave);

 protected:
  FyxoNFe& NFeOwner() { return FPNFeOwner; }
  ConfiguracoesNFe& FPConfiguracoesNFe();

  // The service's own way to show a line, else the one installed on the component's services
  // container.
  bool ExibirMensagem(const std::string& AMsg) override;
  void InicializarServico() override;
  void DefinirURL() override;
  // An NF-e (model 55) always goes over HTTPS: the component's integrator link is taken away for
  // the send and put back afterwards, also when the send fails. Only an NFC-e keeps the link.
  void EnviarDados() override;
  void FinalizarServico() override;
  std::string GerarVersaoDadosSoap() override;
  // The base's data and the component name: the model prefix in upper case ("NFCE").
  void DefinirDadosIntegrador() override;
  // A service's method name, in its homologation form in homologation, and its "versaoDados",
  // for the integrator linked to the component; nothing without one.
  void DefinirMetodoIntegrador(const std::string& Metodo, const std::string& versaoDados);
  // The integrator's data of a note sent: its version, number, issue time and total.
  void DefinirDadosNotaIntegrador(const nfe::NFe& Nota);
  // A batch service's address, layout and SOAP names, as its address routine found them.
  void AdotarEnderecoLote(EnderecoLote&& e);

  TStatusFyxoNFe FPStatus = stIdle;
  TLayOut FPLayout = LayNfeStatusServico;

 private:
  FyxoNFe& FPNFeOwner;
  TSSLType FOldSSLType = LT_TLSv1_2;
  std::string FOldHeaderElement;
};

}  // namespace fiscal::webservices
