/*
 * Turns a payment and an item quantity into the text the NFC-e receipt shows, following the
 * settings held by the class. Both methods are const and store nothing, so a changed setting takes
 * effect on the next call.
 */
#include "fiscal/printing/danfe/fyxo_nfe_danfce_class.h"

#include <algorithm>
#include <cstdlib>

#include "fiscal/vocabulary/code_table.h"
#include "fiscal/vocabulary/descricoes_nfe.h"
#include "platform/text.h"

namespace fiscal::printing {

std::string FyxoNFeDANFCEClass::ManterDescricaoPagamentos(const nfe::pagCollectionItem& pagamento) const {
  // Resolved before the try so that the handler can still use it; an exception raised here reaches
  // the caller.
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

std::string FyxoNFeDANFCEClass::FormatarQuantidadeDoItem(platform::Currency quantidade) const {
  int64_t fracao = std::llabs(quantidade.raw()) % platform::Currency::kScale;
  if (fracao == 0) return FormatarQuantidade(quantidade.toDouble(), false);
  // The document's quantity has four decimals; those that are not trailing zeros count.
  int casas = 4;
  // Ends because fracao is not zero here. For 1.5 it goes 5000, 500, 50, 5 while casas drops from
  // 4 to 1.
  while (fracao % 10 == 0) {
    fracao /= 10;
    --casas;
  }
  int configuradas = CasasDecimais.qCom();
  if (CasasDecimais.Formato == tdetMascara) {
    const std::string& m = CasasDecimais.MaskqCom;
    const size_t ponto = m.find('.');
    // Counts the zeros after the point, so a mask ",0.00" gives 2 and optional "#" places do not
    // count.
    configuradas = ponto == std::string::npos ? 0 : static_cast<int>(std::count(m.begin() + ponto, m.end(), '0'));
  }
  if (casas <= configuradas) return FormatarQuantidade(quantidade.toDouble(), false);
  return platform::formatFloat(",0." + std::string(static_cast<size_t>(casas), '0'), quantidade.toDouble());
}

}  // namespace fiscal::printing
