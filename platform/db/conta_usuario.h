#pragma once
// The server account of a program user, and the roles of the levels. Every user of the program's
// database `<banco>` logs in to the server as the account `<banco>.<login dobrado>`, which holds
// the role of its level, `<banco>#nivel1`, `<banco>#nivel2` or `<banco>#nivel3` (the free query's
// is `<banco>#leitura`). The database's name comes first, so two databases of one server (the
// tests' own, a restored copy beside the live one) never share an account; '.' after it names an
// account and '#' a role, so no login ever names a role.
//
// The login is folded as the database compares logins (utf8mb4_general_ci, PAD SPACE): the blanks
// at its end dropped, letters in lower case; then every character but a-z, 0-9, '_' and '-' is
// written '~' and its UTF-8 bytes in lower-case hexadecimal, two digits each ("Caixa 2" →
// "caixa~202", "João" → "jo~c3~a3o"), so the account's name reads the same in the server's lists,
// in a shell and in the README. Accents therefore count: "Joao" is not "João".
//
// The same fold is the database's function vondrel_conta(login) (db/schema.sql), which the
// server's routines use; a test runs both over one table of logins.

#include <string>

namespace platform::db {

// The longest user name the server takes (mysql.global_priv.User).
inline constexpr int kTamanhoMaximoDaConta = 128;

// Why a login has no account.
enum class RecusaDaConta {
  Nenhuma,
  LoginVazio,       // nothing but blanks
  LongoDemais,      // its account would pass kTamanhoMaximoDaConta
  CaractereInvalido,  // a control character, or one the server's names cannot hold (outside the BMP)
};

struct ContaDoLogin {
  std::string conta;  // empty when refused
  RecusaDaConta recusa = RecusaDaConta::Nenhuma;
  bool aceita() const { return recusa == RecusaDaConta::Nenhuma; }
};

// The account of `login` (UTF-8) in database `banco`.
ContaDoLogin contaDoLogin(const std::string& banco, const std::string& login);

// The role of level 1, 2 or 3 in database `banco`: "<banco>#nivel<n>".
std::string papelDoNivel(const std::string& banco, int nivel);
// The role of the free query: "<banco>#leitura".
std::string papelDeLeitura(const std::string& banco);

// The password as the server's mysql_native_password keeps it: '*' and the upper-case hexadecimal
// SHA-1 of the SHA-1 of its UTF-8 bytes. The routines that create and change accounts take this,
// never the password itself, so no password travels in a statement's text.
std::string hashNativo(const std::string& senha);

}  // namespace platform::db
