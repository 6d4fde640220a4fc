#include "frontend/dados/valor_item.h"

#include "app/regras_item.h"

namespace frontend {

// The rule lives with the item limits every sale road shares, so the notes window, which does not
// reach the fiscal front-end, computes its lines the same way.
double centavos(double valor) { return regras_item::centavos(valor); }

double ValorItem::liquido() const { return regras_item::ValorLinha{vProd, vDesc}.liquido(); }

ValorItem valorDoItem(double quantidade, double preco, double desconto) {
  const regras_item::ValorLinha v = regras_item::valorDaLinha(quantidade, preco, desconto);
  return {v.vProd, v.vDesc};
}

double ValoresDaNota::produtosLiquidos() const { return centavos(centavos(produtos) - centavos(desconto)); }

double ValoresDaNota::valorDaNota() const {
  // Each figure is taken to cents before it is added, as the document carries each of them.
  return centavos(produtosLiquidos() + centavos(frete) + centavos(seguro) + centavos(outro) + centavos(st) +
                  centavos(ipi));
}

}  // namespace frontend
