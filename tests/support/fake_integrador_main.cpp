// fake_integrador --dir DIR --cert FILE --key FILE --client-ca FILE [--scenario FILE] [--path /ws]
//   [--log FILE] [--schemas DIR] [--mode answer|error|silent|other-session] [--delay PASSES]
// Runs a fake integrator on DIR/Input and DIR/Output whose envelopes go to an in-process fake tax
// authority (the scenario's route --path, default "/ws"; checked and logged as over HTTPS); prints
// "ready" as its first line and serves until it is terminated (SIGTERM or SIGINT).

#include <filesystem>
#include <iostream>
#include <string>

#include "tests/support/fake_integrador.h"
#include "tests/support/fake_sefaz_program.h"

int main(int argc, char** argv) {
  testsupport::FakeSefaz::Config c;
  std::string scenario, dir, path = "/ws", mode = "answer";
  int delay = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    if (i + 1 >= argc) {
      std::cerr << "falta o valor de " << opt << "\n";
      return 2;
    }
    const std::string value = argv[++i];
    if (opt == "--cert") c.certFile = value;
    else if (opt == "--key") c.keyFile = value;
    else if (opt == "--client-ca") c.clientCaFile = value;
    else if (opt == "--scenario") scenario = value;
    else if (opt == "--log") c.logFile = value;
    else if (opt == "--schemas") c.schemasDir = value;
    else if (opt == "--dir") dir = value;
    else if (opt == "--path") path = value;
    else if (opt == "--mode") mode = value;
    else if (opt == "--delay") delay = std::stoi(value);
    else {
      std::cerr << "opção desconhecida " << opt << "\n";
      return 2;
    }
  }
  if (dir.empty() || c.certFile.empty() || c.keyFile.empty() || c.clientCaFile.empty()) {
    std::cerr << "uso: fake_integrador --dir DIR --cert FILE --key FILE --client-ca FILE [--scenario FILE] "
                 "[--path /ws] [--log FILE] [--schemas DIR] [--mode answer|error|silent|other-session] "
                 "[--delay PASSES]\n";
    return 2;
  }
  try {
    testsupport::FakeSefazProgram programa(c, scenario);
    testsupport::FakeSefaz& sefaz = programa.sefaz();
    testsupport::FakeIntegrador integrador(std::filesystem::path(dir) / "Input", std::filesystem::path(dir) / "Output",
                                           [&](const std::string& envelope) {
                                             return sefaz.handle(path, envelope, "INTEGRADOR");
                                           });
    using Modo = testsupport::FakeIntegrador::Modo;
    integrador.modo = mode == "error"           ? Modo::Erro
                      : mode == "silent"        ? Modo::Silencio
                      : mode == "other-session" ? Modo::OutraSessao
                                                : Modo::Responde;
    integrador.atraso = delay;
    integrador.Iniciar();
    std::cout << "ready" << std::endl;
    programa.waitForStop();
    integrador.Parar();
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
