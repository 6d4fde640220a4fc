#pragma once
// The new-user dialog: name, login, password, level and "Ativo", on the user the list is adding
// (DmUsuario::qryEditUsuario). Saving needs a name, a login the server can name an account after
// and a password. The password leaves the dialog only as the server's hash (DmUsuario::senhaNova,
// which the list hands to the database's routine).

#include <string>
#include <utility>
#include <vector>

#include "app/frm_cad_mod.h"

class Ui;

class FrmCadUsuario : public FrmCadMod {
 public:
  FrmCadUsuario(AppContext& contexto, Ui& operador) : FrmCadMod(contexto), ui(operador) {}
  Ui& ui;

  // The boxes: "Nome Completo ", "Login", "Senha", "Nivel" and "Ativo".
  std::string NOME_USER, LOGIN_USER, SENHA_USER, PERMISSAO;
  bool ATIVO = false;
  std::string foco;  // the box a refused closing focuses

  void FormCreate() override;
  // Only when closing to save: an empty name, then an empty login, refuse with their messages; a
  // level other than 1 "Total", 2 "Parcial" or 3 "PDV" (none included) refuses too, and so does a
  // level below the logged-in user's own number ("Você não pode criar ou alterar um usuário com
  // nível acima do seu.") and a login another user holds ("Já existe um usuário com o login
  // <LOGIN>."). Then a name or login longer than its column, a login the server cannot name an
  // account after (regras_usuario::recusaDoLogin), and an empty password.
  bool FormCloseQuery() override;
  // Closing to save puts the boxes into the user being added, and the server's hash of "Senha" into
  // DmUsuario::senhaNova; the typed password is then forgotten.
  void FormClose(ModalResult& result) override;

  static constexpr const char* kMsgNome = "Digite o NOME do Usuário";
  static constexpr const char* kMsgLogin = "Digite o LOGIN do Usuário";
  static constexpr const char* kRotuloNivel = "Nivel";
  // The items of "Nivel" and the number each stores in PERMISSAO.
  static const std::vector<std::pair<const char*, const char*>>& listaNivel() {
    static const std::vector<std::pair<const char*, const char*>> l = {
        {"1 - Total", "1"}, {"2 - Parcial", "2"}, {"3 - PDV", "3"}};
    return l;
  }
  static constexpr const char* kMsgNivel = "Nivel: escolha 1 (Total), 2 (Parcial) ou 3 (PDV)";
};
