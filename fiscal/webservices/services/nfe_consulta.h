#pragma once
// The protocol query: the situation of one NF-e or NFC-e by its access key
// (consSitNFe). The reply gives the authorisation protocol, an old layout's
// cancellation record and the events registered for the note; when the note is
// loaded in the component, the protocol goes into it, its XML is rebuilt as a
// processed note and the files the settings ask for are saved.

#include <cstdint>
#include <string>
#include <vector>

#include "fiscal/nfe/proc_nfe.h"
#include "fiscal/webservices/services/nfe_web_service.h"
#include "fiscal/webservices/services/ret_cons_sit_nfe.h"

namespace fiscal {
class NotasFiscais;
class NotaFiscal;
} // namespace fiscal

namespace fiscal::webservices {

class NFeConsulta : public NFeWebService {
public:
  NFeConsulta(FyxoNFe &AOwner, NotasFiscais &ANotasFiscais);

  std::string NomeClasse() const override { return "TNFeConsulta"; }
  void Clear() override;

  const std::string &NFeChave() const { return FNFeChave; }
  // Keeps the digits of a valid key; raises EFyxoNFeException "Chave "<text>"
  // inválida." otherwise.
  void SetNFeChave(const std::string &AValue);
  bool ExtrairEventos = false;
  // When set, an authorisation whose digVal differs from the digest of the
  // loaded note's signature is not applied to it, whatever ValidarDigest says:
  // the query raises "O arquivo da nota não corresponde ao autorizado pela
  // SEFAZ" (the batch sending settles its notes so; never a processed note
  // made of another version of the key).
  bool ConferirDigest = false;

  const std::string &Protocolo() const { return FProtocolo; }
  const platform::DateTime &DhRecbto() const { return FDhRecbto; }
  const std::string &XMotivo() const { return FXMotivo; }
  const std::string &versao() const { return Fversao; }
  TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
  const std::string &verAplic() const { return FverAplic; }
  int32_t cStat() const { return FcStat; }
  int32_t cUF() const { return FcUF; }
  const std::string &RetNFeDFe() const { return FRetNFeDFe; }
  const nfe::ProcNFe &protNFe() const { return FprotNFe; }
  // The reply's protNFe element as the authority wrote it; empty when it held none.
  const std::string &XMLprotNFe() const { return FXMLprotNFe; }
  const webservices::RetCancNFe &retCancNFe() const { return FretCancNFe; }
  const RetEventoNFeCollection &procEventoNFe() const { return FprocEventoNFe; }

protected:
  void DefinirServicoEAction() override;
  void DefinirURL() override;
  void DefinirDadosMsg() override;
  void DefinirDadosIntegrador() override;
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
  std::string GerarUFSoap() override;
  std::string GerarPrefixoArquivo() override;

private:
  // Applies the reply to the queried note and saves what the settings ask for.
  void atualizarNota(NotaFiscal &nota, const RetConsSitNFe &ret);
  // Every procEventoNFe of the reply as a file of its own in the events folder.
  void SalvarEventos(const std::vector<std::string> &eventos);
  // The reply's procEventoNFe elements, each as the authority wrote it.
  std::vector<std::string> eventosDaResposta() const;

  NotasFiscais &FNotasFiscais;
  std::string FNFeChave;
  std::string FProtocolo;
  platform::DateTime FDhRecbto;
  std::string FXMotivo;
  std::string Fversao;
  TpcnTipoAmbiente FTpAmb = taProducao;
  std::string FverAplic;
  int32_t FcStat = 0;
  std::string FXMLprotNFe;
  int32_t FcUF = 0;
  std::string FRetNFeDFe;
  nfe::ProcNFe FprotNFe;
  webservices::RetCancNFe FretCancNFe;
  RetEventoNFeCollection FprocEventoNFe;
};

} // namespace fiscal::webservices
