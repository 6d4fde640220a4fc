#include "app/frm_login.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "platform/db/connect_failure.h"
#include "platform/db/db_session.h"
#include "platform/gzip_sha.h"
#include "platform/paths.h"
#include "platform/station_id.h"
#include "platform/senha_hash.h"
#include "app/frm_alterar_senha.h"
#include "app/frm_nova_senha.h"
#include "app/janelas.h"
#include "tests/app/app_fixture.h"
#include "tests/support/contas_de_teste.h"
#include "tests/support/scoped_env.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

using testsupport::TestDatabase;

namespace {
const char* const kInvalido = "O Login ou Senha digitados está inválido";
}

class FrmLoginTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    db->executarSql("delete from usuario where USUARIO_ID > 1");
    caixa = testsupport::recriarUsuario(db->session(), "Caixa", "caixa", "Segredo", 3);
    antigo = testsupport::recriarUsuario(db->session(), "Antigo", "antigo", "velho", 2, false);
    // The rows keep the ids the update scripts below name.
    db->executarSql("update usuario set USUARIO_ID = 2 where USUARIO_ID = " + std::to_string(caixa));
    db->executarSql("update usuario set USUARIO_ID = 3 where USUARIO_ID = " + std::to_string(antigo));
    caixa = 2;
    antigo = 3;
    login = std::make_unique<FrmLogin>(*db, ui);
    login->FormCreate();
  }
  void TearDown() override { platform::paths::setExecutablePathForTesting({}); }

  void entrar(const std::string& loginDigitado, const std::string& senha) {
    login->EdtLogin = loginDigitado;
    login->EdtSenha = senha;
    login->BtnEntrarClick();
  }
  int acessos(int id) { return std::stoi(scalar("select ACESSO from usuario where USUARIO_ID = " + std::to_string(id))); }

  std::unique_ptr<FrmLogin> login;
  int caixa = 0, antigo = 0;
};

TEST_F(FrmLoginTest, AValidLoginLeavesTheUsersFieldsAndCountsTheAccess) {
  db->StrCaption = "Vondrel";
  login->FormCreate();
  EXPECT_EQ(login->caption, "Bem vindo ao Sistema  Vondrel");

  entrar("caixa", "Segredo");

  EXPECT_TRUE(ui.messages().empty());
  EXPECT_TRUE(login->bValidLogin);
  EXPECT_EQ(login->modalResult, ModalResult::Ok);
  EXPECT_EQ(login->sLogin, "caixa");
  EXPECT_EQ(login->sID, std::to_string(caixa));
  EXPECT_EQ(login->sPermi, "3");
  EXPECT_TRUE(login->EdtSenha.empty());  // the typed password goes with the dialog
  EXPECT_EQ(acessos(caixa), 1);
  EXPECT_FALSE(login->LblConectandoVisible);
  EXPECT_EQ(ui.busy, 0);

  EXPECT_EQ(login->fechar(login->modalResult), ModalResult::Ok);
  EXPECT_FALSE(login->terminarAplicacao);
  WindowResult r = login->resultado();
  EXPECT_TRUE(r.accepted);
  EXPECT_EQ(r.fields.text("sPermi"), "3");
  EXPECT_FALSE(r.fields.flag("loginCancelado"));
  // The main window gets the login, id and level, and no password in any form.
  for (const auto& [campo, valor] : r.fields.values()) {
    EXPECT_EQ(campo.find("enha"), std::string::npos) << campo;
    EXPECT_EQ(valor.find("Segredo"), std::string::npos) << campo;
  }
}

// The level is the account's role, whatever the row says: a row raised by hand opens nothing more.
TEST_F(FrmLoginTest, TheLevelIsTheAccountsRoleNotTheRowsColumn) {
  db->executarSql("update usuario set PERMISSAO = 1 where USUARIO_ID = " + std::to_string(caixa));
  entrar("Caixa", "Segredo");  // letter case of the login does not count
  ASSERT_TRUE(login->bValidLogin) << testing::PrintToString(ui.messages());
  EXPECT_EQ(login->sPermi, "3");
  EXPECT_EQ(login->sLogin, "caixa");
}

TEST_F(FrmLoginTest, AWrongLoginShowsTheMessageAndLetsTheOperatorTryAgain) {
  // A hash of one round in the administrator's row, as a till could have written before the
  // server checked the logins: it opens nothing.
  db->executarSql("update usuario set SENHA_USER = '" + platform::senha::gerarHash("fraca", 1) +
                  "' where USUARIO_ID = 1");
  struct Caso {
    const char* login;
    const char* senha;
  } casos[] = {
      {"caixa", "segredo"},   // the password's case differs
      {"caixa", "SEGREDO"},
      {"caixa", "Segredo "},  // a trailing blank counts
      {"caixa", "Segred"},
      {"caixa", ""},
      {"ninguem", "Segredo"},
      {"antigo", "velho"},  // inactive user (its account locked), right password
      {"admin", "fraca"},   // the row's hash is no password
      {"caixa\x01", "Segredo"},  // a login no account can have
      {"", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.login) + "/" + c.senha);
    ui.shown.clear();
    entrar(c.login, c.senha);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{kInvalido});
    EXPECT_FALSE(login->bValidLogin);
    EXPECT_EQ(login->modalResult, ModalResult::None);  // the dialog stays open
    EXPECT_TRUE(login->selecionarSenha);
    login->selecionarSenha = false;
  }
  EXPECT_EQ(acessos(caixa), 0);
  EXPECT_EQ(acessos(antigo), 0);
  EXPECT_EQ(acessos(1), 0);

  ui.shown.clear();
  entrar("caixa", "Segredo");
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_TRUE(login->bValidLogin);
  EXPECT_EQ(acessos(caixa), 1);
}

TEST_F(FrmLoginTest, EachSuccessfulLoginAddsExactlyOneAccess) {
  for (int i = 1; i <= 3; ++i) {
    FrmLogin l(*db, ui);
    l.FormCreate();
    l.EdtLogin = "caixa";
    l.EdtSenha = "Segredo";
    l.BtnEntrarClick();
    ASSERT_TRUE(l.bValidLogin);
    EXPECT_EQ(l.sID, std::to_string(caixa));
    EXPECT_EQ(l.sPermi, "3");
    EXPECT_EQ(acessos(caixa), i);
  }
}

// The seeded administrator logs in with its account's password.
TEST_F(FrmLoginTest, TheSeededAdministratorLogsInWithItsAccountsPasswordAndNoOtherCase) {
  entrar("admin", "Admin");
  EXPECT_FALSE(login->bValidLogin);
  ui.shown.clear();
  entrar("admin", "admin");
  EXPECT_TRUE(login->bValidLogin);
  EXPECT_EQ(login->sID, "1");
  EXPECT_EQ(login->sPermi, "1");
}

// A temporary password (the server script's, at an upgrade) is right but must be changed: the
// login opens the new password's window with the login and the typed password, and logs in with
// what that window gives back; cancelled, the dialog stays with nothing written.
TEST_F(FrmLoginTest, ATemporaryPasswordOpensTheNewPasswordWindowAndItsLoginComesBack) {
  testsupport::tornarProvisoria(db->session(), "caixa", "Provisoria-1");
  ui.windowResults.push_back({false, {}});
  entrar("caixa", "Provisoria-1");
  ASSERT_EQ(ui.windows.size(), 1u);
  EXPECT_EQ(ui.windows[0].window, janela::FrmNovaSenha);
  EXPECT_EQ(ui.windows[0].args.text("login"), "caixa");
  EXPECT_EQ(ui.windows[0].args.text("senha"), "Provisoria-1");
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_FALSE(login->bValidLogin);
  EXPECT_EQ(login->modalResult, ModalResult::None);
  EXPECT_TRUE(login->EdtSenha.empty());
  EXPECT_EQ(acessos(caixa), 0);

  ui.windowResults.push_back({true, {{"sLogin", "caixa"}, {"sID", std::to_string(caixa)}, {"sPermi", "3"}}});
  entrar("caixa", "Provisoria-1");
  EXPECT_TRUE(login->bValidLogin);
  EXPECT_EQ(login->sID, std::to_string(caixa));
  EXPECT_EQ(login->sPermi, "3");
}

// --- The new password of a temporary one ----------------------------------------------------

// The window changes the account's password by the server's own road and logs in with the new one,
// whether the server refuses such an account at connect or lets it in to change its password.
TEST_F(FrmLoginTest, TheNewPasswordWindowChangesTheAccountsPasswordAndLogsIn) {
  struct Caso {
    const char* nome;
    bool desconectar;  // the server's disconnect_on_expired_password
  } casos[] = {{"refused at connect", true}, {"let in to change it", false}};
  const bool antes = db->session().scalar("select @@global.disconnect_on_expired_password").toInt() != 0;
  struct Restaura {
    DmDb& db;
    bool valor;
    ~Restaura() { db.session().exec(std::string("set global disconnect_on_expired_password = ") + (valor ? "ON" : "OFF")); }
  } restaura{*db, antes};
  const std::string conta = TestDatabase::programDatabase() + ".caixa";
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    db->session().exec(std::string("set global disconnect_on_expired_password = ") + (c.desconectar ? "ON" : "OFF"));
    // A second host entry, as a server that serves the network keeps for each account.
    db->session().exec("create user if not exists '" + conta + "'@'127.0.0.1' identified by password '" +
                       platform::db::hashNativo("outra") + "'");
    testsupport::tornarProvisoria(db->session(), "caixa", "Provisoria-1");
    EXPECT_EQ(db->entrar("caixa", "Provisoria-1").situacao, DmDb::Entrada::SenhaProvisoria);
    EXPECT_EQ(db->entrar("caixa", "errada").situacao, DmDb::Entrada::Recusado);

    ui.shown.clear();
    FrmNovaSenha n(*db, ui);
    n.FormCreate({{"login", "caixa"}, {"senha", "Provisoria-1"}});
    n.EdtSenha = "Nova-senhá 2";
    n.EdtCSenha = "Nova-senhá 2";
    n.BtnOkClick();
    EXPECT_TRUE(ui.messages().empty()) << testing::PrintToString(ui.messages());
    EXPECT_EQ(n.modalResult, ModalResult::Ok);
    const WindowResult r = n.resultado();
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.fields.text("sLogin"), "caixa");
    EXPECT_EQ(r.fields.text("sID"), std::to_string(caixa));
    EXPECT_EQ(r.fields.text("sPermi"), "3");
    EXPECT_TRUE(n.EdtSenha.empty());
    // Every host entry of the account took the new password, and none must change it again.
    EXPECT_EQ(scalar("select concat(count(*), ' ', count(distinct json_value(Priv, '$.authentication_string')), ' ', "
                     "sum(json_value(Priv, '$.password_last_changed') = 0)) from mysql.global_priv where User = '" +
                     conta + "'"),
              "2 1 0");
    EXPECT_EQ(db->entrar("caixa", "Provisoria-1").situacao, DmDb::Entrada::Recusado);
    EXPECT_EQ(db->entrar("caixa", "Nova-senhá 2").situacao, DmDb::Entrada::Aceito);
  }
}

// A shop's server may run with NO_BACKSLASH_ESCAPES, where a backslash is no escape inside a quoted
// text: the new password reaches the server as its bytes, so quotes and backslashes are stored as
// typed under either mode. The mode is set for the server's client alone (its option file in the
// home folder), not for the shared test server.
TEST_F(FrmLoginTest, ANewPasswordWithQuotesAndBackslashesIsStoredAsTypedWhateverTheServersQuotingMode) {
  testsupport::TempDir casa;
  {
    std::ofstream cnf(casa / ".my.cnf");
    cnf << "[client]\ninit-command=SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')\n";
  }
  testsupport::ScopedEnv home("HOME", casa.path().c_str());
  const auto raiz = TestDatabase::settingsFor("");
  const testsupport::CommandResult modo =
      testsupport::runCommand("mariadb --socket='" + raiz.socket + "' -u" + raiz.user + " -p" + raiz.password +
                              " -N -B -e 'select @@session.sql_mode' 2>&1");
  ASSERT_NE(modo.output.find("NO_BACKSLASH_ESCAPES"), std::string::npos) << modo.output;

  const std::string nova = "N\\o'v\"a\\\\1 \\'";  // N\o'v"a\\1 \'
  testsupport::tornarProvisoria(db->session(), "caixa", "Provisoria-1");
  FrmNovaSenha n(*db, ui);
  n.FormCreate({{"login", "caixa"}, {"senha", "Provisoria-1"}});
  n.EdtSenha = n.EdtCSenha = nova;
  n.BtnOkClick();
  EXPECT_TRUE(ui.messages().empty()) << testing::PrintToString(ui.messages());
  EXPECT_TRUE(n.resultado().accepted);
  EXPECT_EQ(db->entrar("caixa", nova).situacao, DmDb::Entrada::Aceito);
}

TEST_F(FrmLoginTest, TheNewPasswordWindowRefusesEmptyDifferentOrTheSamePasswordAndCancelChangesNothing) {
  testsupport::tornarProvisoria(db->session(), "caixa", "Provisoria-1");
  struct Caso {
    const char* senha;
    const char* confirma;
    const char* mensagem;
  } casos[] = {
      {"", "", FrmNovaSenha::kMsgSenhaVazia},
      {"", "x", FrmNovaSenha::kMsgSenhaVazia},
      {"Nova1", "nova1", FrmNovaSenha::kMsgSenhasDiferentes},  // letter case counts, as at the login
      {"Nova1", "Nova1 ", FrmNovaSenha::kMsgSenhasDiferentes},
      {"Nova1", "", FrmNovaSenha::kMsgSenhasDiferentes},
      {"Provisoria-1", "Provisoria-1", FrmNovaSenha::kMsgMesmaSenha},
  };
  FrmNovaSenha n(*db, ui);
  n.FormCreate({{"login", "caixa"}, {"senha", "Provisoria-1"}});
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.senha) + "/" + c.confirma);
    ui.shown.clear();
    n.EdtSenha = c.senha;
    n.EdtCSenha = c.confirma;
    n.BtnOkClick();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{c.mensagem});
    EXPECT_EQ(n.modalResult, ModalResult::None);
    EXPECT_TRUE(n.focarSenha);
    n.focarSenha = false;
  }
  n.EdtSenha = n.EdtCSenha = "Nova1";
  n.BtnCancelarClick();
  EXPECT_EQ(n.modalResult, ModalResult::Cancel);
  EXPECT_FALSE(n.resultado().accepted);
  // Nothing reached the server: the temporary password is still the one to change.
  EXPECT_EQ(db->entrar("caixa", "Provisoria-1").situacao, DmDb::Entrada::SenhaProvisoria);
  EXPECT_EQ(db->entrar("caixa", "Nova1").situacao, DmDb::Entrada::Recusado);
  EXPECT_EQ(acessos(caixa), 0);
}

// A temporary password that is no longer right (changed meanwhile at another station): the server
// refuses the change and the window says so, staying open.
TEST_F(FrmLoginTest, TheNewPasswordWindowTellsTheServersRefusalAndStaysOpen) {
  testsupport::tornarProvisoria(db->session(), "caixa", "Provisoria-1");
  FrmNovaSenha n(*db, ui);
  n.FormCreate({{"login", "caixa"}, {"senha", "outra"}});
  n.EdtSenha = n.EdtCSenha = "Nova1";
  n.BtnOkClick();
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].rfind("A senha não foi trocada: ", 0), 0u) << ui.messages()[0];
  EXPECT_EQ(n.modalResult, ModalResult::None);
  EXPECT_EQ(db->entrar("caixa", "Provisoria-1").situacao, DmDb::Entrada::SenhaProvisoria);
}

// --- "Alterar minha senha" --------------------------------------------------------------------

// A wrong current password (the server's own check: letter case counts), new passwords that differ
// or are empty: each its text and the box to type again, and the account keeps its password.
TEST_F(FrmLoginTest, AlterarMinhaSenhaRefusesAWrongCurrentPasswordAndDifferingOrEmptyNewOnes) {
  const UsuarioLogado eu{"caixa", std::to_string(caixa), "3"};
  using Foco = FrmAlterarSenha::Foco;
  struct Caso {
    const char* atual;
    const char* nova;
    const char* confirma;
    std::string mensagem;
    Foco foco;
  } casos[] = {
      {"segredo", "Nova-1", "Nova-1", DmDb::kMsgSenhaAtualErrada, Foco::SenhaAtual},
      {"Segredo ", "Nova-1", "Nova-1", DmDb::kMsgSenhaAtualErrada, Foco::SenhaAtual},
      {"", "Nova-1", "Nova-1", DmDb::kMsgSenhaAtualErrada, Foco::SenhaAtual},
      {"Segredo", "Nova-1", "nova-1", FrmAlterarSenha::kMsgSenhasDiferentes, Foco::NovaSenha},
      {"Segredo", "Nova-1", "", FrmAlterarSenha::kMsgSenhasDiferentes, Foco::NovaSenha},
      {"Segredo", "", "", FrmAlterarSenha::kMsgSenhaVazia, Foco::NovaSenha},
      {"errada", "", "Nova-1", FrmAlterarSenha::kMsgSenhaVazia, Foco::NovaSenha},
  };
  const std::string conta = TestDatabase::programDatabase() + ".caixa";
  const auto hash = [&] {
    return scalar("select group_concat(json_value(Priv, '$.authentication_string')) from mysql.global_priv where User = '" +
                  conta + "'");
  };
  const std::string antes = hash();
  FrmAlterarSenha a(*db, ui, eu);
  a.FormCreate();
  EXPECT_EQ(a.foco, Foco::SenhaAtual);
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.atual) + "/" + c.nova + "/" + c.confirma);
    ui.shown.clear();
    a.EdtSenhaAtual = c.atual;
    a.EdtSenha = c.nova;
    a.EdtCSenha = c.confirma;
    a.BtnOkClick();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{c.mensagem});
    EXPECT_EQ(a.modalResult, ModalResult::None);
    EXPECT_EQ(a.foco, c.foco);
    EXPECT_EQ(hash(), antes);
  }
  a.EdtSenhaAtual = "Segredo";
  a.EdtSenha = a.EdtCSenha = "Nova-1";
  a.BtnCancelarClick();
  EXPECT_EQ(a.modalResult, ModalResult::Cancel);
  EXPECT_EQ(hash(), antes);
  EXPECT_EQ(db->entrar("caixa", "Segredo").situacao, DmDb::Entrada::Aceito);
  EXPECT_EQ(db->entrar("caixa", "Nova-1").situacao, DmDb::Entrada::Recusado);
}

// The server checks the current password on the person's own account and every host entry takes
// the new one, exactly as typed; then only the new one logs in. A password made temporary meanwhile
// (a level-1 user gave one) is changed by its own road.
TEST_F(FrmLoginTest, AlterarMinhaSenhaChangesThePersonsOwnAccountAtEveryHostEntry) {
  const UsuarioLogado eu{"caixa", std::to_string(caixa), "3"};
  const std::string conta = TestDatabase::programDatabase() + ".caixa";
  // A second host entry, as a server that serves the network keeps; changed before the account's
  // own entry (the server keeps the second of a change: one made in this very second would tie).
  db->session().exec("create user if not exists '" + conta + "'@'127.0.0.1' identified by password '" +
                     platform::db::hashNativo("outra") + "' password expire");
  struct Caso {
    const char* nome;
    const char* atual;
    const char* nova;
    bool provisoria;
  } casos[] = {
      {"an ordinary password", "Segredo", "Nova-senhá 1", false},
      {"a temporary password", "Prov-2", "N\\o'v\"a 3", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    if (c.provisoria) testsupport::tornarProvisoria(db->session(), "caixa", c.atual);
    ui.shown.clear();
    FrmAlterarSenha a(*db, ui, eu);
    a.FormCreate();
    a.EdtSenhaAtual = c.atual;
    a.EdtSenha = a.EdtCSenha = c.nova;
    a.BtnOkClick();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{FrmAlterarSenha::kMsgSenhaAlterada});
    EXPECT_EQ(a.modalResult, ModalResult::Ok);
    EXPECT_TRUE(a.EdtSenhaAtual.empty() && a.EdtSenha.empty() && a.EdtCSenha.empty());
    EXPECT_EQ(scalar("select concat(count(*), ' ', count(distinct json_value(Priv, '$.authentication_string')), ' ', "
                     "sum(json_value(Priv, '$.password_last_changed') = 0)) from mysql.global_priv where User = '" +
                     conta + "'"),
              "2 1 0");
    EXPECT_EQ(db->entrar("caixa", c.atual).situacao, DmDb::Entrada::Recusado);
    EXPECT_EQ(db->entrar("caixa", c.nova).situacao, DmDb::Entrada::Aceito);
  }
}

// A session of a person's account (a station's, opened by the login) whose connection drops after
// the account was locked (the user deactivated) or its password changed does not wait out the
// reconnect: the server's refusal is final, and the clerk reads at once what became of the
// account and what to do, not the station file's sentence.
TEST_F(FrmLoginTest, AReconnectRefusedForALockedOrChangedAccountGivesUpAtOnceAndSaysWhy) {
  const std::string conta = TestDatabase::programDatabase() + ".caixa";
  struct Caso {
    const char* nome;
    std::string mudanca;
    std::string frase;
  } casos[] = {
      {"locked", "alter user '" + conta + "'@'localhost' account lock", platform::db::kMsgContaBloqueada},
      {"password changed", "alter user '" + conta + "'@'localhost' identified by 'outra'",
       platform::db::kMsgAcessoRecusado},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    testsupport::recriarUsuario(db->session(), "Caixa", "caixa", "Segredo", 3);
    auto s = TestDatabase::settingsFor(TestDatabase::programDatabase());
    s.user.clear();
    s.password.clear();
    s.loginDaPessoa = true;
    DmDb pessoa(s);
    ASSERT_EQ(pessoa.entrar("caixa", "Segredo").situacao, DmDb::Entrada::Aceito);
    int pausas = 0;
    pessoa.session().setPausa([&](std::chrono::milliseconds) { ++pausas; });
    const std::string id = pessoa.getCampoTabela("select connection_id()");
    db->executarSql(c.mudanca);
    db->executarSql("kill " + id);
    std::string texto;
    try {
      pessoa.getCampoTabela("select 1");
    } catch (const platform::db::ConexaoNaoRefeita& e) {
      texto = e.what();
    }
    // The sentence as the clause of the lost connection's text: "... refazê-la: o servidor ...".
    const std::string clausula = "o" + c.frase.substr(1, c.frase.size() - 2);
    EXPECT_NE(texto.find(clausula), std::string::npos) << texto;
    EXPECT_EQ(texto.find("conexao.cnf"), std::string::npos) << texto;
    EXPECT_EQ(pausas, 0);
  }
}

TEST_F(FrmLoginTest, CancellingEndsTheProgram) {
  login->BtnCancelarClick();
  EXPECT_EQ(login->fecharSePedido(), ModalResult::Cancel);
  EXPECT_TRUE(login->loginCancelado);
  EXPECT_TRUE(login->terminarAplicacao);
  EXPECT_FALSE(login->resultado().accepted);
  EXPECT_TRUE(login->resultado().fields.flag("loginCancelado"));
}

TEST_F(FrmLoginTest, ClosingWithoutAValidLoginEndsTheProgram) {
  entrar("caixa", "errada");
  EXPECT_EQ(login->fechar(), ModalResult::Cancel);
  EXPECT_TRUE(login->terminarAplicacao);
  EXPECT_FALSE(login->loginCancelado);
}

TEST_F(FrmLoginTest, AnUnreachableDatabaseIsReportedAndTheDialogStaysOpen) {
  const std::string nome = TestDatabase::programDatabase() + "_fora";
  TestDatabase::create(nome);
  DmDb outro(TestDatabase::settingsFor(nome));
  TestDatabase::drop(nome);
  FrmLogin l(outro, ui);
  l.FormCreate();
  l.EdtLogin = "admin";
  l.EdtSenha = "admin";
  l.BtnEntrarClick();

  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0], "Erro ao tentar conectar com o Banco de Dados\r\nMensagem Original:\r\nUnknown database '" +
                                  nome + "'");
  EXPECT_FALSE(l.bValidLogin);
  EXPECT_EQ(l.modalResult, ModalResult::None);
  EXPECT_FALSE(l.LblConectandoVisible);
  EXPECT_TRUE(l.LblHintVisible);
}

// --- The update script beside the program ------------------------------------------------------

// The login applies <program>script.sql after it has accepted the user, at level 1 (or where the
// program connects as the server's administrator), whole or not at all, once per database. The
// station's account here holds the station's rights only, so the level decides.
class UpdateScriptLoginTest : public FrmLoginTest {
 protected:
  void SetUp() override {
    FrmLoginTest::SetUp();
    const std::string banco = TestDatabase::programDatabase();
    for (const char* host : {"localhost", "%"}) {
      db->executarSql(std::string("CREATE USER IF NOT EXISTS 'vt_script_estacao'@'") + host +
                      "' IDENTIFIED BY 'Estacao-1'");
      db->executarSql(std::string("GRANT SELECT, INSERT, UPDATE, DELETE, EXECUTE ON `") + banco +
                      "`.* TO 'vt_script_estacao'@'" + host + "'");
    }
    db->executarSql("delete from script_atualizacao");
    db->executarSql("update usuario set NOME_USER = 'Caixa' where USUARIO_ID = 2");
    auto s = TestDatabase::settingsFor(banco);
    s.user = "vt_script_estacao";
    s.password = "Estacao-1";
    estacao = std::make_unique<DmDb>(s);
    platform::paths::setExecutablePathForTesting(dir / "vondrel");
    script = dir / "vondrelscript.sql";
  }

  // One login at the station; what it told the operator.
  std::vector<std::string> entrarNaEstacao(const std::string& loginDigitado, const std::string& senha) {
    ui.shown.clear();
    FrmLogin l(*estacao, ui);
    l.FormCreate();
    l.EdtLogin = loginDigitado;
    l.EdtSenha = senha;
    l.BtnEntrarClick();
    return ui.messages();
  }
  std::string nomeDoCaixa() { return scalar("select NOME_USER from usuario where USUARIO_ID = 2"); }
  std::string registros() {
    return scalar("select concat(count(*), ':', coalesce(group_concat(concat(ARQUIVO, '/', USUARIO)), '')) "
                  "from script_atualizacao");
  }

  std::unique_ptr<DmDb> estacao;
  testsupport::TempDir dir;
  std::filesystem::path script;
};

TEST_F(UpdateScriptLoginTest, AScriptAppliesWholeOnceAfterALevelOneLoginAndLeavesItsRecord) {
  const std::string texto = "-- acerto dos nomes\nupdate usuario set NOME_USER = concat(NOME_USER, '+') where USUARIO_ID = 2;\n";
  testsupport::writeFile(script, texto);
  // Refused logins and a level-3 login apply nothing: the file waits.
  EXPECT_EQ(entrarNaEstacao("admin", "errada"), std::vector<std::string>{kInvalido});
  EXPECT_TRUE(entrarNaEstacao("caixa", "Segredo").empty());
  EXPECT_EQ(nomeDoCaixa(), "Caixa");
  EXPECT_TRUE(std::filesystem::exists(script));
  EXPECT_EQ(registros(), "0:");

  EXPECT_TRUE(entrarNaEstacao("admin", "admin").empty());
  EXPECT_EQ(nomeDoCaixa(), "Caixa+");
  EXPECT_FALSE(std::filesystem::exists(script));
  EXPECT_EQ(registros(), "1:vondrelscript.sql/admin");
  EXPECT_EQ(scalar("select concat(SHA256, ' ', ESTACAO) from script_atualizacao"),
            platform::sha256Hex(texto) + " " + platform::station::id());

  // The same content beside another station (or put back here) finds its record: nothing runs again.
  testsupport::writeFile(script, texto);
  EXPECT_TRUE(entrarNaEstacao("admin", "admin").empty());
  EXPECT_EQ(nomeDoCaixa(), "Caixa+");
  EXPECT_FALSE(std::filesystem::exists(script));
  EXPECT_EQ(registros(), "1:vondrelscript.sql/admin");
}

TEST_F(UpdateScriptLoginTest, AScriptThatCannotRunWholeChangesNothingAndTheLoginGoesOn) {
  const std::string nome = script.string();
  struct Caso {
    const char* nome;
    std::string texto;
    std::string mensagem;  // what the login tells; the file stays
  };
  const Caso casos[] = {
      {"a failing second statement",
       "update usuario set NOME_USER = concat(NOME_USER, '+') where USUARIO_ID = 2;\n\nupdate tabela_inexistente set x = 1;\n",
       DmDb::msgScriptNaoAplicado(nome, "Table '" + TestDatabase::programDatabase() +
                                            ".tabela_inexistente' doesn't exist (comando da linha 3)")},
      {"a statement that changes the schema",
       "update usuario set NOME_USER = concat(NOME_USER, '+') where USUARIO_ID = 2;\nALTER TABLE usuario ADD x INT;\n",
       DmDb::msgScriptMudaEstrutura(nome, "ALTER TABLE")},
      {"a commit inside", "update usuario set NOME_USER = 'X' where USUARIO_ID = 2;\ncommit;\n",
       DmDb::msgScriptMudaEstrutura(nome, "COMMIT")},
      {"a quote never closed",
       "update usuario set NOME_USER = concat(NOME_USER, '+') where USUARIO_ID = 2;\nupdate usuario set NOME_USER = 'X\n"
       "where USUARIO_ID = 2;\n",
       DmDb::msgScriptNaoAplicado(nome, "as aspas abertas na linha 2 não se fecham")},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    testsupport::writeFile(script, c.texto);
    // Three logins in a row: each tells the same, none applies a part.
    for (int i = 0; i < 3; ++i) {
      const auto mensagens = entrarNaEstacao("admin", "admin");
      ASSERT_EQ(mensagens.size(), 1u);
      EXPECT_EQ(mensagens[0], c.mensagem);
    }
    EXPECT_EQ(nomeDoCaixa(), "Caixa");
    EXPECT_TRUE(std::filesystem::exists(script));
    EXPECT_EQ(registros(), "0:");
  }
}

TEST_F(UpdateScriptLoginTest, EmptyUnreadableAndWindows1252ScriptsAreToldApart) {
  // Only comments: deleted, nothing recorded.
  testsupport::writeFile(script, "-- nada\n/* ainda nada */\n# fim\n");
  EXPECT_TRUE(entrarNaEstacao("admin", "admin").empty());
  EXPECT_FALSE(std::filesystem::exists(script));
  EXPECT_EQ(registros(), "0:");

  // A folder in the file's place, and a link to a file that is gone: named with the reason.
  std::filesystem::create_directory(script);
  EXPECT_EQ(entrarNaEstacao("admin", "admin"),
            std::vector<std::string>{DmDb::msgScriptIlegivel(script.string(), "é uma pasta, não um arquivo")});
  std::filesystem::remove(script);
  std::filesystem::create_symlink(dir / "sumiu.sql", script);
  EXPECT_EQ(entrarNaEstacao("admin", "admin"),
            std::vector<std::string>{DmDb::msgScriptIlegivel(
                script.string(), "o arquivo não existe (atalho para um arquivo que sumiu)")});
  std::filesystem::remove(script);

  // Saved by a Windows editor: read as Windows-1252.
  testsupport::writeFile(script, "update usuario set NOME_USER = 'Jo\xE3o' where USUARIO_ID = 2;\r\n");
  EXPECT_TRUE(entrarNaEstacao("admin", "admin").empty());
  EXPECT_EQ(nomeDoCaixa(), "João");
}

// Two stations find the same script at once: the second one's record waits on the first's, then
// finds it; the script lands once. The first station is held inside its transaction by a row the
// test keeps locked while the second one comes to wait on its record.
TEST_F(UpdateScriptLoginTest, TheSameScriptAtTwoStationsAtOnceLandsOnce) {
  testsupport::writeFile(script, "update usuario set NOME_USER = concat(NOME_USER, '+') where USUARIO_ID = 2;\n");
  platform::db::DbSession trava(TestDatabase::settingsFor(TestDatabase::programDatabase()), "vt_script_trava");
  ASSERT_TRUE(trava.open());
  trava.begin();
  trava.query("select NOME_USER from usuario where USUARIO_ID = 2 for update");
  auto esperando = [&] {
    return trava
        .scalar("select count(*) from information_schema.innodb_trx t join information_schema.processlist p "
                "on p.ID = t.trx_mysql_thread_id where t.trx_state = 'LOCK WAIT' and p.DB = '" +
                TestDatabase::programDatabase() + "'")
        .toInt();
  };
  DmDb::SituacaoScript situacoes[2];
  std::string mensagens[2];
  std::atomic<int> terminadas{0};
  auto estacaoAplica = [&](int i) {
    return std::thread([&, i] {
      try {
        auto s = TestDatabase::settingsFor(TestDatabase::programDatabase());
        DmDb outra(s);
        const DmDb::ResultadoScript r = outra.AtualizaBancoDados("admin", "1");
        situacoes[i] = r.situacao;
        mensagens[i] = r.mensagem;
      } catch (const std::exception& e) {
        situacoes[i] = DmDb::SituacaoScript::Falhou;
        mensagens[i] = e.what();
      }
      ++terminadas;
    });
  };
  // Waits until `n` stations wait on a lock, a station has ended, or a loaded machine took too
  // long to bring them there; the stations are let go in any case, well before their own lock
  // wait runs out, so the test never hangs.
  auto aguardarEspera = [&](int n) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (esperando() < n && terminadas == 0 && std::chrono::steady_clock::now() < limite)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  };
  std::thread primeira = estacaoAplica(0);
  aguardarEspera(1);
  std::thread segunda = estacaoAplica(1);
  aguardarEspera(2);
  trava.rollback();
  primeira.join();
  segunda.join();
  // One station applies it, the other finds it applied.
  EXPECT_EQ(std::set<DmDb::SituacaoScript>({situacoes[0], situacoes[1]}),
            std::set<DmDb::SituacaoScript>({DmDb::SituacaoScript::Aplicado, DmDb::SituacaoScript::JaAplicado}))
      << mensagens[0] << " / " << mensagens[1];
  EXPECT_EQ(nomeDoCaixa(), "Caixa+");
  EXPECT_EQ(registros(), "1:vondrelscript.sql/admin");
  EXPECT_FALSE(std::filesystem::exists(script));
}
