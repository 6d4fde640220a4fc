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

// A note's figures in cents, as its document adds them up: the items' products and discounts, the
// note's freight, insurance and other expenses, and the ICMS of substitution and the IPI its items
// carry. Every road that shows, records or bills a note's value (the NF-e window's total and
// invoice, the till's) takes it from here.
struct ValoresDaNota {
  double produtos = 0, desconto = 0, frete = 0, seguro = 0, outro = 0, st = 0, ipi = 0;
  // The products less the discount (what the items' lines add up to).
  double produtosLiquidos() const;
  // The note's value, vNF: products − discount + freight + insurance + other + ST + IPI, in cents.
  // The invoice bills it whole.
  double valorDaNota() const;
};

}  // namespace frontend
