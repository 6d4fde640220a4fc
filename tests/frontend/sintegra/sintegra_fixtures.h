/*
 * Supplies the Sintegra tests with ready-made records and with the filler runs that expected lines
 * are built from. Each builder returns its record by value, so a test may alter the fields it is
 * about without touching what another test receives. The expected lines spell out the values set
 * by these builders, so a value changed there must change in those lines too.
 */
#pragma once
// Small sample records of every Sintegra register, one per type, for the golden lines and the
// component tests.

#include <memory>
#include <string>

#include "frontend/sintegra/registros_complementares.h"
#include "frontend/sintegra/registros_documentos.h"

namespace sintegra::fixtures {

inline std::string espacos(size_t n) { return std::string(n, ' '); }
inline std::string zeros(size_t n) { return std::string(n, '0'); }

Registro10 registro10();
Registro11 registro11();
Registro50 registro50();
Registro51 registro51();
Registro53 registro53();
Registro54 registro54();
Registro55 registro55();
Registro56 registro56();
Registro60M registro60M();
Registro60A registro60A();
Registro60D registro60D();
Registro60I registro60I();
Registro60R registro60R();
Registro61 registro61();
Registro61R registro61R();
Registro70 registro70();
Registro71 registro71();
Registro74 registro74();
Registro75 registro75();
Registro76 registro76();
Registro77 registro77();
Registro85 registro85();
Registro86 registro86();
Registro88Ean registro88Ean();
Registro88EC registro88EC();
Registro88SF registro88SF();
Registro88C registro88C();
Registro88D registro88D();
Registro88E registro88E();
Registro88T registro88T();
Registro88SP02 registro88SP02();
Registro88SP03 registro88SP03();
Registro88STES registro88STES();
Registro88STITNF registro88STITNF();

// Takes the record by value and moves it into the shared object, so the caller's own record stays
// independent.
template <class R>
std::shared_ptr<R> novo(R r) {
  return std::make_shared<R>(std::move(r));
}

}  // namespace sintegra::fixtures
