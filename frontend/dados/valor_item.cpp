#include "frontend/dados/valor_item.h"

#include "platform/text.h"

namespace frontend {

double centavos(double valor) { return platform::roundHalfAway(valor, 2); }

double ValorItem::liquido() const { return centavos(vProd - vDesc); }

ValorItem valorDoItem(double quantidade, double preco, double desconto) {
  // The product is first taken to 10 places, so a binary tail (0,335 × 3 = 1,00499…) does not
  // decide the cent.
  return {centavos(platform::roundHalfAway(quantidade * preco, 10)), centavos(desconto)};
}

}  // namespace frontend
