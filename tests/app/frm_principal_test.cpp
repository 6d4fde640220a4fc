/*
 * Drives the main window through creation, login, its openers and the connection check. The
 * fixture builds one form on the shared db, ui and clock and creates it, but leaves showing it to
 * the tests. A login result is queued in ui before FormShow, which opens the login window and
 * takes that answer. What was opened or said is then read back from ui, and what was applied from
 * the form's public fields. The connection tests put a local HTTP server in place of the page.
 */
#include "app/frm_principal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <stdexcept>

#include "app/frm_login.h"
#include "app/janelas.h"
#include "tests/support/contas_de_teste.h"
#include "tests/app/app_fixture.h"
#include "tests/app/main_window_openers.h"
#include "tests/support/fake_http_server.h"

class FrmPrincipalTest : public AppFixture {
 protected:
  // The base runs first because the captions are written through db. FormShow is left out, since
  // it would ask for a login result before a test has queued one.
  void SetUp() override {
    AppFixture::SetUp();
    db->StrCaption = "Vondrel";
    db->StrAuxCaption = "Loja Centro";
    principal = std::make_unique<FrmPrincipal>(*db, ui, clock);
    principal->FormCreate();
  }

  static WindowResult loginValido(const std::string& permissao) {
    return {true, {{"bValidLogin", "1"}, {"loginCancelado", "0"}, {"sLogin", "maria"}, {"sID", "7"},
                   {"sPermi", permissao}}};
  }

  std::unique_ptr<FrmPrincipal> principal;
};

TEST_F(FrmPrincipalTest, CreationShowsTheFixedCaptionAndTodaysDate) {
  EXPECT_EQ(principal->caption, "CORVANEX aplicativos comerciais : vondrel ");
  // Holds on any day because the form takes the date from the clock it was built with, not from
  // the machine.
  EXPECT_EQ(principal->Label1, "12/01/2026");
}

TEST_F(FrmPrincipalTest, FirstDisplayLogsInAndCopiesTheUsersFields) {
  ui.windowResults.push_back(loginValido("1"));
  principal->FormShow();

  ASSERT_EQ(ui.windows.size(), 1u);
  EXPECT_EQ(ui.windows[0].window, janela::FrmLogin);
  EXPECT_EQ(principal->caption, "Vondrel ::: Loja Centro");
  EXPECT_EQ(principal->LblVisModelo, "Vondrel");
  EXPECT_EQ(principal->sUserLogin, "maria");
  EXPECT_EQ(principal->sUserID, "7");
  EXPECT_EQ(principal->sPermiID, "1");
  EXPECT_EQ(principal->PnlUsuario, "maria");
  EXPECT_EQ(principal->Label3, "Vondrel");
  EXPECT_FALSE(principal->encerrar);
}

// "Usuários" is for levels one and two; "Consultas", which reads every table, for level one or below.
TEST_F(FrmPrincipalTest, UsuariosIsForLevelsOneAndTwoAndConsultasForLevelOneOrBelow) {
  // Levels that are no number get nothing: were "" or "x" read as 0, they would open both. Level 2
  // is the one that tells the two rules apart.
  const struct {
    const char* nivel;
    bool usuarios, consultas;
  } casos[] = {{"0", true, true}, {"1", true, true}, {"2", true, false}, {"3", false, false},
               {"", false, false}, {"x", false, false}};
  for (const auto& k : casos) {
    SCOPED_TRACE(k.nivel);
    FrmPrincipal p(*db, ui, clock);
    ui.windowResults.push_back(loginValido(k.nivel));
    p.FormShow();
    EXPECT_EQ(p.btnUserEnabled, k.usuarios);
    EXPECT_EQ(p.ConsultasVisible, k.consultas);
  }
}

TEST_F(FrmPrincipalTest, ALevelThreeLoginLosesUsuarios) {
  db->executarSql("delete from usuario where USUARIO_ID > 1");
  const int id = testsupport::recriarUsuario(db->session(), "Caixa", "caixa", "pdv", 3);
  // The result comes from a real FrmLogin here, so a field it names or fills differently from
  // loginValido would show up in the main window's copies.
  FrmLogin login(*db, ui);
  login.FormCreate();
  login.EdtLogin = "caixa";
  login.EdtSenha = "pdv";
  login.BtnEntrarClick();
  login.fecharSePedido();
  ui.windowResults.push_back(login.resultado());

  principal->FormShow();
  EXPECT_EQ(principal->sPermiID, "3");
  EXPECT_EQ(principal->sUserID, std::to_string(id));
  EXPECT_FALSE(principal->btnUserEnabled);
}

TEST_F(FrmPrincipalTest, ACancelledLoginEndsTheProgramWithoutApplyingTheRule) {
  ui.windowResults.push_back({false, {{"bValidLogin", "0"}, {"loginCancelado", "1"}}});
  principal->btnUserEnabled = true;
  principal->FormShow();
  EXPECT_TRUE(principal->encerrar);
  EXPECT_TRUE(principal->sUserLogin.empty());
  EXPECT_TRUE(principal->PnlUsuario.empty());
}

TEST_F(FrmPrincipalTest, TheWorkAfterTheLoginRunsOnceForAValidLoginWithTheUsersLevelAndNeverForACancelledOne) {
  int vezes = 0;
  std::string nivel;
  // Reads sPermiID during the call itself, so the test also fails if the hook runs before the
  // login's fields are copied.
  principal->depoisDoLogin = [&] {
    ++vezes;
    nivel = principal->sPermiID;
  };
  ui.windowResults.push_back({false, {{"bValidLogin", "0"}, {"loginCancelado", "1"}}});
  principal->FormShow();
  EXPECT_EQ(vezes, 0);

  ui.windowResults.push_back(loginValido("1"));
  principal->FormShow();
  EXPECT_EQ(vezes, 1);
  EXPECT_EQ(nivel, "1");
}

TEST_F(FrmPrincipalTest, TheApplicationLabelsFontFollowsTheCaptionsLength) {
  // Up to 3 characters take 60, each length from 4 to 10 has its own size, and 11 or more stay at
  // 18. "Pão&Cia" is 7 characters but 8 bytes in UTF-8, so counting bytes would give 24 instead of
  // 26.
  const std::pair<const char*, int> casos[] = {
      {"", 60},          {"AB", 60},         {"ABC", 60},         {"ABCD", 48},          {"ABCDE", 36},
      {"ABCDEF", 30},    {"ABCDEFG", 26},    {"ABCDEFGH", 24},    {"ABCDEFGHI", 22},     {"ABCDEFGHIJ", 20},
      {"ABCDEFGHIJK", 18}, {"ABCDEFGHIJKL", 18}, {"ABCDEFGHIJKLMNOPQRST", 18}, {"Pão&Cia", 26},  // characters, not bytes
  };
  for (auto [legenda, tamanho] : casos) {
    SCOPED_TRACE(legenda);
    db->StrCaption = legenda;
    ui.windowResults.push_back(loginValido("1"));
    principal->FormShow();
    EXPECT_EQ(principal->LblVisModeloFontSize, tamanho);
  }
}

TEST_F(FrmPrincipalTest, EveryOpenerOpensItsWindowWithTheFieldsSet) {
  for (const auto& a : aberturasDaJanelaPrincipal()) {
    SCOPED_TRACE(a.controle);
    ui.windows.clear();
    principal->abrir(a.controle);
    ASSERT_EQ(ui.windows.size(), 1u);
    EXPECT_EQ(ui.windows[0].window, a.janela);
    EXPECT_EQ(ui.windows[0].args, a.campos);
  }
  // No other control opens a window.
  std::set<std::string> esperados, doCodigo;
  // Comparing both sets catches an opener in the code that the expected list lacks, which the loop
  // above can't see.
  for (const auto& a : aberturasDaJanelaPrincipal()) esperados.insert(a.controle);
  for (const auto& a : FrmPrincipal::aberturas()) doCodigo.insert(a.controle);
  EXPECT_EQ(doCodigo, esperados);
  for (const char* outro : {"btnSair", "btnconexao", "b1", "LblVisModelo", "btnNada"})
    EXPECT_THROW(principal->abrir(outro), std::out_of_range) << outro;
}

TEST_F(FrmPrincipalTest, TheConnectionButtonReportsTheCheck) {
  struct Caso {
    int status;  // 0: the server never answers
    const char* mensagem;
  } casos[] = {{200, "conectado"}, {204, "conectado"}, {404, "Desconectado"}, {500, "Desconectado"},
               {0, "Desconectado"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.status);
    // The handler holds c by reference, so the server must end with this turn of the loop. Status
    // 0 hangs instead of replying, and the check has to give up by itself.
    testsupport::FakeHttpServer servidor([&](const testsupport::FakeHttpServer::Request&) {
      testsupport::FakeHttpServer::Reply r;
      r.status = c.status;
      r.hang = c.status == 0;
      r.body = "ok";
      return r;
    });
    principal->urlConexao = servidor.url("/generate_204");
    ui.shown.clear();
    principal->btnconexaoClick();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{c.mensagem});
    // The check that gave up may return before the server has read its request.
    servidor.waitForRequests(1);
    ASSERT_EQ(servidor.requests().size(), 1u);
    EXPECT_EQ(servidor.requests()[0].method, "GET");
    EXPECT_EQ(servidor.requests()[0].target, "/generate_204");
  }
  // Takes the port of a server that is gone when the block ends, so the check meets a port with no
  // listener instead of a bad status.
  int porta;
  {
    testsupport::FakeHttpServer fechado([](const testsupport::FakeHttpServer::Request&) {
      return testsupport::FakeHttpServer::Reply{};
    });
    porta = fechado.port();
  }
  principal->urlConexao = "http://127.0.0.1:" + std::to_string(porta) + "/";
  EXPECT_FALSE(principal->CheckConect());
}

TEST_F(FrmPrincipalTest, TheCheckedPageCanBeConfigured) {
  ::setenv("CORVANEX_CHECK_URL", "http://127.0.0.1:9/pagina", 1);
  // The constructor reads the variable: p keeps the address after it is unset, and the form built
  // next falls back to the default.
  FrmPrincipal p(*db, ui, clock);
  ::unsetenv("CORVANEX_CHECK_URL");
  EXPECT_EQ(p.urlConexao, "http://127.0.0.1:9/pagina");
  EXPECT_EQ(FrmPrincipal(*db, ui, clock).urlConexao, "http://www.gstatic.com/generate_204");
}
