#include "fiscal/webservices/services/web_services.h"

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "platform/text.h"

namespace fiscal::webservices {

WebServices::WebServices(FyxoNFe& AOwner)
    : FFyxoNFe(AOwner),
      FStatusServico(std::make_unique<NFeStatusServico>(AOwner)),
      FEnviar(std::make_unique<NFeRecepcao>(AOwner, AOwner.NotasFiscais())),
      FRetorno(std::make_unique<NFeRetRecepcao>(AOwner, AOwner.NotasFiscais())),
      FRecibo(std::make_unique<NFeRecibo>(AOwner, AOwner.NotasFiscais())),
      FConsulta(std::make_unique<NFeConsulta>(AOwner, AOwner.NotasFiscais())),
      FInutilizacao(std::make_unique<NFeInutilizacao>(AOwner)),
      FConsultaCadastro(std::make_unique<NFeConsultaCadastro>(AOwner)),
      FAdministrarCSCNFCe(std::make_unique<fiscal::webservices::AdministrarCSCNFCe>(AOwner)),
      FDistribuicaoDFe(std::make_unique<fiscal::webservices::DistribuicaoDFe>(AOwner)),
      FEnvioWebService(std::make_unique<NFeEnvioWebService>(AOwner)) {
  auto* lote = dynamic_cast<EventoNFeComponente*>(AOwner.EventoNFe());
  EventoNFe* evento = lote ? &lote->Modelo() : (FEventoProprio = std::make_unique<EventoNFe>()).get();
  FEnvEvento = std::make_unique<NFeEnvEvento>(AOwner, *evento);
}

bool WebServices::Envia(const std::string& ALote, bool ASincrono, bool AZipado) {
  FEnviar->Clear();
  FRetorno->Clear();
  FEnviar->SetLote(ALote);
  FEnviar->Sincrono = ASincrono;
  FEnviar->Zipado = AZipado;
  // The mode the batch went in: an NFC-e always goes synchronously, whatever was asked.
  auto sincrono = [this] { return FEnviar->Sincrono; };
  // A synchronous batch the authority only received (103, with a receipt) may be authorised a
  // moment later: it is polled like an asynchronous one instead of being reported as a failure
  // that a resend would then meet as a duplicate.
  const bool recebidoParaProcessar = [&] {
    const bool aceito = FEnviar->Executar();
    return aceito || (sincrono() && FEnviar->cStat() == 103 && !FEnviar->Recibo().empty());
  }();
  if (!recebidoParaProcessar) FFyxoNFe.GerarException(FEnviar->Msg);
  if (sincrono() && (FEnviar->Recibo().empty() || FEnviar->cStat() != 103)) return true;
  FRetorno->SetRecibo(FEnviar->Recibo());
  if (!FRetorno->Executar()) FFyxoNFe.GerarException(FRetorno->Msg);
  return true;
}

bool WebServices::Envia(int64_t ALote, bool ASincrono, bool AZipado) {
  return Envia(std::to_string(ALote), ASincrono, AZipado);
}

void WebServices::Inutiliza(const std::string& ACNPJ, const std::string& AJustificativa, int Ano, int Modelo,
                            int Serie, int NumeroInicial, int NumeroFinal) {
  const std::string CNPJ = platform::onlyDigits(ACNPJ);
  if (!ValidarCNPJouCPF(CNPJ)) throw EFyxoNFeException("CNPJ: " + CNPJ + ", inválido.");
  auto& servico = *FInutilizacao;
  servico.CNPJ = CNPJ;
  servico.Modelo = Modelo;
  servico.Serie = Serie;
  servico.Ano = Ano;
  servico.NumeroInicial = NumeroInicial;
  servico.NumeroFinal = NumeroFinal;
  servico.SetJustificativa(AJustificativa);
  if (!servico.Executar()) FFyxoNFe.GerarException(servico.Msg);
}

void WebServices::SetAdministrarCSCNFCe(const std::string& RaizCNPJ, TpcnIndOperacao indOp, int IdCSC,
                                        const std::string& CodigoCSC) {
  auto& servico = *FAdministrarCSCNFCe;
  servico.RaizCNPJ = RaizCNPJ;
  servico.indOP = indOp;
  servico.idCsc = IdCSC;
  servico.codigoCsc = CodigoCSC;
}

void WebServices::SetDistribuicaoDFe(int cUFAutor, const std::string& CNPJCPF, const std::string& ultNSU,
                                     const std::string& NSU, const std::string& chNFe) {
  auto& servico = *FDistribuicaoDFe;
  servico.cUFAutor = cUFAutor;
  servico.CNPJCPF = CNPJCPF;
  servico.ultNSU = ultNSU;
  servico.NSU = NSU;
  servico.chNFe = chNFe;
}

}  // namespace fiscal::webservices
