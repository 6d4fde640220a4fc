#pragma once
// Batch sending (enviNFe): the component's signed notes go to the authority as
// one batch, synchronously (the protocol comes back in the same call and is
// applied to its note) or asynchronously (a receipt number comes back for the
// receipt polling), plain or gzip-compressed.

#include <cstdint>
#include <memory>
#include <string>

#include "fiscal/webservices/services/nfe_web_service.h"
#include "fiscal/webservices/services/ret_cons_sit_nfe.h"
#include "fiscal/webservices/services/ret_env_nfe.h"

namespace fiscal {
class NotasFiscais;
}

namespace fiscal::webservices {

class NFeRecepcao : public NFeWebService {
public:
  // The longest message the authorities take (the text sent, so the Base64 of a
  // zipped batch).
  static constexpr size_t kTamanhoMaximoDados = 512000;

  NFeRecepcao(FyxoNFe &AOwner, NotasFiscais &ANotasFiscais);

  std::string NomeClasse() const override { return "TNFeRecepcao"; }
  void Clear() override;

  // The caller's input; survives Clear.
  std::string Lote() const;
  void SetLote(const std::string &Valor) { FLote = Valor; }
  bool Sincrono = false;
  bool Zipado = false;

  std::string Recibo() const;
  const std::string &versao() const { return Fversao; }
  TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
  const std::string &verAplic() const { return FverAplic; }
  int32_t cStat() const { return FcStat; }
  int32_t cUF() const { return FcUF; }
  const std::string &xMotivo() const { return FxMotivo; }
  const platform::DateTime &dhRecbto() const { return FdhRecbto; }
  int32_t TMed() const { return FTMed; }
  const std::string &Protocolo() const { return FProtocolo; }

  // After a run that got an answer: whether it could be read as the
  // authority's (a batch reply with its status), and the key named by a
  // synchronous answer's protocol (empty when it has none).
  bool RespostaLegivel() const { return FRespostaLegivel; }
  // Whether the answer is read as a synchronous one (a protocol in the same
  // call), and that answer's own batch status.
  bool leituraSincrona();
  int32_t cStatDoLoteSincrono() const { return FNFeRetornoSincrono->cStat; }
  const std::string &ChaveDoProtocolo() const { return FChaveDoProtocolo; }

protected:
  void InicializarServico() override;
  void DefinirServicoEAction() override;
  void DefinirURL() override;
  void DefinirDadosMsg() override;
  void DefinirDadosIntegrador() override;
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
  std::string GerarPrefixoArquivo() override;

private:
  // Applies the synchronous answer's protocol to the note whose key it names;
  // false when no note of the batch has that key.
  bool aplicarProtocolo(const std::string &ChaveNFe);

  std::string FLote;
  std::string FRecibo;
  NotasFiscais &FNotasFiscais;
  std::string Fversao;
  TpcnTipoAmbiente FTpAmb = taProducao;
  std::string FverAplic;
  int32_t FcStat = 0;
  int32_t FcUF = 0;
  std::string FxMotivo;
  platform::DateTime FdhRecbto;
  int32_t FTMed = 0;
  std::string FProtocolo;
  bool FRespostaLegivel = false;
  std::string FChaveDoProtocolo;
  TpcnVersaoDF FVersaoDF = ve400;
  std::unique_ptr<RetConsSitNFe> FNFeRetornoSincrono;
  std::unique_ptr<RetEnvNFe> FNFeRetorno;
};

// The standard Base64 of the gzip compression of the bytes; the zipped batches
// travel so.
std::string CompactarGZipBase64(const std::string &bytes);

} // namespace fiscal::webservices
