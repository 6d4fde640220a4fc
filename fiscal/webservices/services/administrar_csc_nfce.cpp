/*
 * Runs one security-code call on top of the shared web service steps. The caller fills in the
 * request fields, and Executar then drives the overrides here for the service names, the message,
 * the reply and the log line. The parsed reply stays in FretAdmCSCNFCe until the next Clear.
 */
#include "fiscal/webservices/services/administrar_csc_nfce.h"

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/webservices/services/leitura_resposta.h"

namespace fiscal::webservices {

namespace r = resposta;

AdministrarCSCNFCe::AdministrarCSCNFCe(FyxoNFe& AOwner) : NFeWebService(AOwner) { AdministrarCSCNFCe::Clear(); }

// Leaves RaizCNPJ, indOP, idCsc and codigoCsc alone, because the start of a call clears the
// service after the caller has set them.
void AdministrarCSCNFCe::Clear() {
  NFeWebService::Clear();
  FPStatus = stAdmCSCNFCe;
  FPLayout = LayAdministrarCSCNFCe;
  ArqEnv = "ped-csc";
  ArqResp = "csc";
  FretAdmCSCNFCe = RetAdmCSCNFCe();
}

void AdministrarCSCNFCe::InicializarServico() {
  // Has to come first, or the base would undo the header element set below.
  NFeWebService::InicializarServico();
  // The layer drops the header at layout 4.00; this service always sends it.
  HeaderElement = "nfeCabecMsg";
}

void AdministrarCSCNFCe::DefinirServicoEAction() {
  Servico = GetUrlWsd() + "CscNFCe";
  SoapAction = Servico + "/admCscNFCe";
}

void AdministrarCSCNFCe::DefinirDadosMsg() {
  AdmCSCNFCe pedido;
  pedido.Versao = VersaoServico;
  pedido.tpAmb = FPConfiguracoesNFe().WebServices().Ambiente();
  pedido.indOP = indOP;
  pedido.raizCNPJ = RaizCNPJ;
  pedido.idCsc = idCsc;
  pedido.codigoCsc = codigoCsc;
  DadosMsg = pedido.GerarXML();
}

bool AdministrarCSCNFCe::TratarResposta() {
  RetWS = ExtrairConteudo(RetornoWS, {"admCscNFCeResult"});
  VerificarSemResposta();
  FretAdmCSCNFCe.XmlRetorno = RetWS;
  // The result can go unchecked: text that does not parse leaves cStat at the 0 from Clear,
  // outside 150 to 153, so the call returns false.
  FretAdmCSCNFCe.LerXml();
  Msg = FretAdmCSCNFCe.xMotivo;
  return FretAdmCSCNFCe.cStat >= 150 && FretAdmCSCNFCe.cStat <= 153;
}

std::string AdministrarCSCNFCe::GerarMsgLog() {
  return r::LinhaLog("Versão Layout", FretAdmCSCNFCe.versao) +
         r::LinhaLog("Ambiente", TpAmbToStr(FretAdmCSCNFCe.tpAmb)) +
         r::LinhaLog("Status Código", std::to_string(FretAdmCSCNFCe.cStat)) +
         r::LinhaLog("Status Descrição", FretAdmCSCNFCe.xMotivo);
}

// The exception is not quoted here because Executar passes it to GerarException beside this text.
std::string AdministrarCSCNFCe::GerarMsgErro(const std::exception&) {
  return "WebService Administrar CSC da NFC-e:\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace fiscal::webservices
