#include "frontend/config/fabrica_componente_fiscal.h"

#include "app/dm_db.h"

namespace frontend {

ComponenteDaJanela FabricaComponenteFiscal::criar(JanelaFiscal janela) const {
  ComponenteDaJanela r = abrirComponenteDaJanela(janela, arquivoIni_, {dmDb_.nomeimpressora, dmDb_.largbobina});
  r.componente->setArquivoCA(arquivoCA_);
  return r;
}

}  // namespace frontend
