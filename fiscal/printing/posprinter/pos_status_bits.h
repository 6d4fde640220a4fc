#pragma once
// Status bytes of the printers' real-time status answers, read through tables: each rule names the
// bits it looks at, whether they must all be set or all be clear, and the status it then adds.

#include <cstdint>
#include <span>

#include "fiscal/printing/posprinter/pos_printer_types.h"

namespace fiscal::printing {

struct PosBitStatus {
  uint8_t mascara;
  bool ligados;  // true: every bit of the mask set; false: every bit clear
  FyxoPosTipoStatus status;
};

inline void aplicarBitsStatus(uint8_t byte, std::span<const PosBitStatus> regras,
                              FyxoPosPrinterStatus& status) {
  for (const auto& r : regras) {
    const bool casa = r.ligados ? (byte & r.mascara) == r.mascara : (byte & r.mascara) == 0;
    if (casa) status.include(r.status);
  }
}

}  // namespace fiscal::printing
