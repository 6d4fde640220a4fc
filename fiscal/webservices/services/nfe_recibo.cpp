/*
 * Asks once about a batch receipt and reports the answer, sharing the reading and the log text
 * with its base ReciboNFeWebService.
 */
#include "fiscal/webservices/services/nfe_recibo.h"

#include "fiscal/component/fyxo_nfe.h"

namespace fiscal::webservices {

NFeRecibo::NFeRecibo(FyxoNFe &AOwner, NotasFiscais &ANotasFiscais)
    : ReciboNFeWebService(AOwner, ANotasFiscais) {
  NFeRecibo::Clear();
}

void NFeRecibo::Clear() {
  // Goes straight to NFeWebService for the common reset, then limparResposta empties the reply
  // fields.
  NFeWebService::Clear();
  FPStatus = stNFeRecibo;
  FPLayout = LayNfeRetRecepcao;
  ArqEnv = "ped-rec";
  ArqResp = "pro-rec";
  limparResposta();
}

bool NFeRecibo::TratarResposta() {
  lerResposta();
  Msg = FxMotivo;
  return FcStat == 104;
}

void NFeRecibo::FinalizarServico() {
  ReciboNFeWebService::FinalizarServico();
  NFeOwner().SetStatus(stIdle);
}

std::string NFeRecibo::GerarMsgLog() { return logComum(); }

} // namespace fiscal::webservices
