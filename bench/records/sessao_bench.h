#pragma once
// The database module logged in as the login leaves it (bench/common/login_bench.h: at a station
// the person's own account with the password of CORVANEX_SENHA_ARQUIVO; a database of another
// version is refused with the program's text before anything is read or written) and the
// program's own wiring over it (frontend/programa_montado.h): what every mode that drives a
// window's controller shares. The user is the one the mode names (the administrator by default),
// with its id and level.

#include <cstdio>
#include <memory>
#include <string>

#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/janelas.h"
#include "app/notes/dm_nota.h"
#include "app/window_factory.h"
#include "bench/common/login_bench.h"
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
  explicit SessaoBench(const std::string& login = "admin")
      : usuario(login_bench::entrarOuFalhar(db, login)),
        programa(montar()),
        ctx(programa->ctx()),
        dmNota(programa->dmNota()) {}

  DmDb db;
  UsuarioLogado usuario;
  WindowFactory janelas;
  UiDaSessao ui;
  std::unique_ptr<ProgramaMontado> programa;
  AppContext& ctx;
  DmNota& dmNota;

 private:
  std::unique_ptr<ProgramaMontado> montar() {
    auto p = std::make_unique<ProgramaMontado>(db, ui, usuario, janelas, platform::SystemClock::instance());
    p->registrarJanelas();
    return p;
  }
};
