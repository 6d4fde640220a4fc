// bench_frontend: acts for the program `vondrel` and drives its fiscal windows through their
// controllers, as their openers do, with the operator on the command line. It connects as the
// program does (the CORVANEX_DB_* variables, the root folder $CORVANEX_ROOT). README.md lists the
// modes, the options every mode takes and the output.
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <memory>

#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "programa.h"

int main(int argc, char** argv) {
  // The reports measure and draw their texts with Qt's fonts, which want a GUI application (on the
  // offscreen platform unless the run has another); the other modes need only the core one.
  const std::string primeiro = argc > 1 ? argv[1] : "";
  const bool relatorio = primeiro == "report-nfe" || primeiro == "report-nfce" || primeiro == "export";
  if (relatorio && !std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::unique_ptr<QCoreApplication> app =
      relatorio ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
  const std::map<std::string, int (*)(std::vector<std::string>)> modos = {
      {"settings", &modoSettings},
      {"config", &modoConfig},
      {"numero", &modoNumero},
      {"nfe-info", &modoNfeInfo},
      {"report-nfe", &modoReportNfe},
      {"report-nfce", &modoReportNfce},
      {"export", &modoExport},
      {"zip", &modoZip},
      {"sintegra", &modoSintegra},
      {"sintegra-bench", &modoSintegraBench},
  };
  auto modo = argc > 1 ? modos.find(argv[1]) : modos.end();
  if (modo == modos.end()) {
    std::fprintf(stderr, "usage: bench_frontend <mode> [options]; modes:");
    for (const auto& [nome, _] : modos) std::fprintf(stderr, " %s", nome.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  try {
    return modo->second(std::vector<std::string>(argv + 2, argv + argc));
  } catch (const benchfe::Uso& e) {
    std::fprintf(stderr, "bench_frontend %s: %s\n", argv[1], e.what());
    return 2;
  } catch (const std::exception& e) {
    benchfe::imprimir("erro: " + benchfe::linha(e.what()));
    return 1;
  }
}
