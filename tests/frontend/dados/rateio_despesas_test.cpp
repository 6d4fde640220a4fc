// The note's freight, insurance and other expenses spread over its items: the one spreading the
// builder, the window's destination share and the approximate taxes all use.

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "frontend/dados/rateio_despesas.h"

namespace {

using frontend::DespesasDaNota;
using frontend::ratearDespesas;
using platform::Currency;

std::vector<Currency> reais(const std::vector<double>& v) {
  std::vector<Currency> r;
  for (double x : v) r.push_back(Currency::fromDouble(x));
  return r;
}

TEST(RateioDespesas, EachExpenseIsSpreadByTheItemsValueInCentsAndAddsUpExactly) {
  const struct {
    const char* porque;
    double total;
    std::vector<double> valores, partes;
  } casos[] = {
      // Equal items: every item but the last its rounded third, the last what was left.
      {"three equal items", 10.00, {100, 100, 100}, {3.33, 3.33, 3.34}},
      {"a third rounded up", 2.00, {1, 1, 1}, {0.67, 0.67, 0.66}},
      // By value: 1:3.
      {"by each item's value", 8.00, {25, 75}, {2.00, 6.00}},
      {"one item takes it all", 7.77, {12.34}, {7.77}},
      // The others' shares rounded up would leave the last −0,03: whole cents each, the cents left
      // to the largest remainders (the first ones on a tie); nothing of the other sign.
      {"ten equal items sharing fifteen cents", 0.15, std::vector<double>(10, 1.00),
       {0.02, 0.02, 0.02, 0.02, 0.02, 0.01, 0.01, 0.01, 0.01, 0.01}},
      {"five cents over ten equal items", 0.05, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
       {0.01, 0.01, 0.01, 0.01, 0.01, 0, 0, 0, 0, 0}},
      {"uneven items", 0.10, {3, 3, 3, 1}, {0.03, 0.03, 0.03, 0.01}},
      // Items without value (all free) leave the expense on the last.
      {"no item has a value", 5.00, {0, 0}, {0, 5.00}},
      {"nothing to spread", 0, {10, 20}, {0, 0}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porque);
    const auto r = ratearDespesas({Currency::fromDouble(c.total), Currency(), Currency::fromDouble(c.total)},
                                  reais(c.valores));
    ASSERT_EQ(r.size(), c.partes.size());
    Currency soma;
    for (size_t i = 0; i < r.size(); ++i) {
      EXPECT_EQ(r[i].frete, Currency::fromDouble(c.partes[i])) << "item " << i;
      // Each expense is spread the same way, on its own.
      EXPECT_EQ(r[i].outro, r[i].frete) << "item " << i;
      EXPECT_EQ(r[i].seguro, Currency()) << "item " << i;
      EXPECT_GE(r[i].frete.raw(), 0) << "item " << i;
      soma = soma + r[i].frete;
    }
    EXPECT_EQ(soma, Currency::fromDouble(c.total));
  }
  EXPECT_TRUE(ratearDespesas({Currency::fromInt(1), Currency(), Currency()}, {}).empty());
}

TEST(RateioDespesas, TheNotesAmountsAreTakenToCents) {
  const DespesasDaNota d = DespesasDaNota::emCentavos(1.005, 2.344, 0.0049);
  EXPECT_EQ(d.frete, Currency::fromDouble(1.01));
  EXPECT_EQ(d.seguro, Currency::fromDouble(2.34));
  EXPECT_EQ(d.outro, Currency());
  EXPECT_THROW(DespesasDaNota::emCentavos(1e16, 0, 0), std::out_of_range);
}

}  // namespace
