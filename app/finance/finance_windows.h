#pragma once
// Registers the finance windows in the window factory: the finance list, the day movement and
// cash box, the quick cash entry and a person's finance.

class WindowFactory;
struct AppContext;

void registrarJanelasFinanceiro(WindowFactory& janelas, AppContext& ctx);
