#include "frontend/config/fabrica_componente_fiscal.h"

#include "app/dm_db.h"

namespace frontend {

ComponenteDaJanela FabricaComponenteFiscal::criar(JanelaFiscal janela) const {
  ComponenteDaJanela j =
      abrirComponenteDaJanela(janela, arquivoIni_, {dmDb_.nomeimpressora, dmDb_.largbobina}, arquivoCA_);
  if (mostrarLista_) j.componente->SSL_().SeletorCertificado = FrSelecionarCertificado::seletor(mostrarLista_);
  if (auto* servicos = dynamic_cast<fiscal::webservices::WebServices*>(j.componente->NFe().WebServices()))
    servicos->OnExibirMensagem = exibirMensagem_;
  return j;
}

}  // namespace frontend
