#pragma once
// The start-up shared by the programs that serve the fake tax authority (fake_sefaz and
// fake_integrador): the stop signals blocked before any server thread starts, then the fake tax
// authority with its scenario file loaded.

#include <csignal>
#include <string>

#include "tests/support/fake_sefaz.h"

namespace testsupport {

class FakeSefazProgram {
 public:
  // Blocks SIGTERM and SIGINT in the calling thread first, so every thread the server starts
  // inherits the mask and only waitForStop() takes them. An empty `scenarioFile` loads no
  // scenario; one that cannot be read is an error.
  FakeSefazProgram(const FakeSefaz::Config& config, const std::string& scenarioFile);

  FakeSefaz& sefaz() { return sefaz_; }

  // Returns once SIGTERM or SIGINT arrives.
  void waitForStop() const;

 private:
  sigset_t stopSignals_;  // declared before sefaz_: blocked before its threads start
  FakeSefaz sefaz_;
};

}  // namespace testsupport
