#include "fiscal/webservices/services/web_services.h"

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "platform/text.h"

namespace fiscal::webservices {

WebServices::WebServices(FyxoNFe& AOwner)
    : FFyxoNFe(AOwner),
      FStatusServico(std::make_unique<NFeStatusServico>(AOwner)),
      FInutilizacao(std::make_unique<NFeInutilizacao>(AOwner)),
      FConsultaCadastro(std::make_unique<NFeConsultaCadastro>(AOwner)),
      FAdministrarCSCNFCe(std::make_unique<fiscal::webservices::AdministrarCSCNFCe>(AOwner)),
      FDistribuicaoDFe(std::make_unique<fiscal::webservices::DistribuicaoDFe>(AOwner)),
      FEnvioWebService(std::make_unique<NFeEnvioWebService>(AOwner)) {
  auto* lote = dynamic_cast<EventoNFeComponente*>(AOwner.EventoNFe());
  EventoNFe* evento = lote ? &lote->Modelo() : (FEventoProprio = std::make_unique<EventoNFe>()).get();
  FEnvEvento = std::make_unique<NFeEnvEvento>(AOwner, *evento);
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
