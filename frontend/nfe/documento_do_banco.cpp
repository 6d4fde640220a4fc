#include "frontend/nfe/documento_do_banco.h"

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/tributos_produto.h"

namespace frontend {

LinhasDoDocumento lerLinhasDoDocumento(DmNFE& dm, int idnfe, int modelo) {
  const DmNFE::LinhasDaNota lidas = dm.linhasDaNota(idnfe, modelo == kModeloNFCe);
  LinhasDoDocumento l;
  l.linhas = lidas.linhas;
  l.frete = lidas.frete;
  for (const auto& [tipo, valor] : lidas.pagamentos) l.pagamentos.push_back({tipo, valor});
  return l;
}

void montarDoDocumento(const LinhasDoDocumento& l, fiscal::nfe::NFe& nota, const OpcoesMontagem& opcoes) {
  OpcoesMontagem o = opcoes;
  if (o.pagamentos.empty()) o.pagamentos = l.pagamentos;
  montarNFe(l.linhas, l.frete, nota, o);
}

void montarDaNota(DmNFE& dm, int idnfe, fiscal::nfe::NFe& nota, const OpcoesMontagem& opcoes) {
  montarDoDocumento(lerLinhasDoDocumento(dm, idnfe, opcoes.modelo), nota, opcoes);
}

fiscal::NotaFiscal& gerarDocumento(DmNFE& dm, fiscal::FyxoNFe& componente, int idnfe, const OpcoesMontagem& opcoes) {
  const LinhasDoDocumento l = lerLinhasDoDocumento(dm, idnfe, opcoes.modelo);
  // A note without rows is refused before the component takes a note for it.
  if (l.linhas.empty()) throw EdicaoNaoIniciada();
  fiscal::NotasFiscais& notas = componente.NotasFiscais();
  fiscal::NotaFiscal& nota = notas.Add();
  montarDoDocumento(l, nota.NFe(), opcoes);
  // The rows keep what the document declares, so the reports and a note opened again agree with it.
  gravarTributosDeclarados(dm.dmDb(), idnfe, l.linhas, nota.NFe());
  notas.GerarNFe();
  return nota;
}

}  // namespace frontend
