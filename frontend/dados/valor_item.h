#pragma once
// The money of one item line, computed one way for every window and document that carries it: the
// NF-e window and its redirect, the point of sale (entry, change, total), a note reopened in the
// notes window and both document builders.

namespace frontend {

// An amount in whole cents, halves away from zero (what the document carries).
double centavos(double valor);

// One line's value: vProd is quantity × unit price in cents, vDesc the line's discount in cents,
// liquido() what the line adds to the note (vProd − vDesc).
struct ValorItem {
  double vProd = 0, vDesc = 0;
  double liquido() const;
};

// `desconto` is the whole line's discount (not a unit's).
ValorItem valorDoItem(double quantidade, double preco, double desconto);

}  // namespace frontend
