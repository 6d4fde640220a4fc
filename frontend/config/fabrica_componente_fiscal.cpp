#include "frontend/config/fabrica_componente_fiscal.h"

#include "app/dm_db.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfce_fortes.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfe_rl.h"

namespace frontend {

ComponenteDaJanela FabricaComponenteFiscal::criar(JanelaFiscal janela) const {
  ComponenteDaJanela j =
      abrirComponenteDaJanela(janela, arquivoIni_, {dmDb_.nomeimpressora, dmDb_.largbobina}, arquivoCA_);
  if (mostrarLista_) j.componente->SSL_().SeletorCertificado = FrSelecionarCertificado::seletor(mostrarLista_);
  if (auto* servicos = dynamic_cast<fiscal::webservices::WebServices*>(j.componente->NFe().WebServices()))
    servicos->OnExibirMensagem = exibirMensagem_;
  auto& impressora = j.componente->impressoraDaJanela();
  if (auto* a4 = dynamic_cast<fiscal::printing::FyxoNFeDANFeRL*>(&impressora)) a4->setPreviewPort(preview_);
  if (auto* recibo = dynamic_cast<fiscal::printing::FyxoNFeDANFCeFortes*>(&impressora))
    recibo->setPreviewPort(preview_);
  return j;
}

}  // namespace frontend
