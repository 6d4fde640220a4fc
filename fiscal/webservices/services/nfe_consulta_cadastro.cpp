/*
 * Queries a state's taxpayer register for one IE, CNPJ or CPF. The setters keep a single
 * identifier filled, and DefinirURL settles the state and the layout version that the request is
 * then built from. TratarResposta parses the reply into FRetConsCad and copies its main fields to
 * the object. Mato Grosso needs a different body element, which is put in place when the service
 * starts and taken back when it ends.
 */
#include "fiscal/webservices/services/nfe_consulta_cadastro.h"

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/state_table.h"
#include "fiscal/webservices/services/leitura_resposta.h"
#include "platform/text.h"

namespace fiscal::webservices {

namespace r = resposta;

NFeConsultaCadastro::NFeConsultaCadastro(FyxoNFe& AOwner) : NFeWebService(AOwner) { NFeConsultaCadastro::Clear(); }

// The state and the three identifiers are not reset, so they may be set before this call and serve
// again afterwards.
void NFeConsultaCadastro::Clear() {
  NFeWebService::Clear();
  FPStatus = stNFeCadastro;
  FPLayout = LayNfeCadastro;
  ArqEnv = "ped-cad";
  ArqResp = "cad";
  FverAplic.clear();
  FxMotivo.clear();
  Fversao.clear();
  FcStat = 0;
  FdhCons = {};
  FcUF = FPConfiguracoesNFe().WebServices().UFCodigo();
  FRetConsCad = fiscal::webservices::RetConsCad();
}

// A filled value empties the other two identifiers, so the request names one taxpayer. An empty
// value clears only its own field: setting IE to "" leaves a CNPJ in place.
void NFeConsultaCadastro::SetIE(const std::string& AValue) {
  if (!AValue.empty()) {
    FCNPJ.clear();
    FCPF.clear();
  }
  FIE = AValue;
}

void NFeConsultaCadastro::SetCNPJ(const std::string& AValue) {
  if (!AValue.empty()) {
    FIE.clear();
    FCPF.clear();
  }
  FCNPJ = AValue;
}

void NFeConsultaCadastro::SetCPF(const std::string& AValue) {
  if (!AValue.empty()) {
    FIE.clear();
    FCNPJ.clear();
  }
  FCPF = AValue;
}

// Decides both the body element and the extra wrapping of the message, which have to change
// together.
bool NFeConsultaCadastro::corpoMatoGrosso() {
  return FPConfiguracoesNFe().Geral().VersaoDF() >= ve400 && platform::upper(UF) == "MT";
}

void NFeConsultaCadastro::InicializarServico() {
  NFeWebService::InicializarServico();
  // Kept so that FinalizarServico can put it back; otherwise the replacement would remain for the
  // next call.
  OldBodyElement = BodyElement;
  if (corpoMatoGrosso()) BodyElement = "consultaCadastro";
}

void NFeConsultaCadastro::FinalizarServico() {
  NFeWebService::FinalizarServico();
  BodyElement = OldBodyElement;
}

void NFeConsultaCadastro::DefinirURL() {
  VersaoServico.clear();
  URL.clear();
  Servico.clear();
  SoapAction.clear();
  auto& conf = FPConfiguracoesNFe();
  double versao = VersaoDFToDbl(conf.Geral().VersaoDF());
  // The state from the settings is stored in the member, so it stays for later queries until the
  // caller sets another.
  if (UF.empty()) UF = conf.WebServices().UF();
  NFeOwner().LerServicoDeParams(NFeOwner().GetNomeModeloDFe(), UF, conf.WebServices().Ambiente(),
                                LayOutToServico(FPLayout), versao, URL, Servico, SoapAction);
  // Formed after the lookup and needed by DefinirDadosMsg, which must therefore run later.
  VersaoServico = platform::formatFixed(versao, 2, '.');
}

void NFeConsultaCadastro::DefinirServicoEAction() {
  // From 4.00 on, the names found by DefinirURL are kept and only blanks are filled in; older
  // layouts overwrite them.
  if (FPConfiguracoesNFe().Geral().VersaoDF() >= ve400) {
    if (Servico.empty()) Servico = GetUrlWsd() + "CadConsultaCadastro4";
    if (SoapAction.empty()) SoapAction = Servico + "/consultaCadastro";
  } else {
    Servico = GetUrlWsd() + "CadConsultaCadastro2";
    SoapAction = Servico;
  }
}

void NFeConsultaCadastro::DefinirDadosMsg() {
  ConsCad cons;
  cons.UF = UF;
  cons.IE = FIE;
  cons.CNPJ = FCNPJ;
  cons.CPF = FCPF;
  cons.Versao = VersaoServico;
  DadosMsg = cons.GerarXML();
  // For Mato Grosso the body element is the method's name, so the usual message element goes
  // inside it as part of the data.
  if (corpoMatoGrosso()) DadosMsg = "<nfeDadosMsg>" + DadosMsg + "</nfeDadosMsg>";
}

std::string NFeConsultaCadastro::GerarUFSoap() {
  const int codigo = UFtoCUF(UF);
  // A state without a code comes back negative and is sent as 0, so the header holds no minus
  // sign.
  return "<cUF>" + std::to_string(codigo < 0 ? 0 : codigo) + "</cUF>";
}

bool NFeConsultaCadastro::TratarResposta() {
  RetWS = ExtrairConteudo(RetornoWS,
                          {"consultaCadastroResult", "consultaCadastro2Result", "nfeResultMsg", "consultaCadastro4Result"});
  VerificarSemResposta();
  FRetConsCad.XmlRetorno = RetWS;
  FRetConsCad.LerXML();
  Fversao = FRetConsCad.versao;
  FverAplic = FRetConsCad.verAplic;
  FcStat = FRetConsCad.cStat;
  FxMotivo = FRetConsCad.xMotivo;
  FdhCons = FRetConsCad.dhCons;
  FcUF = FRetConsCad.cUF;
  Msg = FxMotivo;
  // Only these two statuses count as success; with any other the code and reason are still
  // available in the fields and in Msg.
  return FcStat == 111 || FcStat == 112;
}

// Reads the parsed reply directly, so the texts match what TratarResposta last received.
std::string NFeConsultaCadastro::GerarMsgLog() {
  return r::LinhaLog("Versão Layout", FRetConsCad.versao) + r::LinhaLog("Versão Aplicativo", FRetConsCad.verAplic) +
         r::LinhaLog("Status Código", std::to_string(FRetConsCad.cStat)) +
         r::LinhaLog("Status Descrição", FRetConsCad.xMotivo) + r::LinhaLog("UF", CUFtoUF(FRetConsCad.cUF)) +
         r::LinhaLog("Consulta", r::DataHoraLog(FRetConsCad.dhCons));
}

void NFeConsultaCadastro::DefinirDadosIntegrador() {
  NFeWebService::DefinirDadosIntegrador();
  // The method name stays the same whichever service name was chosen; only the version follows the
  // settings.
  DefinirMetodoIntegrador("CadConsultaCadastro2Soap12", VersaoDFToStr(FPConfiguracoesNFe().Geral().VersaoDF()));
}

}  // namespace fiscal::webservices
