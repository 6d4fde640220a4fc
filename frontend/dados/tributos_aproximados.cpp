#include "frontend/dados/tributos_aproximados.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/text.h"

namespace frontend {

using platform::Currency;

double TributosAproximados::total() const { return centavos(federal + estadual); }

namespace {

void conferir(double aliquota, const char* legenda) {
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

std::vector<Currency> ratearPeloValor(Currency total, const std::vector<Currency>& pesos) {
  std::vector<Currency> partes(pesos.size());
  if (pesos.empty() || total.raw() == 0) return partes;
  int64_t soma = 0;
  for (Currency p : pesos) soma += p.raw();
  int64_t usado = 0;
  for (size_t i = 0; i + 1 < pesos.size(); ++i) {
    const double parte =
        soma == 0 ? 0.0 : total.toDouble() * pesos[i].toDouble() / (static_cast<double>(soma) / Currency::kScale);
    partes[i] = Currency::fromDouble(centavos(parte));
    usado += partes[i].raw();
  }
  partes.back() = Currency::fromRaw(total.raw() - usado);
  return partes;
}

TributosAproximados tributosAproximadosDaNota(const std::vector<ValorItem>& itens, double frete, double seguro,
                                              double outro, const AliquotasAproximadas& aliquotas) {
  TributosAproximados soma;
  if (aliquotas.nenhuma() || itens.empty()) return soma;
  std::vector<Currency> valores;
  for (const ValorItem& v : itens) valores.push_back(Currency::fromDouble(v.vProd));
  const auto fretes = ratearPeloValor(Currency::fromDouble(centavos(frete)), valores);
  const auto seguros = ratearPeloValor(Currency::fromDouble(centavos(seguro)), valores);
  const auto outros = ratearPeloValor(Currency::fromDouble(centavos(outro)), valores);
  for (size_t i = 0; i < itens.size(); ++i) {
    const double valor = itens[i].liquido() + fretes[i].toDouble() + seguros[i].toDouble() + outros[i].toDouble();
    const TributosAproximados t = tributosAproximados(valor, aliquotas);
    soma.federal = centavos(soma.federal + t.federal);
    soma.estadual = centavos(soma.estadual + t.estadual);
  }
  return soma;
}

}  // namespace frontend
