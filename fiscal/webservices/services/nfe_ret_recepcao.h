#pragma once
// The receipt query (consReciNFe) of a batch sent asynchronously.
// ReciboNFeWebService holds what the polling service and the single query
// share: the address by the batch's layout, the request and the reading of the
// reply. NFeRetRecepcao polls: it waits, queries, queries again while the batch
// is in process (cStat 105), then applies each protocol to its note, builds and
// saves the processed notes and lists the notes not confirmed.

#include <cstdint>
#include <memory>
#include <string>

#include "fiscal/webservices/services/espera.h"
#include "fiscal/webservices/services/nfe_web_service.h"
#include "fiscal/webservices/services/ret_cons_reci_dfe.h"

namespace fiscal {
class NotasFiscais;
}

namespace fiscal::webservices {

class ReciboNFeWebService : public NFeWebService {
public:
  ReciboNFeWebService(FyxoNFe &AOwner, NotasFiscais &ANotasFiscais);

  std::string Recibo() const;
  void SetRecibo(const std::string &Valor) { FRecibo = Valor; }

  const std::string &versao() const { return Fversao; }
  TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
  const std::string &verAplic() const { return FverAplic; }
  int32_t cStat() const { return FcStat; }
  int32_t cUF() const { return FcUF; }
  const std::string &xMotivo() const { return FxMotivo; }
  int32_t cMsg() const { return FcMsg; }
  const std::string &xMsg() const { return FxMsg; }
  const RetConsReciDFe &NFeRetorno() const { return *FNFeRetorno; }

protected:
  void InicializarServico() override;
  void DefinirServicoEAction() override;
  void DefinirURL() override;
  void DefinirDadosMsg() override;
  void DefinirDadosIntegrador() override;
  void FinalizarServico() override;

  // The reply fields emptied and a new reader (each service's Clear).
  void limparResposta();
  // Steps shared by both replies: the result element, its decoding and reading,
  // the fields.
  void lerResposta();
  std::string logComum() const;

  NotasFiscais &FNotasFiscais;
  std::string FRecibo;
  std::string Fversao;
  TpcnTipoAmbiente FTpAmb = taProducao;
  std::string FverAplic;
  int32_t FcStat = 0;
  int32_t FcUF = 0;
  std::string FxMotivo;
  int32_t FcMsg = 0;
  std::string FxMsg;
  TpcnVersaoDF FVersaoDF = ve400;
  std::unique_ptr<RetConsReciDFe> FNFeRetorno;

private:
  TSSLType sslAntes_ = LT_TLSv1_2;
  std::string cabecalhoAntes_;
};

class NFeRetRecepcao : public ReciboNFeWebService {
public:
  NFeRetRecepcao(FyxoNFe &AOwner, NotasFiscais &ANotasFiscais);

  std::string NomeClasse() const override { return "TNFeRetRecepcao"; }
  void Clear() override;
  // The whole polling loop; true when at least one note of the collection is
  // confirmed.
  bool Executar() override;
  bool TratarRespostaFinal();
  // The receipt queries the last Executar made.
  int Consultas() const { return FConsultas; }
  // Drops the last reply without wiping the protocols it gave its notes (the
  // next Clear wipes those of the reply it still holds): a batch sent again
  // keeps the notes the first sending settled.
  void EsquecerResposta();

  const std::string &Protocolo() const { return FProtocolo; }
  const std::string &ChaveNFe() const { return FChaveNFe; }

  // The waits of the loop; the system's sleep unless one is given.
  void SetEspera(Espera &espera) { espera_ = &espera; }

protected:
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
  std::string GerarPrefixoArquivo() override;

private:
  std::string FProtocolo;
  std::string FChaveNFe;
  Espera *espera_ = &EsperaDoSistema::instancia();
  int FConsultas = 0;
};

} // namespace fiscal::webservices
