#pragma once
// The shell's fixture with the data modules of users, payment types and the issuer, and an
// operator who works the dialogs a list opens: a test gives, per window name, what the operator
// does in it (typing into the real dialog's controller, pressing its buttons).

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/dm_emitente.h"
#include "app/dm_financeiro.h"
#include "app/dm_usuario.h"
#include "app/form_controller.h"
#include "tests/app/app_fixture.h"

// A scripted operator whose windows may be worked by a test's own hands.
class Operador : public testsupport::ScriptedUi {
 public:
  std::map<std::string, std::function<WindowResult(const WindowArgs&)>> maos;

  WindowResult openWindow(const std::string& window, const WindowArgs& args) override {
    auto it = maos.find(window);
    if (it == maos.end()) return ScriptedUi::openWindow(window, args);
    shown.push_back({"window", window, Icon::Information});
    windows.push_back({window, args});
    return it->second(args);
  }
};

// Presses a dialog's "Salvar" (or another closing button through `botao`) and runs the closing
// protocol; true when the dialog closed with OK.
template <class C, class Botao>
bool fechar(C& dialogo, Botao botao) {
  std::invoke(botao, dialogo);
  return dialogo.fecharSePedido() == ModalResult::Ok;
}
template <class C>
bool fechar(C& dialogo) {
  return fechar(dialogo, &C::BtnGravarClick);
}

class AdminFixture : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    dmUsuario = std::make_unique<DmUsuario>(*db);
    dmFinanceiro = std::make_unique<DmFinanceiro>(*db);
    dmEmitente = std::make_unique<DmEmitente>(*db);
    ctx->dmUsuario = dmUsuario.get();
    ctx->dmFinanceiro = dmFinanceiro.get();
    ctx->dmEmitente = dmEmitente.get();
    usuario.sPermiID = "1";
  }
  void TearDown() override {
    dmEmitente.reset();
    dmFinanceiro.reset();
    dmUsuario.reset();
  }

  // The trace file of the last statement run through executarSql.
  std::string trace();

  // Back to the seed's users: the administrator alone (id 1, login "admin", level 1, active, its
  // server account's password "admin"); every other user's row and server account gone.
  void recomecarUsuarios();
  // What the server answers the account of `login` logging in with `senha` on a connection of its
  // own (the test server's socket, as the login window's check does): "nivel1", "nivel2" or
  // "nivel3" (the role the account holds active), "recusada" (no such account, or the wrong
  // password), "travada" (a deactivated user's locked account), else the error.
  std::string entrarNaConta(const std::string& login, const std::string& senha);
  // The server account of `login` in the test database.
  std::string contaDe(const std::string& login);
  // Whether the server holds the account at all.
  bool contaExiste(const std::string& conta);

  Operador op;
  std::unique_ptr<DmUsuario> dmUsuario;
  std::unique_ptr<DmFinanceiro> dmFinanceiro;
  std::unique_ptr<DmEmitente> dmEmitente;
};
