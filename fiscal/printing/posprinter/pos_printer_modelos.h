#pragma once
// Which command set each printer model creates. One row per model; a model without a row has no
// built-in command set yet, and selecting it is refused.

#include <memory>

#include "fiscal/printing/posprinter/fyxo_pos_printer_class.h"

namespace fiscal::printing {

// The model's command set, reading the component's context and its read side; null for ppExterno
// and for a model without a row.
std::unique_ptr<FyxoPosPrinterClass> CriarComandos(FyxoPosPrinterModelo modelo, PosPrinterContext& contexto,
                                                   PosPrinterIO* io);

}  // namespace fiscal::printing
