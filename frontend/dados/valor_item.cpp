#include "frontend/dados/valor_item.h"

#include "platform/text.h"

namespace frontend {

double centavos(double valor) { return platform::roundHalfAway(valor, 2); }

double ValorItem::liquido() const { return centavos(vProd - vDesc); }

ValorItem valorDoItem(double quantidade, double preco, double desconto) {
  // Each figure is first taken to 10 places, so a binary tail (0,335 × 3 = 1,00499…; a discount of
  // 1 % on 3 × 5,50 computed as 0,16499…) does not decide the cent.
  return {centavos(platform::roundHalfAway(quantidade * preco, 10)), centavos(platform::roundHalfAway(desconto, 10))};
}

}  // namespace frontend
