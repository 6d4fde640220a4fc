#pragma once
// The NF-e component (models 55 and 65): the fiscal component base specialised for the NF-e
// family. It answers the services' model questions (prefix, namespace, status classes, schema
// files), keeps the status the services set while they run, links a DANFE printer both ways, and
// computes the contingency key and the NFC-e addresses and QR code.

#include <string>

#include "fiscal/component/fyxo_dfe.h"
#include "fiscal/component/fyxo_dfe_danfe_report.h"
#include "fiscal/component/notas_carregadas.h"
#include "fiscal/component/settings/configuracoes_nfe.h"
#include "fiscal/nfe/nfe.h"
#include "fiscal/vocabulary/layout_nfe.h"
#include "platform/currency.h"
#include "platform/datetime.h"

namespace fiscal {

class FyxoNFe : public FyxoDFe {
 public:
  explicit FyxoNFe(FabricaServicosDFe* fabrica = nullptr);
  ~FyxoNFe() override;

  ConfiguracoesNFe& Configuracoes() { return static_cast<ConfiguracoesNFe&>(FyxoDFe::Configuracoes()); }
  const ConfiguracoesNFe& Configuracoes() const {
    return static_cast<const ConfiguracoesNFe&>(FyxoDFe::Configuracoes());
  }

  // "NFe" or "NFCe", from the general settings' ModeloDF.
  std::string GetNomeModeloDFe() const override;
  std::string GetNameSpaceURI() const override;
  std::string NomeServicoToNomeSchema(const std::string& NomeServico) const override;

  bool CstatConfirmada(int AValue) const;
  bool CstatProcessado(int AValue) const;
  bool CstatCancelada(int AValue) const;
  bool EhAutorizacao(TpcnVersaoDF AVersao, TpcnModeloDF AModelo, int AUFCodigo) const;
  TSchemaNFe IdentificaSchema(const std::string& AXML) const;
  std::string GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico);
  std::string GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico);

  // Parts the web-service side supplies; null while it is not present.
  CartaCorrecaoNFe* CartaCorrecao() const { return cartaCorrecao_.get(); }
  EventoNFeLote* EventoNFe() const { return eventoNFe_.get(); }
  InutNFeRequisicao* InutNFe() const { return inutNFe_.get(); }
  WebServicesNFe* WebServices() const { return webServices_.get(); }

  TStatusFyxoNFe Status() const { return status_; }
  void SetStatus(TStatusFyxoNFe stNewStatus);

  FyxoDFeDANFeReport* DANFE() const { return danfe_.get(); }
  void SetDANFE(FyxoDFeDANFeReport* Value);

  // The notes the linked printer prints when asked for no single note; none while no source is
  // set. Not owned: a source that goes away leaves the component without notes.
  NotasCarregadas* Notas() const { return notas_.get(); }
  void SetNotas(NotasCarregadas* Value) { notas_.set(Value); }

  void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                   const std::vector<std::string>* sMensagem = nullptr, const std::vector<std::string>* sCC = nullptr,
                   const std::vector<std::string>* Anexos = nullptr, std::istream* StreamNFe = nullptr,
                   const std::string& NomeArq = {}, const std::vector<std::string>* sReplyTo = nullptr,
                   const std::vector<std::string>* sBCC = nullptr) override;

  // The address lookups with the component's own settings (contingency authority, state, layout).
  using FyxoDFe::LerServicoDeParams;
  using FyxoDFe::LerVersaoDeParams;
  void LerServicoDeParams(TLayOut LayOutServico, double& Versao, std::string& URL, std::string& Servico,
                          std::string& SoapAction);
  std::string LerVersaoDeParams(TLayOut LayOutServico);

  // The 36-digit key printed on DANFEs issued in contingency on security paper.
  std::string GerarChaveContingencia(const nfe::NFe& FNFe) const;
  TpcnVersaoQrCode AjustarVersaoQRCode(TpcnVersaoQrCode AVersaoQRCode, TpcnVersaoDF AVersaoXML) const;
  std::string GetURLConsultaNFCe(int CUF, TpcnTipoAmbiente TipoAmbiente, double Versao);
  std::string GetURLQRCode(int CUF, TpcnTipoAmbiente TipoAmbiente, const std::string& AChaveNFe,
                           const std::string& Destinatario, const platform::DateTime& DataHoraEmissao,
                           platform::Currency ValorTotalNF, platform::Currency ValorTotalICMS,
                           const std::string& DigestValue, double Versao);

 private:
  static std::unique_ptr<fiscal::Configuracoes> CriarConfiguracoesNFe(FyxoDFe& dono);

  std::unique_ptr<CartaCorrecaoNFe> cartaCorrecao_;
  std::unique_ptr<EventoNFeLote> eventoNFe_;
  std::unique_ptr<InutNFeRequisicao> inutNFe_;
  std::unique_ptr<WebServicesNFe> webServices_;
  TStatusFyxoNFe status_ = stIdle;
  platform::Link<FyxoDFeDANFeReport> danfe_;
  platform::Link<NotasCarregadas> notas_;
};

}  // namespace fiscal
