// fake_sefaz --cert FILE --key FILE --client-ca FILE [--port N] [--scenario FILE] [--log FILE]
//   [--schemas DIR] [--tls 1.2|1.3|any]
// Runs the fake tax authority: prints "port=N" as its first line and serves until it is
// terminated (SIGTERM or SIGINT).

#include <iostream>
#include <string>

#include "tests/support/fake_sefaz_program.h"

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
  try {
    testsupport::FakeSefazProgram programa(c, scenario);
    std::cout << "port=" << programa.sefaz().port() << std::endl;
    programa.waitForStop();
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
