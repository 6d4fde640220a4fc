#pragma once
// The integrator tests' wait: it moves the fixed clock by the time asked and lets the fake
// integrator (or whatever the test needs) do one pass, so no test sleeps.

#include <cstdint>
#include <functional>

#include "fiscal/webservices/services/espera.h"
#include "platform/clock.h"

namespace fiscal::webservices::testes {

class EsperaDoIntegrador : public Espera {
 public:
  explicit EsperaDoIntegrador(platform::FixedClock& relogio) : relogio_(relogio), inicio_(relogio.now()) {}
  void Aguardar(uint32_t ms) override {
    total += ms;
    platform::DateTime agora = inicio_.addSeconds(static_cast<int64_t>((inicio_.time.msec + total) / 1000));
    agora.time.msec = static_cast<int>((inicio_.time.msec + total) % 1000);
    relogio_.set(agora);
    if (aCada) aCada();
  }
  // Milliseconds waited since the start.
  int64_t total = 0;
  std::function<void()> aCada;

 private:
  platform::FixedClock& relogio_;
  platform::DateTime inicio_;
};

}  // namespace fiscal::webservices::testes
