#pragma once
// The people and products windows' entries in the window factory (replacing their placeholders).

class WindowFactory;
struct AppContext;

void registrarJanelasCadastros(WindowFactory& janelas, AppContext& ctx);
