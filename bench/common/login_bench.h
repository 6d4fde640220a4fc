#pragma once
// How a bench program logs in before it drives the program's windows, for both bench programs.
//
// At a station whose conexao.cnf names no account (ConnectionSettings::precisaLogin) nothing of the
// database opens before a person logs in: the bench reads that person's password from the file the
// variable CORVANEX_SENHA_ARQUIVO names (its first line, without the line break; a file the group
// or others may read or change is refused, as the station file is) and logs in as the login window
// does (DmDb::entrar): the session becomes the person's own account, with that account's level.
//
// On the program's own server (its socket, root) the benches work as before: the session is the
// server's administrator and the login names the `usuario` row whose id and level the run takes;
// no password is asked.

#include <optional>
#include <stdexcept>
#include <string>

#include "app/app_context.h"

class DmDb;

namespace login_bench {

inline constexpr const char* kVariavelSenha = "CORVANEX_SENHA_ARQUIVO";

// A station's run without the variable: nothing was opened. The benches end with status 2, as for
// a wrong command line.
class SemSenha : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether `db` belongs to a station whose person logs in with their own account.
bool naEstacao(DmDb& db);

// The password in the file the variable names: its first line, without "\n" or "\r\n". Throws
// SemSenha when the variable is unset or empty, platform::ArquivoPrivadoError when the file cannot
// be used.
std::string senhaDoArquivo();

// Logs `login` in on `db` (a module just made, DmDb()), as the program's login leaves it: the
// database checked for the program's schema version, the parameters read. Returns the logged-in
// user (USUARIO_ID, LOGIN_USER, the level). On the program's own server a login that names no
// active user gives nothing. Throws SemSenha as above, and std::runtime_error with the text the
// program shows for every other failure: the login refused ("O Login ou Senha digitados está
// inválido"), a temporary password (to be changed with bench_records login first), a database of
// another version, a standby that takes only reads, a server that cannot be reached.
std::optional<UsuarioLogado> entrar(DmDb& db, const std::string& login);

// The same, for a run that goes on as the shop's administrator (`admin`) when no login is given.
// Throws std::runtime_error ("no active user LOGIN") where entrar gives nothing.
UsuarioLogado entrarOuFalhar(DmDb& db, const std::string& login = "admin");

}  // namespace login_bench
