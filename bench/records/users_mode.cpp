// users: reads lines NOME<TAB>LOGIN<TAB>SENHA<TAB>NIVEL from standard input and enters each as an
// operator would: "Novo" in the users list, the four boxes of the new-user dialog typed,
// "Salvar". Prints per line the new USUARIO_ID, or "message: <text>" with what the dialog showed
// when it refused to close (the operator then cancels and nothing is written). Timing goes to
// standard error.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/admin/frm_cad_usuario.h"
#include "app/admin/frm_vis_usuario.h"
#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/dm_usuario.h"
#include "app/janelas.h"
#include "app/ui.h"
#include "app/window_factory.h"
#include "bench/records/modes.h"
#include "platform/clock.h"

namespace {

// The operator at the keyboard: types the line into the new-user dialog and remembers what the
// windows showed.
class Digitador : public Ui {
 public:
  explicit Digitador(AppContext& ctx) : ctx_(ctx) {}

  std::vector<std::string> campos;  // NOME, LOGIN, SENHA, NIVEL of the current line
  std::vector<std::string> mensagens;

  void message(const std::string& text, Icon, const std::string&) override { mensagens.push_back(text); }
  bool confirm(const std::string& text, const std::string&) override {
    mensagens.push_back(text);
    return false;
  }
  std::optional<std::string> inputBox(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> pickOpenFile(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> pickSaveFile(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> pickFolder(const std::string&, const std::string&) override { return std::nullopt; }

  WindowResult openWindow(const std::string& window, const WindowArgs&) override {
    if (window != janela::FrmCadUsuario) return {};
    FrmCadUsuario dlg(ctx_, *this);
    dlg.FormCreate();
    dlg.NOME_USER = campo(0);
    dlg.LOGIN_USER = campo(1);
    dlg.SENHA_USER = campo(2);
    dlg.PERMISSAO = campo(3);
    dlg.BtnGravarClick();
    if (dlg.fecharSePedido() == ModalResult::Ok) return {true, {}};
    dlg.BtnCancelarClick();
    dlg.fecharSePedido();
    return {};
  }

 private:
  std::string campo(size_t i) const { return i < campos.size() ? campos[i] : std::string(); }
  AppContext& ctx_;
};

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

}  // namespace

int modoUsers(const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::fprintf(stderr, "usage: bench_records users < lines NOME<TAB>LOGIN<TAB>SENHA<TAB>NIVEL\n");
    return 2;
  }
  DmDb dmDb;
  DmUsuario dmUsuario(dmDb);
  UsuarioLogado usuario{"admin", "1", "1", ""};
  WindowFactory janelas;
  AppContext ctx{dmDb, usuario, platform::SystemClock::instance(), janelas};
  ctx.dmUsuario = &dmUsuario;
  Digitador op(ctx);
  FrmVisUsuario lista(ctx, op);
  lista.FormCreate();

  using Relogio = std::chrono::steady_clock;
  auto t0 = Relogio::now();
  long linhas = 0;
  std::string linha;
  while (std::getline(std::cin, linha)) {
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    ++linhas;
    op.campos = separar(linha);
    op.mensagens.clear();
    lista.locat = 0;
    lista.BtnNovoClick();
    if (lista.locat > 0)
      std::printf("%lld\n", lista.locat);
    else
      std::printf("message: %s\n", op.mensagens.empty() ? "" : op.mensagens.front().c_str());
  }
  double ms = std::chrono::duration<double, std::milli>(Relogio::now() - t0).count();
  std::fprintf(stderr, "users: %ld lines, %.1f ms, %.3f ms per line\n", linhas, ms, linhas ? ms / linhas : 0.0);
  return 0;
}
