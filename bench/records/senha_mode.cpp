// senha: a person's own password, and the temporary password a level-1 user gives.
//
//   bench_records senha --user LOGIN < lines SENHA ATUAL, NOVA SENHA, CONFIRMA
//   bench_records senha --user LOGIN --para OUTRO < line SENHA PROVISÓRIA
//
// Logged in as the login leaves the program (bench/common/login_bench.h), the main window of that
// user opens "Alterar minha senha" (its footer button): the first line of standard input goes in
// "Senha atual", the second in "Nova Senha", the third in "Confirma Nova Senha :", then OK. Prints
// "senha: trocada" (exit 0) or "message: <texto>" with what the window showed (exit 1).
//
// With --para, the users list ("Usuários") opens on OUTRO's row and its "Senha provisória" takes
// the one line of standard input: prints "senha: provisória" (exit 0; OUTRO's next login opens
// "Nova Senha"), or "message: <texto>" (exit 1). Only level 1 gives one: another level gets
// "message: Usuários: acesso permitido somente ao nível 1." before anything opens.
#include <QSqlQuery>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/admin/frm_vis_usuario.h"
#include "app/consulta_grade.h"
#include "app/dm_db.h"
#include "app/frm_alterar_senha.h"
#include "app/frm_principal.h"
#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "bench/records/modes.h"
#include "bench/records/sessao_bench.h"
#include "platform/clock.h"

namespace {

// One line of standard input as typed: only its line break goes.
std::string linha() {
  std::string texto;
  std::getline(std::cin, texto);
  if (!texto.empty() && texto.back() == '\r') texto.pop_back();
  return texto;
}

// One line of output: the text's line breaks become blanks.
std::string umaLinha(std::string t) {
  for (char& c : t)
    if (c == '\r' || c == '\n') c = ' ';
  return t;
}

// The operator: types standard input's lines into the window the main window opens.
class Digitador final : public UiSemOperador {
 public:
  Digitador(AppContext& ctx, const std::string& para) : ctx_(ctx), para_(para) {}
  std::vector<std::string> mensagens;
  bool feito = false;

  void message(const std::string& text, Icon, const std::string&) override { mensagens.push_back(text); }
  std::optional<std::string> inputBox(const std::string&, const std::string&, const std::string&) override {
    return linha();
  }
  WindowResult openWindow(const std::string& janela, const WindowArgs&) override {
    if (janela == janela::FrmAlterarSenha) {
      FrmAlterarSenha dlg(ctx_.dmDb, *this, ctx_.usuario);
      dlg.FormCreate();
      dlg.EdtSenhaAtual = linha();
      dlg.EdtSenha = linha();
      dlg.EdtCSenha = linha();
      dlg.BtnOkClick();
      feito = dlg.modalResult == ModalResult::Ok;
      return {feito, {}};
    }
    if (janela == janela::FrmVisUsuario) {
      FrmVisUsuario lista(ctx_, *this);
      lista.FormCreate();
      QSqlQuery q = ctx_.dmDb.session().execBound("select USUARIO_ID from usuario where LOGIN_USER = ?",
                                                  {QString::fromStdString(para_)});
      lista.linhaAtual = q.next() ? consulta_grade::localizar(lista.DtsModelo, "USUARIO_ID", q.value(0)) : -1;
      if (lista.linhaAtual < 0) {
        mensagens.push_back("Não há usuário com o login " + para_ + ".");
        return {};
      }
      const size_t antes = mensagens.size();
      lista.darSenhaProvisoria();
      feito = mensagens.size() == antes + 1 && mensagens.back() == FrmVisUsuario::msgSenhaProvisoriaGravada(
                                                                      lista.campo("LOGIN_USER").toString().toStdString());
      return {};
    }
    return {};
  }

 private:
  AppContext& ctx_;
  std::string para_;
};

}  // namespace

int modoSenha(const std::vector<std::string>& args) {
  std::string login = "admin", para;
  for (size_t i = 0; i < args.size(); i += 2) {
    if (i + 1 < args.size() && args[i] == "--user" && !args[i + 1].empty()) {
      login = args[i + 1];
    } else if (i + 1 < args.size() && args[i] == "--para" && !args[i + 1].empty()) {
      para = args[i + 1];
    } else {
      std::fprintf(stderr, "usage: bench_records senha --user LOGIN [--para OUTRO] < lines\n");
      return 2;
    }
  }
  SessaoBench sessao(login);
  if (!para.empty()) {
    if (const auto recusa = niveis_acesso::recusa(niveis_acesso::acao::SenhaProvisoria, sessao.usuario.sPermiID)) {
      std::printf("message: %s\n", recusa->c_str());
      return 1;
    }
  }
  Digitador op(sessao.ctx, para);
  FrmPrincipal principal(sessao.db, op, platform::SystemClock::instance());
  static_cast<UsuarioLogado&>(principal) = sessao.usuario;
  principal.menus();
  try {
    principal.abrir(para.empty() ? "btnAlterarSenha" : "btnUser");
  } catch (const std::exception& e) {
    // What the window's view shows when a handler raises.
    op.mensagens.push_back(e.what());
    op.feito = false;
  }
  if (op.feito) {
    std::printf("senha: %s\n", para.empty() ? "trocada" : "provisória");
    return 0;
  }
  for (const auto& m : op.mensagens) std::printf("message: %s\n", umaLinha(m).c_str());
  return 1;
}
