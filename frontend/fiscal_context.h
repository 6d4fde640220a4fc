#pragma once
// What the fiscal windows reach besides the application's context: the fiscal data module and the
// factory of their fiscal components. main() (or a tool acting for the program) fills it once.

#include "app/app_context.h"

class DmNFE;
class DmImportNFe;

namespace frontend {
class FabricaComponenteFiscal;
}

struct FiscalContext {
  AppContext& app;
  DmNFE& dmNFE;
  frontend::FabricaComponenteFiscal& componentes;
  // The import data module main() creates (none: each import window makes its own).
  DmImportNFe* dmImportNFe = nullptr;
};
