/*
 * Sends a status request for the configured environment and state and keeps the reply in public
 * fields, which Clear presets. TratarResposta fills them and succeeds on cStat 107 alone. It
 * depends on URL being set already, because the address decides whether the reception time is
 * corrected. It can also change the shared configuration: the average time reported becomes the
 * wait that NFeRetRecepcao::Executar makes before its first query.
 */
#include "fiscal/webservices/services/nfe_status_servico.h"

#include <cstdio>
#include <cstdlib>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/state_table.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "fiscal/webservices/services/cons_stat_serv.h"
#include "fiscal/webservices/services/horario_verao.h"

namespace fiscal::webservices {

namespace {

// A null date gives an empty text, so the log shows a blank and not a row of zeros.
std::string dataHoraOuVazio(const platform::DateTime& d) {
  if (d.isNull()) return {};
  char texto[32];
  std::snprintf(texto, sizeof texto, "%02d/%02d/%04d %02d:%02d:%02d", d.date.day, d.date.month, d.date.year,
                d.time.hour, d.time.minute, d.time.second);
  return texto;
}

// Puts date and time on one scale so that differences hold across midnight: 23:59:30 and 00:00:10
// of the next day are 40 seconds apart.
int64_t segundos(const platform::DateTime& d) {
  return d.date.serial() * 86400 + d.time.hour * 3600 + d.time.minute * 60 + d.time.second;
}

}  // namespace

NFeStatusServico::NFeStatusServico(FyxoNFe& AOwner) : NFeWebService(AOwner) { NFeStatusServico::Clear(); }

void NFeStatusServico::Clear() {
  NFeWebService::Clear();
  FPStatus = stNFeStatusServico;
  FPLayout = LayNfeStatusServico;
  ArqEnv = "ped-sta";
  ArqResp = "sta";
  versao.clear();
  verAplic.clear();
  cStat = 0;
  xMotivo.clear();
  dhRecbto = {};
  TMed = 0;
  dhRetorno = {};
  xObs.clear();
  tpAmb = FPConfiguracoesNFe().WebServices().Ambiente();
  cUF = FPConfiguracoesNFe().WebServices().UFCodigo();
}

void NFeStatusServico::DefinirServicoEAction() {
  auto& geral = FPConfiguracoesNFe().Geral();
  if (geral.VersaoDF() >= ve400) {
    // The address table's values stand; only missing ones are completed.
    if (Servico.empty()) Servico = GetUrlWsd() + "NFeStatusServico4";
    if (SoapAction.empty()) SoapAction = Servico + "/nfeStatusServicoNF";
  } else if (FPConfiguracoesNFe().WebServices().UFCodigo() == 29 && geral.ModeloDF() == moNFe &&
             geral.VersaoDF() == ve310 && geral.FormaEmissao() == teNormal) {
    // Needs all four conditions together: state code 29, model NF-e, version 3.10 and normal
    // emission. If one fails, the service name ending in 2 is used, whose action equals its name.
    Servico = GetUrlWsd() + "NfeStatusServico";
    SoapAction = Servico + "/NfeStatusServicoNF";
  } else {
    Servico = GetUrlWsd() + "NfeStatusServico2";
    SoapAction = Servico;
  }
}

void NFeStatusServico::DefinirDadosMsg() {
  ConsStatServ cons(VersaoServico, "xmlns=\"" + NFeOwner().GetNameSpaceURI() + "\"", "", true);
  // Taken from the configuration and not from this object's tpAmb and cUF, which an earlier reply
  // may have overwritten.
  cons.tpAmb = FPConfiguracoesNFe().WebServices().Ambiente();
  cons.cUF = FPConfiguracoesNFe().WebServices().UFCodigo();
  DadosMsg = cons.GerarXML();
}

// Takes an hour off a time from the SVRS servers when it lies more than 50 minutes from the local
// clock and the state is not in daylight saving time. Received 15:00 with the clock at 14:01 is 59
// minutes apart and becomes 14:00. Other addresses and null times pass through unchanged.
platform::DateTime NFeStatusServico::corrigirRecebimentoSVRS(const platform::DateTime& recebido) {
  if (URL.find(HostSVRS) == std::string::npos || recebido.isNull()) return recebido;
  platform::DateTime agora = Relogio().now();
  // Whole minutes, the remainder dropped: 50 minutes and 59 seconds count as 50 and bring no
  // correction.
  int64_t minutos = std::llabs(segundos(agora) - segundos(recebido)) / 60;
  if (minutos > 50 && !EstaNoHorarioDeVerao(recebido, CUFtoUF(cUF))) return recebido.addSeconds(-3600);
  return recebido;
}

bool NFeStatusServico::TratarResposta() {
  RetWS = ExtrairConteudo(RetornoWS, {"nfeStatusServicoNF2Result", "NfeStatusServicoNFResult", "nfeResultMsg"});
  VerificarSemResposta();

  RetConsStatServ ret;
  ret.XmlRetorno = RetWS;
  ret.LerXml();

  versao = ret.versao;
  tpAmb = ret.tpAmb;
  verAplic = ret.verAplic;
  cStat = ret.cStat;
  xMotivo = ret.xMotivo;
  // Assigned before the reception time is corrected, because the daylight saving test reads cUF.
  cUF = ret.cUF;
  dhRecbto = corrigirRecebimentoSVRS(ret.dhRecbto);
  TMed = ret.tMed;
  dhRetorno = ret.dhRetorno;
  xObs = ret.xObs;
  Msg = xMotivo + "\r\n" + xObs;

  auto& ws = FPConfiguracoesNFe().WebServices();
  // The reply gives seconds and the setting takes milliseconds: an average time of 2 becomes a
  // wait of 2000.
  if (ws.AjustaAguardaConsultaRet()) ws.setAguardarConsultaRet(static_cast<uint32_t>(TMed) * 1000);
  return cStat == 107;
}

std::string NFeStatusServico::GerarMsgLog() {
  return "Versão Layout: " + versao + " \r\nAmbiente: " + TpAmbToStr(tpAmb) + "\r\nVersão Aplicativo: " + verAplic +
         " \r\nStatus Código: " + std::to_string(cStat) + "\r\nStatus Descrição: " + xMotivo +
         "\r\nUF: " + CUFtoUF(cUF) + "\r\nRecebimento: " + dataHoraOuVazio(dhRecbto) +
         "\r\nTempo Médio: " + std::to_string(TMed) + "\r\nRetorno: " + dataHoraOuVazio(dhRetorno) +
         "\r\nObservação: " + xObs + "\r\n";
}

// The exception's own text is not carried into this message.
std::string NFeStatusServico::GerarMsgErro(const std::exception&) {
  return "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";
}

void NFeStatusServico::DefinirDadosIntegrador() {
  NFeWebService::DefinirDadosIntegrador();
  DefinirMetodoIntegrador("NfeStatusServico2Soap12", VersaoDFToStr(FPConfiguracoesNFe().Geral().VersaoDF()));
}

}  // namespace fiscal::webservices
