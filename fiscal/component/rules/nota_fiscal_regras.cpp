// The business-rule validator offered by the note and the notes collection: the settings it reads
// come from the notes' component, the reference time from the component's clock.

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/component/rules/validador_regras.h"
#include "fiscal/vocabulary/data_hora_dfe.h"

namespace fiscal {

bool NotaFiscal::ValidarRegrasdeNegocios() {
  const FyxoNFe& c = Componente();
  const ConfiguracoesNFe& cfg = c.Configuracoes();
  regras::ParametrosRegras p;
  p.FormaEmissao = cfg.Geral().FormaEmissao();
  p.Ambiente = cfg.WebServices().Ambiente();
  p.UFCodigo = cfg.WebServices().UFCodigo();
  // The moment the authority receives the note, taken once for every rule.
  p.R = DataHoraTimeZoneModoDeteccao(c, cfg.Clock()).addSeconds(5 * 60);
  FErroRegrasdeNegocios = regras::ValidarRegrasdeNegocios(FNFe, p, &FAvisoRegrasdeNegocios);
  return FErroRegrasdeNegocios.empty();
}

bool NotaFiscal::ValidarConcatChave() const { return regras::ValidarConcatChave(FNFe); }

bool NotasFiscais::ValidarRegrasdeNegocios(std::string& Erros) {
  Erros.clear();
  bool todas = true;
  for (auto& n : FItens) {
    if (n->ValidarRegrasdeNegocios()) continue;
    todas = false;
    if (Erros.find(n->ErroRegrasdeNegocios()) == std::string::npos) Erros += n->ErroRegrasdeNegocios() + "\r\n";
  }
  return todas;
}

}  // namespace fiscal
