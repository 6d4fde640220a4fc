/*
 * Resolves where a batch goes, in dependent steps: the model and state come first, they decide the
 * layout, and the layout, the authority and the environment then select the address entry. Only
 * the first note is examined, so it speaks for the whole batch.
 */
#include "fiscal/webservices/services/endereco_lote.h"

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "fiscal/vocabulary/state_table.h"
#include "platform/text.h"

namespace fiscal::webservices {

EnderecoLote enderecoDoLote(FyxoNFe& nfe, const NotasFiscais& notas, TpcnVersaoDF versaoDF, TLayOut autorizacao,
                            TLayOut recepcao) {
  auto& conf = nfe.Configuracoes();
  EnderecoLote e;
  TpcnModeloDF modelo = conf.Geral().ModeloDF();
  if (notas.Count() > 0) {
    const nfe::NFe& primeira = notas.Items(0).NFe();
    bool ok = false;
    // A model number the conversion does not recognise leaves the settings' model in force.
    const TpcnModeloDF daNota = StrToModeloDF(ok, std::to_string(primeira.Ide.modelo));
    if (ok) modelo = daNota;
    e.cUF = primeira.Ide.cUF;
    if (primeira.Ide.tpAmb != conf.WebServices().Ambiente())
      throw EFyxoNFeException(
          "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
          "(Configuracoes.WebServices.Ambiente)");
  } else {
    e.cUF = conf.WebServices().UFCodigo();
  }
  e.tpAmb = conf.WebServices().Ambiente();
  e.layout = nfe.EhAutorizacao(versaoDF, modelo, e.cUF) ? autorizacao : recepcao;
  std::string uf;
  // In contingency the authority's name replaces the state for the lookup only: e.cUF keeps the
  // note's state, and the layout was already chosen with it.
  switch (conf.Geral().FormaEmissao()) {
    case teSVCAN:
      uf = "SVC-AN";
      break;
    case teSVCRS:
      uf = "SVC-RS";
      break;
    default:
      uf = CUFtoUF(e.cUF);
      break;
  }
  double versao = VersaoDFToDbl(versaoDF);
  nfe.LerServicoDeParams(ModeloDFToPrefixo(modelo), uf, e.tpAmb, LayOutToServico(e.layout), versao, e.URL, e.Servico,
                         e.SoapAction);
  e.VersaoServico = platform::formatFixed(versao, 2, '.');
  return e;
}

}  // namespace fiscal::webservices
