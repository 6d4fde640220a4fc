#pragma once
// The services the NF-e component owns, one instance of each, made with the component; and the
// factory that gives each NF-e component its facade and its services.

#include <functional>
#include <memory>
#include <string>

#include "fiscal/component/fabrica_servicos_dfe.h"
#include "fiscal/webservices/events/evento_nfe_componente.h"
#include "fiscal/webservices/events/nfe_env_evento.h"
#include "fiscal/webservices/security/fabrica_dfe_ssl.h"
#include "fiscal/webservices/services/administrar_csc_nfce.h"
#include "fiscal/webservices/services/distribuicao_dfe.h"
#include "fiscal/webservices/services/inut_nfe.h"
#include "fiscal/webservices/services/nfe_consulta_cadastro.h"
#include "fiscal/webservices/services/nfe_inutilizacao.h"
#include "fiscal/webservices/services/nfe_envio_web_service.h"
#include "fiscal/webservices/services/nfe_status_servico.h"
#include "fiscal/webservices/services/nfe_consulta.h"
#include "fiscal/webservices/services/nfe_recepcao.h"
#include "fiscal/webservices/services/nfe_recibo.h"
#include "fiscal/webservices/services/nfe_ret_recepcao.h"

namespace fiscal::webservices {

class WebServices : public ::fiscal::WebServicesNFe {
 public:
  explicit WebServices(FyxoNFe& AOwner);

  FyxoNFe& FyxoNFeOwner() { return FFyxoNFe; }
  NFeStatusServico& StatusServico() { return *FStatusServico; }
  NFeRecepcao& Enviar() { return *FEnviar; }
  NFeRetRecepcao& Retorno() { return *FRetorno; }
  NFeRecibo& Recibo() { return *FRecibo; }
  NFeConsulta& Consulta() { return *FConsulta; }
  NFeEnvioWebService& EnvioWebService() { return *FEnvioWebService; }
  NFeEnvEvento& EnvEvento() { return *FEnvEvento; }
  NFeInutilizacao& Inutilizacao() { return *FInutilizacao; }
  NFeConsultaCadastro& ConsultaCadastro() { return *FConsultaCadastro; }
  fiscal::webservices::AdministrarCSCNFCe& AdministrarCSCNFCe() { return *FAdministrarCSCNFCe; }
  fiscal::webservices::DistribuicaoDFe& DistribuicaoDFe() { return *FDistribuicaoDFe; }

  // Sends the component's notes as one batch and, for a batch answered with a receipt, polls for
  // the protocols. An answer that leaves a note's fate open (no answer in time, a dropped
  // connection, HTTP 5xx, an answer that cannot be read, a protocol naming no note of the batch,
  // 204, 539, a batch still in process when the polling gives up) is settled by the protocol
  // query of that note: authorised there, the note is processed and saved as if the answer had
  // come; 217 after a lost or unreadable answer sends the same signed note once more (never a new
  // key); 217 after 539 is a refusal (the 539's text names the key that holds the number).
  // Outcomes: true when the notes are authorised (an asynchronous batch: at least one); a
  // refusal raises the authority's reason (or the list of notes not confirmed) unless the
  // component's log marks it handled, the refused note's procNFe holding cStat and xMotivo; an
  // outcome still unknown raises EFyxoNFeEnvioIncerto with the keys, whatever the log says.
  // A failure before anything reached the authority raises as before.
  bool Envia(const std::string& ALote, bool ASincrono, bool AZipado) override;
  bool Envia(int64_t ALote, bool ASincrono, bool AZipado);
  void EnviarClear() override { FEnviar->Clear(); }
  void RetornoClear() override { FRetorno->Clear(); }

  void SetConsultaNFeChave(const std::string& NFeChave) override { FConsulta->SetNFeChave(NFeChave); }
  void SetConsultaExtrairEventos(bool ExtrairEventos) override { FConsulta->ExtrairEventos = ExtrairEventos; }
  bool ConsultaExecutar() override { return FConsulta->Executar(); }
  std::string ConsultaProtocolo() const override { return FConsulta->Protocolo(); }
  std::string ConsultaMsg() const override { return FConsulta->Msg; }

  // Voids a range of numbers: the issuer's digits must be a valid CNPJ or CPF ("CNPJ: <digits>,
  // inválido." otherwise, nothing sent); a run that returns false raises the service's Msg.
  void Inutiliza(const std::string& ACNPJ, const std::string& AJustificativa, int Ano, int Modelo, int Serie,
                 int NumeroInicial, int NumeroFinal) override;

  // The component's event, security-code and distribution operations run these services.
  void SetEnvEventoIdLote(int64_t idLote) override { FEnvEvento->idLote = idLote; }
  bool EnvEventoExecutar() override { return FEnvEvento->Executar(); }
  std::string EnvEventoMsg() const override { return FEnvEvento->Msg; }
  std::string EnvEventoRetornoXMotivo() const override { return FEnvEvento->EventoRetorno().xMotivo; }
  void SetAdministrarCSCNFCe(const std::string& RaizCNPJ, TpcnIndOperacao indOp, int IdCSC,
                             const std::string& CodigoCSC) override;
  bool AdministrarCSCNFCeExecutar() override { return FAdministrarCSCNFCe->Executar(); }
  std::string AdministrarCSCNFCeMsg() const override { return FAdministrarCSCNFCe->Msg; }
  void SetDistribuicaoDFe(int cUFAutor, const std::string& CNPJCPF, const std::string& ultNSU, const std::string& NSU,
                          const std::string& chNFe) override;
  bool DistribuicaoDFeExecutar() override { return FDistribuicaoDFe->Executar(); }
  std::string DistribuicaoDFeMsg() const override { return FDistribuicaoDFe->Msg; }

  // How every service of the container shows a logged line to the operator when
  // WebServices.Visualizar is set (a service's own OnExibirMensagem comes first).
  std::function<void(const std::string& Mensagem)> OnExibirMensagem;

 private:
  // One note of a batch being sent, and what the answers said of it so far.
  enum class Situacao { Pendente, Autorizada, Recusada, Duvida, Duplicada, OutraChave, Incerta };
  struct NotaDoLote {
    NotaFiscal* nota;
    Situacao situacao = Situacao::Pendente;
    std::string motivo;
    bool podeReenviar = true;  // a batch still in process is never sent again
  };
  enum class RespostaConsulta { Autorizada, NaoConsta, Falhou };
  // One sending of the batch (`reenvio`: the second, of notes the authority did not know) and the
  // polling of its receipt; each pending note gets what the answers say of it. `recusa` is the
  // text a refusal of the batch raises.
  void enviarLote(const std::string& ALote, bool ASincrono, bool AZipado, bool reenvio,
                  std::vector<NotaDoLote>& notas, std::string& recusa);
  void pollarRecibo(std::vector<NotaDoLote>& notas, std::string& recusa);
  RespostaConsulta consultar(NotaFiscal& nota, std::string& motivo);

  FyxoNFe& FFyxoNFe;
  // Made in the order the component expects; freed in the reverse.
  std::unique_ptr<NFeStatusServico> FStatusServico;
  std::unique_ptr<NFeRecepcao> FEnviar;
  std::unique_ptr<NFeRetRecepcao> FRetorno;
  std::unique_ptr<NFeRecibo> FRecibo;
  std::unique_ptr<NFeConsulta> FConsulta;
  std::unique_ptr<NFeInutilizacao> FInutilizacao;
  std::unique_ptr<NFeConsultaCadastro> FConsultaCadastro;
  std::unique_ptr<fiscal::webservices::AdministrarCSCNFCe> FAdministrarCSCNFCe;
  std::unique_ptr<fiscal::webservices::DistribuicaoDFe> FDistribuicaoDFe;
  std::unique_ptr<NFeEnvioWebService> FEnvioWebService;
  // The event service sends the component's event batch; a component without one gets one here.
  std::unique_ptr<EventoNFe> FEventoProprio;
  std::unique_ptr<NFeEnvEvento> FEnvEvento;
  bool FPollou = false;  // the last batch sent was polled by its receipt
};

// Registered once by main(): every component gets the web-service side's facade and, for NF-e,
// its services.
class FabricaServicosNFe : public FabricaDFeSSL {
 public:
  std::unique_ptr<::fiscal::WebServicesNFe> CriarWebServices(FyxoNFe& nfe) override {
    return std::make_unique<WebServices>(nfe);
  }
  std::unique_ptr<::fiscal::EventoNFeLote> CriarEventoNFe(FyxoNFe&) override {
    return std::make_unique<EventoNFeComponente>();
  }
  std::unique_ptr<::fiscal::CartaCorrecaoNFe> CriarCartaCorrecao(FyxoNFe&) override {
    return std::make_unique<CartaCorrecao>();
  }
  std::unique_ptr<::fiscal::InutNFeRequisicao> CriarInutNFe(FyxoNFe&) override { return std::make_unique<InutNFe>(); }
};

}  // namespace fiscal::webservices
