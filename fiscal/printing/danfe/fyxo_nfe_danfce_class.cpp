#include "fiscal/printing/danfe/fyxo_nfe_danfce_class.h"

#include "fiscal/vocabulary/code_table.h"
#include "fiscal/vocabulary/descricoes_nfe.h"

namespace fiscal::printing {

std::string FyxoNFeDANFCEClass::ManterDescricaoPagamentos(const nfe::pagCollectionItem& pagamento) const {
  const std::string tipo = FormaPagamentoToDescricao(pagamento.tPag, pagamento.xPag);
  try {
    const bool temBandeira = static_cast<int>(pagamento.tBand) != static_cast<int>(ValorNaoInformado);
    const std::string bandeira = temBandeira ? BandeiraCartaoToDescStr(pagamento.tBand) : std::string();
    const std::string autorizacao = pagamento.cAut.empty() ? std::string() : "- Aut: " + pagamento.cAut;
    std::string out;
    if (DescricaoPagamentos.count(icaTipo)) out = tipo + " ";
    if (DescricaoPagamentos.count(icaBandeira)) out += bandeira + " ";
    if (DescricaoPagamentos.count(icaAutorizacao)) out += autorizacao;
    return out;
  } catch (const std::exception&) {
    // A brand outside the table: the payment is still named.
    return tipo + " ";
  }
}

}  // namespace fiscal::printing
