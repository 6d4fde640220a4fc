// bench_records login --user LOGIN < lines
//
// The login window as the program opens it, over the database module as the program makes it
// (at a station whose conexao.cnf names no account, nothing open yet): LOGIN in "Login", the first line of standard input in
// "Senha", then "Entrar". The server checks the login's account and password; when the password
// is a temporary one the login opens the new password's window, which takes the second line in
// "Nova Senha" and the third in "Confirma Nova Senha :" and presses OK; its change prints
// "senha: trocada". Prints "usuario: <USUARIO_ID> <LOGIN> nivel <level>" for a valid login (exit
// 0), or "message: <texto>" with what the windows showed (exit 1). The time "Entrar" took (the
// connect and the server's check; with a temporary password, the change and the second login
// too) goes to the error output as "entrar: <ms> ms", so an outside checker's reading of standard
// output stays as above.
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
#include "app/frm_nova_senha.h"
#include "app/janelas.h"
#include "bench/records/modes.h"
#include "app/dm_db.h"

namespace {

// One line of standard input as typed: only its line break goes.
std::string linha() {
  std::string texto;
  std::getline(std::cin, texto);
  if (!texto.empty() && texto.back() == '\r') texto.pop_back();
  return texto;
}

// What the windows tell the operator, kept to be printed; the new password's window, when the
// login opens it, gets the next two lines.
class UiDoLogin final : public UiSemOperador {
 public:
  explicit UiDoLogin(DmDb& db) : db_(db) {}
  std::vector<std::string> mensagens;
  bool senhaTrocada = false;
  void message(const std::string& text, Icon, const std::string&) override { mensagens.push_back(text); }
  WindowResult openWindow(const std::string& janela, const WindowArgs& args) override {
    if (janela != janela::FrmNovaSenha) return {};
    FrmNovaSenha nova(db_, *this);
    nova.FormCreate(args);
    nova.EdtSenha = linha();
    nova.EdtCSenha = linha();
    nova.BtnOkClick();
    const WindowResult r = nova.resultado();
    senhaTrocada = r.accepted;
    return r;
  }

 private:
  DmDb& db_;
};

}  // namespace

int modoLogin(const std::vector<std::string>& args) {
  if (args.size() != 2 || args[0] != "--user" || args[1].empty()) {
    std::fprintf(stderr, "usage: bench_records login --user LOGIN < lines\n");
    return 2;
  }
  const std::string senha = linha();

  // The module as the program makes it before its login: at a station nothing is open yet.
  DmDb db;
  UiDoLogin ui(db);
  FrmLogin login(db, ui);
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
  if (ui.senhaTrocada) std::printf("senha: trocada\n");
  std::printf("usuario: %s %s nivel %s\n", login.sID.c_str(), login.sLogin.c_str(), login.sPermi.c_str());
  return 0;
}
