#pragma once
// The fiscal front-end's entries in the window factory; main() registers them after the
// application's, replacing the placeholders of the fiscal windows built so far.

class WindowFactory;
struct FiscalContext;

void registrarJanelasFiscais(WindowFactory& janelas, FiscalContext& fctx);
