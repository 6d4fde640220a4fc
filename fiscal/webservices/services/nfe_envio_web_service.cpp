/*
 * Passes a caller's XML, address and SOAP action through the shared service steps unchanged; the
 * three inputs have to be filled before a run, and Clear empties only the version read from them.
 */
#include "fiscal/webservices/services/nfe_envio_web_service.h"

#include "fiscal/nfe/leitor.h"

namespace fiscal::webservices {

NFeEnvioWebService::NFeEnvioWebService(FyxoNFe& AOwner) : NFeWebService(AOwner) { NFeEnvioWebService::Clear(); }

void NFeEnvioWebService::Clear() {
  NFeWebService::Clear();
  versao_.clear();
  FPStatus = stEnvioWebService;
}

void NFeEnvioWebService::DefinirURL() { URL = URLEnvio; }

void NFeEnvioWebService::DefinirServicoEAction() {
  SoapAction = SoapActionEnvio;
  Servico = SoapAction;
}

// The whole request serves as its own group, so the version comes from its text and
// GerarVersaoDadosSoap can repeat it.
void NFeEnvioWebService::DefinirDadosMsg() {
  nfe::Leitor leitor;
  leitor.setArquivo(XMLEnvio);
  leitor.setGrupo(leitor.Arquivo());
  versao_ = leitor.rAtributo("versao");
  DadosMsg = XMLEnvio;
}

bool NFeEnvioWebService::TratarResposta() {
  RetWS = ExtrairConteudo(RetornoWS, {"Body"});
  VerificarSemResposta();
  return true;
}

std::string NFeEnvioWebService::GerarMsgErro(const std::exception&) {
  return "WebService: " + Servico + "\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace fiscal::webservices
