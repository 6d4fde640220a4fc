#include "frontend/pdv/gerar_nfce.h"

namespace pdv {

void GerarNFCe(fiscal::nfe::NFe& nfe, const std::vector<QSqlRecord>& linhas,
               const std::vector<PagamentoNFCe>& pagamentos, const platform::DateTime& agora,
               const std::function<int(int)>& sorteio) {
  frontend::OpcoesMontagem opcoes;
  opcoes.agora = agora;
  opcoes.sorteio = sorteio;
  opcoes.modelo = frontend::kModeloNFCe;
  opcoes.pagamentos = pagamentos;
  frontend::montarNFe(linhas, std::nullopt, nfe, opcoes);
}

}  // namespace pdv
