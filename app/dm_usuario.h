#pragma once
// The users' data module: the list's query and the edit set of the user dialogs.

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
};
