#pragma once
// The users' data module: the list's query and the set the user dialogs read and fill.

#include <optional>
#include <string>

#include "app/edit_dataset.h"

class DmUsuario {
 public:
  explicit DmUsuario(DmDb& dmDb)
      : qryEditUsuario(dmDb, "USUARIO", "USUARIO_ID", std::string(kCamposUsuario) + "\nwhere usuario_id =0 \nORDER BY LOGIN_USER") {}

  // The columns of a user the windows read. The password is no column of theirs: it lives in the
  // user's server account alone.
  static constexpr const char* kCamposUsuario =
      "SELECT USUARIO_ID, NOME_USER, LOGIN_USER, PERMISSAO, ATIVO, ACESSO, FUNCIONARIO_ID, CIAEMPRESA_ID, CIAREDE "
      "FROM USUARIO";
  // The users list and the look-up of users: every user by login.
  static constexpr const char* kQryPesUsuario =
      "SELECT USUARIO_ID, NOME_USER, LOGIN_USER, PERMISSAO, ATIVO, ACESSO, FUNCIONARIO_ID, CIAEMPRESA_ID, CIAREDE "
      "FROM USUARIO\nORDER BY LOGIN_USER";
  static constexpr const char* kQryLookUsuario = kQryPesUsuario;

  // The user being added or changed: the dialogs read it and leave in it what was typed; the list
  // then hands it to the database's routines (regras_usuario), never writing the set itself. Its
  // text starts as an empty set and the list replaces it to read one user.
  EditDataset qryEditUsuario;
  // The server's hash (platform::db::hashNativo) of the password typed in the user dialog that
  // closed to save (none: the password stays as it is). The list hands it to the routine bound under
  // a name the trace never shows, and drops it after the save, whatever its outcome.
  std::optional<std::string> senhaNova;
};
