/*
 * Works out the federal and state approximate taxes in cents, for one item or for a whole note.
 * The note's path spreads its expenses over the items, taxes each item's net value plus its share,
 * and adds up the rounded parts, so the totals equal the sum of the items' figures.
 */
#include "frontend/dados/tributos_aproximados.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "frontend/dados/rateio_despesas.h"
#include "platform/text.h"

namespace frontend {

using platform::Currency;

double TributosAproximados::total() const { return centavos(federal + estadual); }

namespace {

void conferir(double aliquota, const char* legenda) {
  // NaN fails both comparisons, so isfinite has to catch it.
  if (!std::isfinite(aliquota) || aliquota < 0 || aliquota > 100)
    throw std::runtime_error(std::string(legenda) + " do emitente fora de 0 a 100: " + platform::floatToStr(aliquota) +
                             " (corrija no cadastro do emitente).");
}

}  // namespace

TributosAproximados tributosAproximados(double valorItem, const AliquotasAproximadas& a) {
  conferir(a.federal, "Tributos aprox. federais %");
  conferir(a.estadual, "Tributos aprox. estaduais %");
  return {centavos(valorItem * a.federal / 100), centavos(valorItem * a.estadual / 100)};
}

TributosAproximados tributosAproximadosDaNota(const std::vector<ValorItem>& itens, double frete, double seguro,
                                              double outro, const AliquotasAproximadas& aliquotas) {
  TributosAproximados soma;
  if (aliquotas.nenhuma() || itens.empty()) return soma;
  std::vector<Currency> valores;
  for (const ValorItem& v : itens) valores.push_back(Currency::fromDouble(v.vProd));
  const auto despesas = ratearDespesas(DespesasDaNota::emCentavos(frete, seguro, outro), valores);
  for (size_t i = 0; i < itens.size(); ++i) {
    const DespesasDoItem& d = despesas[i];
    const double valor = itens[i].liquido() + d.frete.toDouble() + d.seguro.toDouble() + d.outro.toDouble();
    const TributosAproximados t = tributosAproximados(valor, aliquotas);
    // Adds amounts already in cents: three items of 0,333 each give 0,99, not 1,00. Rounding again
    // only clears the binary tail of the sum.
    soma.federal = centavos(soma.federal + t.federal);
    soma.estadual = centavos(soma.estadual + t.estadual);
  }
  return soma;
}

}  // namespace frontend
