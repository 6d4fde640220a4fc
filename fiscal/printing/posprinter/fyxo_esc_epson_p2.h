#pragma once
// Epson's older dot-matrix command set: text, line spacing and fonts only; no bar codes, QR codes,
// alignment, cuts, drawer, pictures or page mode.

#include "fiscal/printing/posprinter/fyxo_pos_printer_class.h"

namespace fiscal::printing {

class FyxoEscEpsonP2 : public FyxoPosPrinterClass {
 public:
  explicit FyxoEscEpsonP2(PosPrinterContext& posPrinter, PosPrinterIO* io = nullptr);
};

}  // namespace fiscal::printing
