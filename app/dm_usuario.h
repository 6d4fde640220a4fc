#pragma once
// The users' data module: the list's query and the edit set of the user dialogs.

#include <optional>
#include <string>

#include "app/edit_dataset.h"

class DmUsuario {
 public:
  explicit DmUsuario(DmDb& dmDb)
      : qryEditUsuario(dmDb, "USUARIO", "USUARIO_ID",
                       "SELECT * FROM USUARIO\nwhere usuario_id =0 \nORDER BY LOGIN_USER") {}

  // The users list and the look-up of users: every user by login.
  static constexpr const char* kQryPesUsuario = "SELECT * FROM USUARIO\nORDER BY LOGIN_USER";
  static constexpr const char* kQryLookUsuario = "SELECT * FROM USUARIO\nORDER BY LOGIN_USER";

  // The user being added or changed; its text starts as an empty set and the list replaces it to
  // change one user.
  EditDataset qryEditUsuario;
  // The hash of the password typed in the user dialog that closed to save (none: the password
  // stays as it is). The list writes it apart from the edit set, in the save's transaction
  // (regras_usuario::gravarSenha), so the hash never travels among the set's traced values.
  std::optional<std::string> senhaNova;
};
