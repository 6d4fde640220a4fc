#pragma once
// Registers in the window factory the windows of users, payment types, the issuer and the
// parameters, the lottery draw, the free query and the open tabs.

class WindowFactory;
struct AppContext;

void registrarJanelasAdmin(WindowFactory& janelas, AppContext& ctx);
