#pragma once
// Registers the note entry window, its item dialog, the notes browse and its filter dialog in the
// window factory.

class WindowFactory;
struct AppContext;

class FrmCadNotaSaida;
class WindowArgs;
// Sets the note window's public fields from its opener's arguments.
void prepararNotaSaida(FrmCadNotaSaida& c, const WindowArgs& a);

void registrarJanelasNotas(WindowFactory& janelas, AppContext& ctx);
