/*
 * Splits a note's freight, insurance and other expenses over its items in proportion to item
 * value, without losing a cent. ratearDespesas runs ratearPeloValor once per expense; that
 * function rounds each share and leaves the remainder to the last item, and hands over to
 * pelosMaioresRestos when the remainder would have the opposite sign. The functions share no
 * state, and results line up with the input by index.
 */
#include "frontend/dados/rateio_despesas.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "frontend/dados/valor_item.h"

namespace frontend {

using platform::Currency;

DespesasDaNota DespesasDaNota::emCentavos(double frete, double seguro, double outro) {
  return {Currency::fromDouble(centavos(frete)), Currency::fromDouble(centavos(seguro)),
          Currency::fromDouble(centavos(outro))};
}

namespace {

// Raw units in one cent: dividing a raw amount by it gives cents, multiplying cents by it gives
// the raw amount back.
constexpr int64_t kCentavo = Currency::kScale / 100;

// Each item's exact share in cents is taken down to whole cents; the cents still missing go one by
// one to the largest remainders. Every part has the sign of `total` (or is 0).
std::vector<Currency> pelosMaioresRestos(Currency total, const std::vector<Currency>& pesos, int64_t soma) {
  const bool negativo = total.raw() < 0;
  const int64_t centavosTotal = (negativo ? -total.raw() : total.raw()) / kCentavo;
  std::vector<int64_t> inteiros(pesos.size());
  std::vector<double> restos(pesos.size());
  int64_t usados = 0;
  for (size_t i = 0; i < pesos.size(); ++i) {
    const double exato = static_cast<double>(centavosTotal) * static_cast<double>(pesos[i].raw()) / static_cast<double>(soma);
    // With 15 cents over ten equal items each exact share is 1.5: whole part 1, remainder 0.5, and
    // `usados` ends at 10.
    inteiros[i] = static_cast<int64_t>(exato);
    restos[i] = exato - static_cast<double>(inteiros[i]);
    usados += inteiros[i];
  }
  std::vector<size_t> ordem(pesos.size());
  std::iota(ordem.begin(), ordem.end(), size_t{0});
  // The sort is stable so that tied remainders keep item order; in the same example the five
  // missing cents go to the first five items.
  std::stable_sort(ordem.begin(), ordem.end(), [&](size_t a, size_t b) { return restos[a] > restos[b]; });
  for (size_t k = 0; usados < centavosTotal && k < ordem.size(); ++k, ++usados) ++inteiros[ordem[k]];
  std::vector<Currency> partes(pesos.size());
  for (size_t i = 0; i < pesos.size(); ++i)
    partes[i] = Currency::fromRaw((negativo ? -inteiros[i] : inteiros[i]) * kCentavo);
  return partes;
}

std::vector<Currency> ratearPeloValor(Currency total, const std::vector<Currency>& pesos) {
  std::vector<Currency> partes(pesos.size());
  if (pesos.empty() || total.raw() == 0) return partes;
  int64_t soma = 0;
  for (Currency p : pesos) soma += p.raw();
  // The sum is the divisor below, so zero has to leave before the loop.
  if (soma == 0) {
    partes.back() = total;
    return partes;
  }
  int64_t usado = 0;
  for (size_t i = 0; i + 1 < pesos.size(); ++i) {
    const double parte = total.toDouble() * pesos[i].toDouble() / (static_cast<double>(soma) / Currency::kScale);
    partes[i] = Currency::fromDouble(centavos(parte));
    usado += partes[i].raw();
  }
  // 1,00 over three equal items gives 0,33 twice and leaves 0,34 here.
  const int64_t resto = total.raw() - usado;
  if ((total.raw() > 0 && resto < 0) || (total.raw() < 0 && resto > 0)) return pelosMaioresRestos(total, pesos, soma);
  partes.back() = Currency::fromRaw(resto);
  return partes;
}

}  // namespace

std::vector<DespesasDoItem> ratearDespesas(const DespesasDaNota& d, const std::vector<Currency>& valores) {
  const auto fretes = ratearPeloValor(d.frete, valores);
  const auto seguros = ratearPeloValor(d.seguro, valores);
  const auto outros = ratearPeloValor(d.outro, valores);
  std::vector<DespesasDoItem> r(valores.size());
  for (size_t i = 0; i < valores.size(); ++i) r[i] = {fretes[i], seguros[i], outros[i]};
  return r;
}

}  // namespace frontend
