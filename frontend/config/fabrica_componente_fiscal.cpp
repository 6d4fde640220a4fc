/*
 * Builds a window's fiscal component from the settings file, then attaches what the factory holds:
 * the copy listener, the certificate picker, the message callback and the preview port. Apart from
 * setUi, which acts on the shared listener, the setters only store values that criar reads, so
 * they reach components made afterwards and not those already handed out.
 */
#include "frontend/config/fabrica_componente_fiscal.h"

#include "app/dm_db.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfce_fortes.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfe_rl.h"

namespace frontend {

FabricaComponenteFiscal::FabricaComponenteFiscal(DmDb& dmDb, std::filesystem::path arquivoIni)
    : dmDb_(dmDb), arquivoIni_(std::move(arquivoIni)), avisoCopias_(std::make_unique<AvisoCopiasDaEstacao>(dmDb)) {}

FabricaComponenteFiscal::~FabricaComponenteFiscal() = default;

ComponenteDaJanela FabricaComponenteFiscal::criar(JanelaFiscal janela) const {
  ComponenteDaJanela j =
      abrirComponenteDaJanela(janela, arquivoIni_, {dmDb_.nomeimpressora, dmDb_.largbobina}, arquivoCA_);
  if (j.componente) {
    j.componente->NFe().SetAviso(avisoCopias_.get());
    // An unset writer is not passed on, so the component keeps the one it was opened with.
    if (escritaDeCopia_) j.componente->NFe().SetEscritaDeCopia(escritaDeCopia_);
  }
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
