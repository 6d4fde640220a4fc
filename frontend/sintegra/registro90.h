#pragma once
// Register 90, the totals of the Sintegra file: one pair (register type, count) per type present,
// at most nine pairs to a line, further pairs carried over to further 90 lines as the agreement's
// rule for register 90 allows, and a last line with "99" and the number of lines of the whole file.
// Position 126 of every 90 line holds the number of 90 lines.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sintegra {

struct TotalRegistro90 {
  std::string_view tipo;  // two characters: "50", "60", "88", ...
  int64_t total = 0;      // lines of that type in the file
  bool informar = false;  // whether the pair appears in register 90
};

// `inicio`: the first 30 characters ("90", CNPJ, state registration). `outrasLinhas`: lines of the
// file counted in the grand total but not in any pair (registers 10 and 11).
std::vector<std::string> LinhasRegistro90(std::string_view inicio, const std::vector<TotalRegistro90>& totais,
                                          int64_t outrasLinhas);

}  // namespace sintegra
