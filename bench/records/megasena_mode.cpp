// megasena --bets N --seed S: presses "Apostar 8" N times in one lottery window (each bet starting
// from the boxes of the one before) with a generator seeded with S, and prints each bet as the
// eight boxes' texts separated by blanks, in drawing order. Timing goes to standard error.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/admin/frm_mega_sena.h"
#include "bench/records/modes.h"
#include "platform/text.h"

int modoMegasena(const std::vector<std::string>& args) {
  long long apostas = -1, semente = -1;
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    auto v = platform::parseInt(args[i + 1]);
    if (!v || *v < 0) break;
    if (args[i] == "--bets") apostas = *v;
    else if (args[i] == "--seed") semente = *v;
  }
  if (apostas < 0 || semente < 0 || semente > UINT32_MAX || args.size() != 4) {
    std::fprintf(stderr, "usage: bench_records megasena --bets N --seed S\n");
    return 2;
  }
  using Relogio = std::chrono::steady_clock;
  auto t0 = Relogio::now();
  FrmMegaSena janela(FrmMegaSena::gerador(static_cast<uint32_t>(semente)));
  std::string saida;
  for (long long i = 0; i < apostas; ++i) {
    janela.apostarOito();
    for (size_t b = 0; b < janela.Edit.size(); ++b) {
      if (b) saida += ' ';
      saida += janela.Edit[b];
    }
    saida += '\n';
    if (saida.size() > (1 << 16)) {
      std::fwrite(saida.data(), 1, saida.size(), stdout);
      saida.clear();
    }
  }
  std::fwrite(saida.data(), 1, saida.size(), stdout);
  double ms = std::chrono::duration<double, std::milli>(Relogio::now() - t0).count();
  std::fprintf(stderr, "megasena: %lld bets, %.1f ms\n", apostas, ms);
  return 0;
}
