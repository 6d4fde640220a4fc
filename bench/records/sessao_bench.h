#pragma once
// The database module and the windows' surroundings as the program makes them, for the
// administrator (user 1, level 1) logged in: what the modes that open the notes' windows share.

#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/janelas.h"
#include "app/notes/dm_nota.h"
#include "app/window_factory.h"
#include "platform/clock.h"

struct SessaoBench {
  DmDb db;
  DmNota dmNota{db};
  UsuarioLogado usuario;
  WindowFactory janelas;
  AppContext ctx{db, usuario, platform::SystemClock::instance(), janelas};
  SessaoBench() {
    usuario.sUserID = "1";
    usuario.sPermiID = "1";
    ctx.dmNota = &dmNota;
  }
};
