#pragma once
// The approximate taxes a sale to the consumer must show (Lei 12.741/2012): the issuer keeps a
// federal and a state rate in percent (emitente TRIB_FED and TRIB_EST, taken from its accountant or
// the published tables), and each item carries its value times each rate. The document builder,
// the NF-e window's suggested text and so the receipt and the DANFE all read them from here, so the
// figures the consumer sees add up to what the document declares.
//
// The note's freight, insurance and other expenses are spread over the items the one way the
// builder spreads them (ratearDespesas), so an item's value here is the value the document gives it.

#include <vector>

#include "frontend/dados/valor_item.h"
#include "platform/currency.h"

namespace frontend {

// The issuer's two rates, in percent (NULL columns read 0).
struct AliquotasAproximadas {
  double federal = 0;
  double estadual = 0;
  // Both 0: the documents declare no approximate taxes at all.
  bool nenhuma() const { return federal == 0 && estadual == 0; }
};

// An item's (or a note's) federal and state parts, each in cents.
struct TributosAproximados {
  double federal = 0;
  double estadual = 0;
  double total() const;
};

// One item: `valorItem` is vProd − vDesc + vFrete + vSeg + vOutro; each part is that value × its
// rate / 100, rounded to cents (halves away from zero). Throws std::runtime_error naming the
// issuer's rate when one is outside 0 to 100 (a row written before the issuer editor checked it).
TributosAproximados tributosAproximados(double valorItem, const AliquotasAproximadas& aliquotas);

// The sums over a note's items (each line's value and discount) with the note's freight, insurance
// and other expenses spread over them as the builder spreads them.
TributosAproximados tributosAproximadosDaNota(const std::vector<ValorItem>& itens, double frete, double seguro,
                                              double outro, const AliquotasAproximadas& aliquotas);

}  // namespace frontend
