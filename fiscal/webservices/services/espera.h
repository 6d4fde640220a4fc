#pragma once
// The waits of the receipt polling. The program's own sleeps the calling
// thread; tests give one that only moves a fixed clock, so no test sleeps.

#include <cstdint>

namespace fiscal::webservices {

class Espera {
public:
  virtual ~Espera() = default;
  virtual void Aguardar(uint32_t milissegundos) = 0;
};

class EsperaDoSistema final : public Espera {
public:
  void Aguardar(uint32_t milissegundos) override;
  static EsperaDoSistema &instancia();
};

} // namespace fiscal::webservices
