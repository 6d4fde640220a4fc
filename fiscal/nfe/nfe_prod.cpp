/*
 * Turns a vehicle's fuel code into its description, falling back to the stored text.
 */
#include "fiscal/nfe/nfe_prod.h"

#include <charconv>
#include <string_view>

namespace fiscal::nfe {

std::string veicProd::getCombDescricao() const {
  // Ordered by code: code n sits at index n - 1, so a new entry goes at the end and the bound 18
  // below grows with it.
  static constexpr std::string_view descricoes[] = {
      "01 - ALCOOL",
      "02 - GASOLINA",
      "03 - DIESEL",
      "04 - GASOGENIO",
      "05 - GAS METANO",
      "06 - ELETRICO/FONTE INTERNA",
      "07 - ELETRICO/FONTE EXTERNA",
      "08 - GASOL/GAS NATURAL COMBUSTIVEL",
      "09 - ALCOOL/GAS NATURAL COMBUSTIVEL",
      "10 - DIESEL/GAS NATURAL COMBUSTIVEL",
      "11 - VIDE/CAMPO/OBSERVACAO",
      "12 - ALCOOL/GAS NATURAL VEICULAR",
      "13 - GASOLINA/GAS NATURAL VEICULAR",
      "14 - DIESEL/GAS NATURAL VEICULAR",
      "15 - GAS NATURAL VEICULAR",
      "16 - ALCOOL/GASOLINA",
      "17 - GASOLINA/ALCOOL/GAS NATURAL",
      "18 - GASOLINA/ELETRICO",
  };
  int codigo = 0;
  const auto [p, ec] = std::from_chars(tpComb.data(), tpComb.data() + tpComb.size(), codigo);
  // The whole text must be digits: "02" gives 2, while "2A" stops early and becomes 0, so it is
  // returned as written.
  if (ec != std::errc() || p != tpComb.data() + tpComb.size()) codigo = 0;
  if (codigo >= 1 && codigo <= 18) return std::string(descricoes[codigo - 1]);
  return tpComb;
}

}  // namespace fiscal::nfe
