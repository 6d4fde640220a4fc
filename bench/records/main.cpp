// bench_records: the record windows' controllers driven as an operator would, without a window.
// It connects as the program does (the CORVANEX_DB_* variables and the root folder). The first
// argument is the mode; README.md lists the modes and their output.
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "bench/common/login_bench.h"
#include "bench/records/modes.h"

int main(int argc, char** argv) {
  // The printouts paint text, which needs the GUI application; no display is needed.
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  const std::map<std::string, int (*)(const std::vector<std::string>&)> modos = {
      {"users", &modoUsers},
      {"payment-types", &modoPaymentTypes},
      {"megasena", &modoMegasena},
      {"products", &modoProducts},
      {"people", &modoPeople},
      {"product-edit", &modoProductEdit},
      {"person-edit", &modoPersonEdit},
      {"issuer-edit", &modoIssuerEdit},
      {"notes", &modoNotes},
      {"open-note", &modoOpenNote},
      {"query", &modoQuery},
      {"receipt", &modoReceipt},
      {"year", &modoYear},
      {"report", &modoReport},
      {"delete-note", &modoDeleteNote},
      {"finance", &modoFinance},
      {"pay", &modoPay},
      {"person-finance", &modoPersonFinance},
      {"cash", &modoCash},
      {"labels", &modoLabels},
      {"cheques", &modoCheques},
      {"backup", &modoBackup},
      {"browse", &modoBrowse},
      {"person-goods", &modoPersonGoods},
      {"fill", &modoFill},
      {"login", &modoLogin},
      {"senha", &modoSenha},
      {"plans", &modoPlans},
      {"parametros", &modoParametros},
  };
  auto modo = argc > 1 ? modos.find(argv[1]) : modos.end();
  if (modo == modos.end()) {
    std::fprintf(stderr, "usage: bench_records <mode> [options]; modes:");
    for (const auto& [nome, _] : modos) std::fprintf(stderr, " %s", nome.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  try {
    return modo->second(std::vector<std::string>(argv + 2, argv + argc));
  } catch (const login_bench::SemSenha& e) {
    std::fprintf(stderr, "bench_records %s: %s\n", argv[1], e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_records: %s\n", e.what());
    return 1;
  }
}
