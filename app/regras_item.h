#pragma once
// The limits of an item of a sale or note, the same in the note entry, the NF-e window and the
// point of sale: a quantity and a unit price above zero and within what the item columns hold, and
// a discount neither negative nor above the line (compared in cents, as the line is stored). A
// percentage discount above 100 would be a line below zero.

#include <optional>
#include <string>

#include "platform/text.h"

namespace regras_item {

inline constexpr const char* kMsgQtdZero = "A quantidade deve ser maior que zero.";
inline constexpr const char* kMsgQtdLimite = "Quantidade fora do limite (máximo 999.999,9999).";
inline constexpr const char* kMsgValorZero = "O valor unitário deve ser maior que zero.";
inline constexpr const char* kMsgValorLimite = "Valor unitário fora do limite (máximo 9.999.999,99).";
inline constexpr const char* kMsgDescontoItem = "O desconto não pode ser negativo nem maior que o valor do item.";
inline constexpr double kMaxQuantidade = 999999.9999;
inline constexpr double kMaxValorUnit = 9999999.99;

inline double centavos(double v) { return platform::roundHalfAway(v, 2); }

// One line's money, computed one way on every sale road (the fiscal windows reach it as
// frontend::valorDoItem): vProd is quantity × unit price in cents, vDesc the whole line's discount
// in cents, liquido() what the line adds to the note (vProd − vDesc), as its item row is stored.
struct ValorLinha {
  double vProd = 0, vDesc = 0;
  double liquido() const { return centavos(vProd - vDesc); }
};
inline ValorLinha valorDaLinha(double quantidade, double valorUnit, double desconto) {
  // Each figure is first taken to 10 places, so a binary tail (0,335 × 3 = 1,00499…; a discount of
  // 1 % on 3 × 5,50 computed as 0,16499…) does not decide the cent.
  return {centavos(platform::roundHalfAway(quantidade * valorUnit, 10)), centavos(platform::roundHalfAway(desconto, 10))};
}

// The refusal of an item's quantity, unit price and line discount (an amount); nothing when sound.
inline std::optional<std::string> conferir(double quantidade, double valorUnit, double desconto) {
  if (!(quantidade > 0)) return kMsgQtdZero;
  if (quantidade > kMaxQuantidade) return kMsgQtdLimite;
  if (!(valorUnit > 0)) return kMsgValorZero;
  if (valorUnit > kMaxValorUnit) return kMsgValorLimite;
  if (const ValorLinha v = valorDaLinha(quantidade, valorUnit, desconto); desconto < 0 || v.vDesc > v.vProd)
    return kMsgDescontoItem;
  return std::nullopt;
}

}  // namespace regras_item
