#pragma once
// The built-in realistic note of the writer benchmark: a normal-regime shop in São Paulo selling to
// a company, with items cycling through ICMS 00, 20 (base reduction), 10 (ST with FCP-ST),
// 60 (ST retained earlier) and 40, IPI by rate or not taxed, PIS and COFINS by rate or not taxed,
// GTIN or "SEM GTIN", accented descriptions, totals summed from the items, a carrier with vehicle
// and sealed volumes, an invoice with instalments, cash and card payments with change, additional
// information, the technical responsible and a stand-in signature (the schema wants one).

#include "fiscal/nfe/nfe.h"

namespace bench {

// Note number `numero` (1, 2, ...) with `itens` items; every note gets its own key.
void MontarNotaExemplo(fiscal::nfe::NFe& nota, int numero, int itens);

}  // namespace bench
