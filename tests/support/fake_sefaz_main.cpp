// fake_sefaz --cert FILE --key FILE --client-ca FILE [--port N] [--scenario FILE] [--log FILE]
//   [--schemas DIR] [--tls 1.2|1.3|any]
// Runs the fake tax authority: prints "port=N" as its first line and serves until it is
// terminated (SIGTERM or SIGINT).

#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tests/support/fake_sefaz.h"

int main(int argc, char** argv) {
  testsupport::FakeSefaz::Config c;
  std::string scenario;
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
    else if (opt == "--port") c.port = std::stoi(value);
    else if (opt == "--scenario") scenario = value;
    else if (opt == "--log") c.logFile = value;
    else if (opt == "--schemas") c.schemasDir = value;
    else if (opt == "--tls")
      c.tls = value == "1.2" ? testsupport::FakeSefaz::Tls::v12
              : value == "1.3" ? testsupport::FakeSefaz::Tls::v13
                               : testsupport::FakeSefaz::Tls::any;
    else {
      std::cerr << "opção desconhecida " << opt << "\n";
      return 2;
    }
  }
  if (c.certFile.empty() || c.keyFile.empty() || c.clientCaFile.empty()) {
    std::cerr << "uso: fake_sefaz --cert FILE --key FILE --client-ca FILE [--port N] [--scenario FILE] "
                 "[--log FILE] [--schemas DIR] [--tls 1.2|1.3|any]\n";
    return 2;
  }
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);  // before any thread starts, so all inherit it
  try {
    testsupport::FakeSefaz sefaz(c);
    if (!scenario.empty()) {
      std::ifstream in(scenario);
      std::stringstream text;
      text << in.rdbuf();
      sefaz.loadScenario(text.str());
    }
    std::cout << "port=" << sefaz.port() << std::endl;
    int sig = 0;
    sigwait(&set, &sig);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
