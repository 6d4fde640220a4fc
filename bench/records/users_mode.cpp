// users and payment-types: the users list ("Usuários") and the payment types list ("Tipo de
// Pagamento") opened as the main window opens them for a logged-in user, then one "Novo" per line
// of standard input, its dialog typed and saved as an operator would.
//
//   bench_records users [--user LOGIN] < lines NOME<TAB>LOGIN<TAB>SENHA<TAB>NIVEL
//   bench_records payment-types [--user LOGIN] < lines DESCRICAO<TAB>PARCELAS
//   bench_records users [--user LOGIN] --unlock LOGIN2 < line SENHA-ATUAL
// Prints per line the new USUARIO_ID / TIPOPAG_ID, or "message: <text>" with what the dialog
// showed when it refused to close (the operator then cancels) or what the save raised; nothing of
// that line is written then. A refusal at opening prints "message: <text>" and exits 1. Timing
// goes to standard error.
// With --unlock: "Alterar" of LOGIN2 in the users list, "Senha Atual" typed (LOGIN2's password,
// the one line of standard input), "Ativo" ticked, "Salvar": the unlock of a login the server
// blocked after 5 wrong passwords. Prints "desbloqueado: LOGIN2" (exit 0), or "message: <text>"
// with the refusal the window showed (exit 1).
#include <QSqlQuery>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/admin/frm_cad_tipopag.h"
#include "app/admin/frm_cad_upd_usuario.h"
#include "app/admin/frm_cad_usuario.h"
#include "app/admin/frm_vis_tipo_pag.h"
#include "app/admin/frm_vis_usuario.h"
#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/dm_financeiro.h"
#include "app/dm_usuario.h"
#include "app/frm_principal.h"
#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "app/ui.h"
#include "app/window_factory.h"
#include "bench/records/modes.h"
#include "bench/records/sessao_bench.h"
#include "platform/clock.h"

namespace {

// One line of output: the text's line breaks become blanks.
std::string umaLinha(std::string t) {
  for (char& c : t)
    if (c == '\r' || c == '\n') c = ' ';
  std::string out;
  for (char c : t)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  return out;
}

std::vector<std::string> separar(const std::string& linha) {
  std::vector<std::string> out;
  size_t inicio = 0;
  for (;;) {
    size_t tab = linha.find('\t', inicio);
    out.push_back(linha.substr(inicio, tab == std::string::npos ? std::string::npos : tab - inicio));
    if (tab == std::string::npos) return out;
    inicio = tab + 1;
  }
}

// The operator at the keyboard: opens windows through the program's window factory, types the
// current line into the dialog a list opens, and keeps what the windows showed.
class Digitador : public UiSemOperador {
 public:
  Digitador(AppContext& ctx, WindowFactory& janelas) : ctx_(ctx), janelas_(janelas) {}

  std::vector<std::string> campos;  // the current line's fields
  std::string senhaAtual;            // "Senha Atual" of the user "Alterar" opens
  std::vector<std::string> mensagens;

  void message(const std::string& text, Icon, const std::string&) override { mensagens.push_back(text); }

  WindowResult openWindow(const std::string& window, const WindowArgs& args) override {
    if (window == janela::FrmCadUsuario) {
      FrmCadUsuario dlg(ctx_, *this);
      dlg.FormCreate();
      dlg.NOME_USER = campo(0);
      dlg.LOGIN_USER = campo(1);
      dlg.SENHA_USER = campo(2);
      dlg.PERMISSAO = campo(3);
      return salvar(dlg);
    }
    if (window == janela::FrmCadUpdUsuario) {
      FrmCadUpdUsuario dlg(ctx_, *this);
      dlg.FormCreate();
      dlg.EdtSenhaAnt = senhaAtual;
      dlg.ATIVO = true;
      return salvar(dlg);
    }
    if (window == janela::FrmCadTipopag) {
      FrmCadTipopag dlg(ctx_, *this);
      dlg.FormCreate();
      dlg.DESCRICAO = campo(0);
      dlg.PARCELAS = campo(1);
      return salvar(dlg);
    }
    if (janelas_.registrada(window)) return janelas_.abrir(window, nullptr, args);
    return {};
  }

 private:
  // "Salvar"; on a refusal the dialog stays open and the operator presses "Cancelar".
  template <class D>
  WindowResult salvar(D& dlg) {
    dlg.BtnGravarClick();
    if (dlg.fecharSePedido() == ModalResult::Ok) return {true, {}};
    dlg.BtnCancelarClick();
    dlg.fecharSePedido();
    return {};
  }
  std::string campo(size_t i) const { return i < campos.size() ? campos[i] : std::string(); }
  AppContext& ctx_;
  WindowFactory& janelas_;
};

struct Lista {
  const char* modo;
  const char* controle;  // the main window's control that opens it
  const char* janela;
  const char* uso;
};

// Opens the list (controller L) as the main window opens it for the logged-in user and enters each
// line of standard input through its "Novo".
template <class L>
int entrarLinhas(const std::vector<std::string>& args, const Lista& lista) {
  std::string login = "admin";
  for (size_t i = 0; i < args.size(); i += 2) {
    if (args[i] == "--user" && i + 1 < args.size()) {
      login = args[i + 1];
    } else {
      std::fprintf(stderr, "usage: bench_records %s\n", lista.uso);
      return 2;
    }
  }
  SessaoBench sessao(login);
  DmDb& dmDb = sessao.db;
  UsuarioLogado& usuario = sessao.usuario;
  WindowFactory& janelas = sessao.janelas;
  AppContext& ctx = sessao.ctx;
  Digitador op(ctx, janelas);

  // The main window of that user: its menu rule, then the opener of the control.
  FrmPrincipal principal(dmDb, op, platform::SystemClock::instance());
  static_cast<UsuarioLogado&>(principal) = usuario;
  principal.menus();
  if (const auto recusa = niveis_acesso::recusa(lista.janela, usuario.sPermiID)) {
    std::printf("message: %s\n", recusa->c_str());
    return 1;
  }

  using Relogio = std::chrono::steady_clock;
  long linhas = 0;
  double ms = 0;
  bool aberta = false;
  janelas.registrar(lista.janela, [&](QWidget*, const WindowArgs&) {
    aberta = true;
    L lst(ctx, op);
    lst.FormCreate();
    auto t0 = Relogio::now();
    std::string linha;
    while (std::getline(std::cin, linha)) {
      if (!linha.empty() && linha.back() == '\r') linha.pop_back();
      ++linhas;
      op.campos = separar(linha);
      op.mensagens.clear();
      long long id = 0;
      std::string erro;
      try {
        lst.locat = 0;
        lst.novo();
        id = lst.locat;
      } catch (const std::exception& e) {
        // What the list's view shows when the save raises.
        erro = e.what();
      }
      if (id > 0)
        std::printf("%lld\n", id);
      else
        std::printf("message: %s\n",
                    umaLinha(!erro.empty() ? erro : op.mensagens.empty() ? std::string() : op.mensagens.front()).c_str());
      std::fflush(stdout);
    }
    ms = std::chrono::duration<double, std::milli>(Relogio::now() - t0).count();
    return WindowResult{};
  });
  op.mensagens.clear();
  principal.abrir(lista.controle);
  if (!aberta) {
    std::printf("message: %s\n", umaLinha(op.mensagens.empty() ? std::string() : op.mensagens.front()).c_str());
    return 1;
  }
  std::fprintf(stderr, "%s: %ld lines, %.1f ms, %.3f ms per line\n", lista.modo, linhas, ms, linhas ? ms / linhas : 0.0);
  return 0;
}

// "Alterar" of `alvo` saved as it was with "Ativo" ticked, in the users list the main window
// opens for `login`.
int desbloquear(const std::string& login, const std::string& alvo) {
  std::string senhaAtual;
  std::getline(std::cin, senhaAtual);
  if (!senhaAtual.empty() && senhaAtual.back() == '\r') senhaAtual.pop_back();
  SessaoBench sessao(login);
  Digitador op(sessao.ctx, sessao.janelas);
  op.senhaAtual = senhaAtual;
  FrmPrincipal principal(sessao.db, op, platform::SystemClock::instance());
  static_cast<UsuarioLogado&>(principal) = sessao.usuario;
  principal.menus();
  if (const auto recusa = niveis_acesso::recusa(janela::FrmVisUsuario, sessao.usuario.sPermiID)) {
    std::printf("message: %s\n", recusa->c_str());
    return 1;
  }
  QSqlQuery q = sessao.db.session().execBound("select USUARIO_ID from usuario where LOGIN_USER = ?",
                                              {QString::fromStdString(alvo)});
  if (!q.next()) {
    std::fprintf(stderr, "no user %s\n", alvo.c_str());
    return 2;
  }
  const long long id = q.value(0).toLongLong();
  bool aberta = false;
  std::string erro;
  sessao.janelas.registrar(janela::FrmVisUsuario, [&](QWidget*, const WindowArgs&) {
    aberta = true;
    FrmVisUsuario lst(sessao.ctx, op);
    lst.FormCreate();
    lst.locat = id;
    lst.abrirLista();
    const auto t0 = std::chrono::steady_clock::now();
    try {
      lst.abrir();
    } catch (const std::exception& e) {
      // What the list's view shows when the save raises.
      erro = e.what();
    }
    std::fprintf(stderr, "unlock: %.1f ms\n",
                 std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    return WindowResult{};
  });
  op.mensagens.clear();
  principal.abrir("btnUser");
  if (!aberta || !erro.empty() || !op.mensagens.empty()) {
    std::printf("message: %s\n",
                umaLinha(!erro.empty() ? erro : op.mensagens.empty() ? std::string() : op.mensagens.front()).c_str());
    return 1;
  }
  std::printf("desbloqueado: %s\n", alvo.c_str());
  return 0;
}

}  // namespace

int modoUsers(const std::vector<std::string>& args) {
  std::string login = "admin", alvo;
  bool desbloqueio = false;
  for (size_t i = 0; i + 1 < args.size(); i += 2)
    if (args[i] == "--unlock") desbloqueio = true, alvo = args[i + 1];
  if (desbloqueio) {
    bool ok = !alvo.empty() && (args.size() == 2 || args.size() == 4);
    for (size_t i = 0; ok && i < args.size(); i += 2)
      if (args[i] == "--user") login = args[i + 1];
      else if (args[i] != "--unlock") ok = false;
    if (!ok || login.empty()) {
      std::fprintf(stderr, "usage: bench_records users [--user LOGIN] --unlock LOGIN2 < line SENHA-ATUAL\n");
      return 2;
    }
    return desbloquear(login, alvo);
  }
  return entrarLinhas<FrmVisUsuario>(args, {"users", "btnUser", janela::FrmVisUsuario,
                                            "users [--user LOGIN] < lines NOME<TAB>LOGIN<TAB>SENHA<TAB>NIVEL"});
}

int modoPaymentTypes(const std::vector<std::string>& args) {
  return entrarLinhas<FrmVisTipoPag>(
      args, {"payment-types", "T1", janela::FrmVisTipoPag, "payment-types [--user LOGIN] < lines DESCRICAO<TAB>PARCELAS"});
}
