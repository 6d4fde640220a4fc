/*
 * Starts the fake with stop signals already blocked, feeds it the scenario text, then collects the
 * signal synchronously, with no handler.
 */
#include "tests/support/fake_sefaz_program.h"

#include <pthread.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace {

// Returns the set so that the member initialiser can do the blocking before sefaz_ is constructed.
sigset_t blockStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return set;
}

}  // namespace

FakeSefazProgram::FakeSefazProgram(const FakeSefaz::Config& config, const std::string& scenarioFile)
    : stopSignals_(blockStopSignals()), sefaz_(config) {
  if (scenarioFile.empty()) return;
  std::ifstream in(scenarioFile, std::ios::binary);
  if (!in) throw std::runtime_error("fake_sefaz: cenário ilegível: " + scenarioFile);
  std::stringstream text;
  text << in.rdbuf();
  sefaz_.loadScenario(text.str());
}

void FakeSefazProgram::waitForStop() const {
  int sig = 0;
  // A signal that arrived during start-up stayed pending, so this returns at once.
  sigwait(&stopSignals_, &sig);
}

}  // namespace testsupport
