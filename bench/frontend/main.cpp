// bench_frontend: acts for the program `vondrel` and drives its fiscal windows through their
// controllers, as their openers do, with the operator on the command line. It connects as the
// program does (the CORVANEX_DB_* variables, the root folder $CORVANEX_ROOT). README.md lists the
// modes, the options every mode takes and the output.
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/niveis_acesso.h"
#include "bench/common/login_bench.h"
#include "programa.h"

int main(int argc, char** argv) {
  // The NF-e window prints its DANFE and the reports measure and draw their texts with Qt's fonts:
  // those modes need the GUI application (on the off-screen platform when no display is named);
  // the other modes need only the core one.
  const std::string primeiro = argc > 1 ? argv[1] : "";
  const bool desenha =
      primeiro == "nfe" || primeiro == "pos" || primeiro == "pos-busca" || primeiro == "report-nfe" || primeiro == "report-nfce" ||
      primeiro == "export" || primeiro == "redirect" ||
      primeiro.rfind("vis-", 0) == 0;  // the browsers print DANFEs, receipts and events
  if (desenha && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  std::unique_ptr<QCoreApplication> app =
      desenha ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
  const std::map<std::string, int (*)(std::vector<std::string>)> modos = {
      {"settings", &modoSettings},
      {"config", &modoConfig},
      {"numero", &modoNumero},
      {"nfe-info", &modoNfeInfo},
      {"aliquotas-uf", &modoAliquotasUF},
      {"nfe", &modoNfe},
      {"pos", &modoPos},
      {"pos-busca", &modoPosBusca},
      {"report-nfe", &modoReportNfe},
      {"report-nfce", &modoReportNfce},
      {"export", &modoExport},
      {"zip", &modoZip},
      {"sintegra", &modoSintegra},
      {"sintegra-bench", &modoSintegraBench},
      {"vis-nfe", &modoVisNfe},
      {"resgatar", &modoResgatar},
      {"redirect", &modoRedirect},
      {"import", &modoImport},
      {"import-bench", &modoImportBench},
      {"vis-nfce", &modoVisNfce},
      {"arquivo", &modoArquivo},
      {"notas-a-recuperar", &modoNotasARecuperar},
      {"ao-entrar", &modoAoEntrar},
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
  } catch (const login_bench::SemSenha& e) {
    std::fprintf(stderr, "bench_frontend %s: %s\n", argv[1], e.what());
    return 2;
  } catch (const benchfe::Uso& e) {
    std::fprintf(stderr, "bench_frontend %s: %s\n", argv[1], e.what());
    return 2;
  } catch (const niveis_acesso::AcessoRecusado& e) {
    // A window the program refuses to open for the user's level.
    benchfe::imprimir("mensagem: " + benchfe::linha(e.what()));
    return 1;
  } catch (const std::exception& e) {
    benchfe::imprimir("erro: " + benchfe::linhaDoOperador(e.what()));
    return 1;
  }
}
