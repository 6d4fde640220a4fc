#pragma once
// The database module connected as the login connects (a database of another version is refused
// with the program's text before anything is read or written) and the program's own wiring over
// it (frontend/programa_montado.h): what every mode that drives a window's controller shares. The
// user is the administrator (user 1, level 1) unless the mode sets `usuario` after reading it.

#include <cstdio>
#include <memory>
#include <string>

#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/janelas.h"
#include "app/notes/dm_nota.h"
#include "app/window_factory.h"
#include "bench/records/modes.h"
#include "frontend/programa_montado.h"
#include "platform/clock.h"

// What the wiring's own services (the receipts' printers) tell the operator goes to the error
// output; the modes' controllers get the mode's own Ui.
class UiDaSessao final : public UiSemOperador {
 public:
  void message(const std::string& text, Icon, const std::string&) override {
    std::fprintf(stderr, "mensagem: %s\n", text.c_str());
  }
};

struct SessaoBench {
  SessaoBench() : programa(montar()), ctx(programa->ctx()), dmNota(programa->dmNota()) {}

  DmDb db;
  UsuarioLogado usuario{"admin", "1", "1"};
  WindowFactory janelas;
  UiDaSessao ui;
  std::unique_ptr<ProgramaMontado> programa;
  AppContext& ctx;
  DmNota& dmNota;

 private:
  std::unique_ptr<ProgramaMontado> montar() {
    conectarComoOPrograma(db);
    auto p = std::make_unique<ProgramaMontado>(db, ui, usuario, janelas, platform::SystemClock::instance());
    p->registrarJanelas();
    return p;
  }
};
