#pragma once
// The NF-e component (models 55 and 65): the fiscal component base specialised for the NF-e
// family. It answers the services' model questions (prefix, namespace, status classes, schema
// files), keeps the status the services set while they run, links a DANFE printer both ways, and
// computes the contingency key and the NFC-e addresses and QR code. It owns its notes; sending
// them, events, queries, voiding, the security code and distribution run through the services
// container the web-service side gives it (servicos_nfe.h).

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fiscal/component/fyxo_dfe.h"
#include "fiscal/component/fyxo_dfe_danfe_report.h"
#include "fiscal/component/notas_carregadas.h"
#include "fiscal/component/notas_fiscais.h"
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

  // The component's own notes.
  fiscal::NotasFiscais& NotasFiscais() { return *notasFiscais_; }
  const fiscal::NotasFiscais& NotasFiscais() const { return *notasFiscais_; }

  // The notes the linked printer prints when asked for no single note: those of a source set
  // here (not owned: a source that goes away is dropped), else the component's own notes while
  // it holds any; none otherwise.
  NotasCarregadas* Notas() const;
  void SetNotas(NotasCarregadas* Value) { notas_.set(Value); }

  // Writes the event batch's XML into the stream, emptied first.
  bool GravarStream(std::stringstream& AStream);

  // Sends the notes as one batch (at most 50) after signing the ones not signed yet and validating
  // them (a signed note goes byte for byte as signed), and prints the confirmed ones when asked and
  // a DANFE printer is linked.
  bool Enviar(const std::string& ALote, bool Imprimir = true, bool Sincrono = false, bool Zipado = false);
  bool Enviar(int64_t ALote, bool Imprimir = true, bool Sincrono = false, bool Zipado = false);

  // Events (at most 20 a batch), queries, voiding, security code and distribution.
  bool EnviarEvento(int64_t idLote);
  bool Cancelamento(const std::string& AJustificativa, int64_t ALote = 0);
  bool EnviarCartaCorrecao(int64_t idLote);
  bool Consultar(const std::string& AChave = {}, bool AExtrairEventos = false);
  bool Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int AAno, int ASerie,
                  int ANumInicial, int ANumFinal);
  bool AdministrarCSC(const std::string& ARaizCNPJ, TpcnIndOperacao AIndOP, int AIdCSC,
                      const std::string& ACodigoCSC);
  bool DistribuicaoDFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU,
                       const std::string& ANSU, const std::string& AchNFe);
  bool DistribuicaoDFePorUltNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU);
  bool DistribuicaoDFePorNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& ANSU);
  bool DistribuicaoDFePorChaveNFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AchNFe);

  void ImprimirEvento();
  void ImprimirEventoPDF();
  void ImprimirInutilizacao();
  void ImprimirInutilizacaoPDF();
  void EnviarEmailEvento(const std::string& sPara, const std::string& sAssunto,
                         const std::vector<std::string>* sMensagem = nullptr,
                         const std::vector<std::string>* sCC = nullptr,
                         const std::vector<std::string>* Anexos = nullptr,
                         const std::vector<std::string>* sReplyTo = nullptr);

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
  // The parts the web-service side gives; a missing one raises "... não associado".
  WebServicesNFe& servicos();
  EventoNFeLote& lote();
  // Runs a distribution form, reporting the service's Msg when it returns false.
  bool distribuicao(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU, const std::string& ANSU,
                    const std::string& AchNFe);
  // Step 3 of EnviarEvento for event i: sequence, environment, and the matching note's data.
  void completarEvento(int i);

  std::unique_ptr<fiscal::NotasFiscais> notasFiscais_;
  std::unique_ptr<CartaCorrecaoNFe> cartaCorrecao_;
  std::unique_ptr<EventoNFeLote> eventoNFe_;
  std::unique_ptr<InutNFeRequisicao> inutNFe_;
  std::unique_ptr<WebServicesNFe> webServices_;
  TStatusFyxoNFe status_ = stIdle;
  platform::Link<FyxoDFeDANFeReport> danfe_;
  platform::Link<NotasCarregadas> notas_;
};

}  // namespace fiscal
