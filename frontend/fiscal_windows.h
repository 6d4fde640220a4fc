#pragma once
// The fiscal front-end's entries in the window factory; main() registers them after the
// application's, replacing the placeholders of the fiscal windows built so far. It also hands
// the application's windows what they take from the fiscal side (the fiscal data module's list of
// payment types for the payment dialog), makes the certificate list the picker of every window
// component's security facade and shows the components' service log in a message box.

class WindowFactory;
struct FiscalContext;

void registrarJanelasFiscais(WindowFactory& janelas, FiscalContext& fctx);
