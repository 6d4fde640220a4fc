/*
 * Blocks the calling thread for the time asked, returning at once for zero, through one shared
 * instance created on first use.
 */
#include "fiscal/webservices/services/espera.h"

#include <chrono>
#include <thread>

namespace fiscal::webservices {

void EsperaDoSistema::Aguardar(uint32_t milissegundos) {
  if (milissegundos > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(milissegundos));
}

EsperaDoSistema &EsperaDoSistema::instancia() {
  static EsperaDoSistema espera;
  return espera;
}

} // namespace fiscal::webservices
