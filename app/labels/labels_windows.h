#pragma once
// The label window and the cheque dialog in the window factory.

class WindowFactory;
struct AppContext;

void registrarJanelasEtiquetas(WindowFactory& janelas, AppContext& ctx);
