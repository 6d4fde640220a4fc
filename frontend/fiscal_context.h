#pragma once
// What the fiscal windows reach besides the application's context: the fiscal data module and the
// factory of their fiscal components. main() (or a tool acting for the program) fills it once.

#include "app/app_context.h"

class DmNFE;

namespace frontend {
class FabricaComponenteFiscal;
}

struct FiscalContext {
  AppContext& app;
  DmNFE& dmNFE;
  frontend::FabricaComponenteFiscal& componentes;
};
