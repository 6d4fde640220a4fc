/*
 * Turns counts per register type into finished lines of text: the pairs are made first, because
 * their number fixes how many lines there are, and every line ends with that figure.
 */
#include "frontend/sintegra/registro90.h"

#include <cstdio>

namespace sintegra {

namespace {

constexpr size_t kParesPorLinha = 9;
constexpr size_t kPosicaoQuantidade90 = 125;  // characters before the count of 90 lines

// Zero-fills the count to eight digits, so "50" with 12 gives "5000000012"; a longer count widens
// the pair.
std::string par(std::string_view tipo, int64_t total) {
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "%08lld", static_cast<long long>(total));
  std::string out(tipo);
  out.append(buf, static_cast<size_t>(n));
  return out;
}

std::string fechaLinha(std::string linha, size_t quantidadeLinhas) {
  // A full line has 30 + 9 * 10 = 120 characters, so it is padded too.
  if (linha.size() < kPosicaoQuantidade90) linha.append(kPosicaoQuantidade90 - linha.size(), ' ');
  linha += std::to_string(quantidadeLinhas);
  return linha;
}

}  // namespace

std::vector<std::string> LinhasRegistro90(std::string_view inicio, const std::vector<TotalRegistro90>& totais,
                                          int64_t outrasLinhas) {
  std::vector<std::string> pares;
  int64_t totalGeral = outrasLinhas;
  for (const TotalRegistro90& t : totais) {
    // Types without a pair still count here.
    totalGeral += t.total;
    if (t.informar) pares.push_back(par(t.tipo, t.total));
  }

  // Rounds up: 10 pairs give (10 + 8) / 9 = 2; no pairs give 0, leaving just the "99" line.
  const size_t linhasDePares = (pares.size() + kParesPorLinha - 1) / kParesPorLinha;
  const size_t quantidadeLinhas = linhasDePares + 1;
  // The grand total includes the 90 lines themselves.
  totalGeral += static_cast<int64_t>(quantidadeLinhas);

  std::vector<std::string> linhas;
  for (size_t l = 0; l < linhasDePares; ++l) {
    std::string linha(inicio);
    for (size_t i = l * kParesPorLinha; i < pares.size() && i < (l + 1) * kParesPorLinha; ++i) linha += pares[i];
    linhas.push_back(fechaLinha(std::move(linha), quantidadeLinhas));
  }
  linhas.push_back(fechaLinha(std::string(inicio) + par("99", totalGeral), quantidadeLinhas));
  return linhas;
}

}  // namespace sintegra
