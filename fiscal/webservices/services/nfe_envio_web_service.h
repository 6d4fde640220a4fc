#pragma once
// Sends a request the caller prepared itself to the address and SOAP action it names, and hands
// back the content of the reply's SOAP body without reading it: for requests the system has no
// service of its own for. Nothing is looked up, signed, validated or saved.

#include <string>

#include "fiscal/webservices/services/nfe_web_service.h"

namespace fiscal::webservices {

class NFeEnvioWebService : public NFeWebService {
 public:
  explicit NFeEnvioWebService(FyxoNFe& AOwner);

  std::string NomeClasse() const override { return "TNFeEnvioWebService"; }
  void Clear() override;

  std::string XMLEnvio;
  std::string URLEnvio;
  std::string SoapActionEnvio;
  // The data version read from XMLEnvio at each run.
  const std::string& Versao() const { return versao_; }

 protected:
  void DefinirServicoEAction() override;
  void DefinirURL() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string GerarMsgErro(const std::exception&) override;
  std::string GerarVersaoDadosSoap() override { return "<versaoDados>" + versao_ + "</versaoDados>"; }

 private:
  std::string versao_;
};

}  // namespace fiscal::webservices
