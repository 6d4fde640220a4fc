#pragma once
// The note's freight, insurance and other expenses spread over its items, one way for everything
// that declares or shows an item's value: the document builder (each item's vFrete, vSeg, vOutro),
// the NF-e window's destination share before the note is built and the approximate taxes of the
// window's suggested text. So the figures the window shows are the ones the document declares, and
// what the authority re-adds from the items gives the note's totals.

#include <vector>

#include "platform/currency.h"

namespace frontend {

// A note's three expenses, each in whole cents.
struct DespesasDaNota {
  platform::Currency frete, seguro, outro;
  // The three amounts as stored or typed, each taken to cents (halves away from zero). Throws
  // std::out_of_range for an amount past the money type's range.
  static DespesasDaNota emCentavos(double frete, double seguro, double outro);
};

// One item's part of each expense.
struct DespesasDoItem {
  platform::Currency frete, seguro, outro;
};

// Spreads each of the note's expenses over the items by their share of `valores` (each item's
// product value, vProd, in cents): every item but the last its share in cents, the last what the
// others left, so the parts add up to the expense exactly. Where the others' rounded shares would
// leave the last item less than nothing (ten items of equal value sharing 0,15: 0,02 each would
// leave it −0,03), each item takes its share's whole cents and the cents left go one each to the
// items with the largest remainders (the first on a tie), so no item carries an expense of the
// other sign. With no item value at all the last item takes the whole expense. One result per
// value, in their order.
std::vector<DespesasDoItem> ratearDespesas(const DespesasDaNota& despesas, const std::vector<platform::Currency>& valores);

}  // namespace frontend
