#pragma once
// A receipt-printer component for tests: a clock that only the component's waits move (so no test
// sleeps), its program folder in a temporary folder, and its log lines collected.

#include <string>
#include <vector>

#include "fiscal/printing/posprinter/fyxo_pos_printer.h"
#include "platform/clock.h"
#include "platform/ports/sleeper.h"
#include "tests/support/temp_dir.h"

namespace printing_test {

// Time that moves only when the component waits.
class TempoDeTeste : public platform::Clock, public platform::ports::Sleeper {
 public:
  platform::DateTime now() const override { return agora; }
  void sleepMs(int ms) override {
    esperas.push_back(ms);
    const int total = agora.time.msec + ms;
    agora.time.msec = total % 1000;
    agora = agora.addSeconds(total / 1000);
  }
  platform::DateTime agora{2026, 3, 7, 14, 5, 9, 42};
  std::vector<int> esperas;
};

struct ComponenteDeTeste {
  testsupport::TempDir pasta;
  TempoDeTeste tempo;
  fiscal::printing::FyxoPosPrinter p{{&tempo, &tempo, nullptr, pasta.path()}};
  std::vector<std::string> log;

  ComponenteDeTeste() {
    p.OnGravarLog = [this](const std::string& linha, bool&) { log.push_back(linha); };
  }
  // The component printing into a file of its folder, as ESC/POS.
  std::string usarArquivo(const std::string& nome = "saida.prn") {
    const std::string arquivo = (pasta / nome).string();
    p.SetPorta(arquivo);
    return arquivo;
  }
  bool registrou(const std::string& linha) const {
    for (const auto& l : log)
      if (l == linha) return true;
    return false;
  }
};

}  // namespace printing_test
