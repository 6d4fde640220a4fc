#pragma once
// The application shell's entries in the window factory: the login, and a placeholder for each
// window whose own issue has not plugged it in yet (registering the real window later replaces
// the placeholder).

class WindowFactory;
struct AppContext;

void registrarJanelasApp(WindowFactory& janelas, AppContext& ctx);
