/*
 * Works out an item line's amounts and splits a sale's total among its payments.
 */
#include "frontend/dados/item_nota.h"

#include <cmath>

using platform::Currency;

namespace frontend {

ValorItem valorDaLinha(const ItemNota& it) {
  return valorDoItem(it.quant_com, it.valor_unit_com, std::fabs(it.valor_desconto));
}

std::vector<std::pair<int, Currency>> partesDoTotal(std::vector<std::pair<int, double>> pagamentos, Currency total) {
  std::vector<std::pair<int, Currency>> partes;
  partes.reserve(pagamentos.size());
  for (const auto& [tipo, valor] : pagamentos) partes.emplace_back(tipo, Currency::fromDouble(valor).rounded(2));
  Currency resto = total.rounded(2);
  // Payments of 10.00 and 5.00 on a total of 14.99 become 10.00 and 4.99. Writing i + 1 keeps an
  // empty list from wrapping size_t.
  for (size_t i = 0; i + 1 < partes.size(); ++i) resto = resto - partes[i].second;
  if (!partes.empty()) partes.back().second = resto;
  return partes;
}

}  // namespace frontend
