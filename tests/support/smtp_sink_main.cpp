// vondrel_smtp_sink [--tls none|starttls|ssl] [--cafile-out FILE] [--capability TEXT]...
//   [--user U --password W] [--save-dir DIR]
// Runs the tests' SMTP sink on 127.0.0.1 for tools such as bench_component: prints "PORT <n>",
// serves until standard input ends, then lists the messages it accepted (and writes them to DIR).

#include <fstream>
#include <iostream>
#include <string>

#include "tests/support/smtp_sink.h"
#include "tests/support/test_certificate.h"

int main(int argc, char** argv) {
  testsupport::SmtpSink::Options o;
  std::string caOut, saveDir;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string opt = argv[i], value = argv[i + 1];
    if (opt == "--tls") {
      o.security = value == "starttls" ? testsupport::SmtpSink::Security::StartTls
                   : value == "ssl"    ? testsupport::SmtpSink::Security::ImplicitTls
                                       : testsupport::SmtpSink::Security::Plain;
    } else if (opt == "--cafile-out") {
      caOut = value;
    } else if (opt == "--capability") {
      o.capabilities.push_back(value);
    } else if (opt == "--user") {
      o.user = value;
    } else if (opt == "--password") {
      o.password = value;
    } else if (opt == "--save-dir") {
      saveDir = value;
    } else {
      std::cerr << "unknown option " << opt << "\n";
      return 2;
    }
  }
  if (!caOut.empty()) testsupport::writeLoopbackCaFile(caOut);
  testsupport::SmtpSink sink(o);
  std::cout << "PORT " << sink.port() << std::endl;
  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
  auto messages = sink.messages();
  for (size_t i = 0; i < messages.size(); ++i) {
    std::cerr << "message " << i + 1 << ": " << messages[i].size() << " bytes\n";
    if (!saveDir.empty())
      std::ofstream(saveDir + "/message-" + std::to_string(i + 1) + ".eml", std::ios::binary) << messages[i];
  }
  return 0;
}
