#include "frontend/config/fabrica_componente_fiscal.h"

#include "app/dm_db.h"

namespace frontend {

ComponenteDaJanela FabricaComponenteFiscal::criar(JanelaFiscal janela) const {
  return abrirComponenteDaJanela(janela, arquivoIni_, {dmDb_.nomeimpressora, dmDb_.largbobina}, arquivoCA_);
}

}  // namespace frontend
