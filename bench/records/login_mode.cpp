// bench_records login --user LOGIN < password
//
// The login window as the program opens it after the connect (the program's wiring over a database
// module connected as the login connects): LOGIN in "Login", the first line of standard input in
// "Senha", then "Entrar". Prints "usuario: <USUARIO_ID> <LOGIN> nivel <PERMISSAO>" for a valid
// login (exit 0), or "message: <texto>" with what the window showed (exit 1). The time "Entrar"
// took (the connect, the look-up and the password's hash check) goes to the error output as
// "entrar: <ms> ms", so an outside checker's reading of standard output stays as above.
//
// A valid login applies the update script beside the program (bench_recordsscript.sql beside
// bench_records) as the program's login does (level 1, or the server's administrator): what it
// tells (a script refused or rolled back, a file that cannot be read) is printed as "message:
// <texto>" before the "usuario:" line. The progress indicator's text prints as "progresso: <texto>".

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/frm_login.h"
#include "bench/records/modes.h"
#include "bench/records/sessao_bench.h"

namespace {

// What the window tells the operator, kept to be printed; nothing is asked.
class UiDoLogin final : public UiSemOperador {
 public:
  std::vector<std::string> mensagens;
  void message(const std::string& text, Icon, const std::string&) override { mensagens.push_back(text); }
};

}  // namespace

int modoLogin(const std::vector<std::string>& args) {
  if (args.size() != 2 || args[0] != "--user" || args[1].empty()) {
    std::fprintf(stderr, "usage: bench_records login --user LOGIN < password\n");
    return 2;
  }
  // The first line as typed: only its line break goes.
  std::string senha;
  std::getline(std::cin, senha);
  if (!senha.empty() && senha.back() == '\r') senha.pop_back();

  SessaoBench sessao;
  UiDoLogin ui;
  FrmLogin login(sessao.db, ui);
  login.FormCreate();
  login.EdtLogin = args[1];
  login.EdtSenha = senha;

  const auto inicio = std::chrono::steady_clock::now();
  login.BtnEntrarClick();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
  std::fprintf(stderr, "entrar: %.1f ms\n", ms);

  if (!login.bValidLogin) {
    for (const auto& m : ui.mensagens) std::printf("message: %s\n", m.c_str());
    return 1;
  }
  for (const auto& m : ui.mensagens) std::printf("message: %s\n", m.c_str());
  std::printf("usuario: %s %s nivel %s\n", login.sID.c_str(), login.sLogin.c_str(), login.sPermi.c_str());
  return 0;
}
