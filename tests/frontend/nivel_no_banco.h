#pragma once
// For the length of a test, the program's session (root on the test server's socket, which the
// database's triggers and routines spare as the server's administrator) counts in the database as
// an active user of a level: the guards of the shop's server bite the program's own writes, as
// they do at a station logged in as that user.

#include <string>

#include "app/dm_db.h"

namespace testsupport {

class NivelNoBanco {
 public:
  // `usuarioId` > 0 makes the session that user (a free id), as an operator's own account is: the
  // server then writes that id as the author of the log rows the session adds.
  NivelNoBanco(DmDb& db, int nivel, int usuarioId = 0) : db_(db) {
    desfazer();
    if (usuarioId > 0) {
      db_.executarSql(
          "insert into usuario (USUARIO_ID, NOME_USER, LOGIN_USER, PERMISSAO, ATIVO, CONTA) values (?, "
          "'Sessão de teste', 'vt-sessao-de-teste', ?, 'S', substring_index(user(), '@', 1))",
          {usuarioId, nivel});
      return;
    }
    db_.executarSql(
        "insert into usuario (NOME_USER, LOGIN_USER, PERMISSAO, ATIVO, CONTA) values ('Sessão de teste', "
        "'vt-sessao-de-teste', ?, 'S', substring_index(user(), '@', 1))",
        {nivel});
  }
  ~NivelNoBanco() { desfazer(); }
  NivelNoBanco(const NivelNoBanco&) = delete;
  NivelNoBanco& operator=(const NivelNoBanco&) = delete;

  // Whether the database takes the session for that level now.
  int nivel() { return db_.session().scalar("select vondrel_nivel_chamador()").toInt(); }

 private:
  void desfazer() { db_.executarSql("delete from usuario where LOGIN_USER = 'vt-sessao-de-teste'"); }
  DmDb& db_;
};

}  // namespace testsupport
