#include "app/frm_login.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/paths.h"
#include "platform/senha_hash.h"
#include "tests/app/app_fixture.h"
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
    // User 4 holds its password in clear, as an older version kept it: never accepted.
    db->executarSql(
        "insert into usuario (USUARIO_ID, NOME_USER, LOGIN_USER, SENHA_USER, PERMISSAO, ATIVO, ACESSO) values "
        "(2, 'Caixa', 'caixa', '" + platform::senha::gerarHash("Segredo") + "', 3, 'S', 7), "
        "(3, 'Antigo', 'antigo', '" + platform::senha::gerarHash("velho") + "', 2, 'N', 0), "
        "(4, 'Claro', 'claro', 'claro', 2, 'S', 0), (5, 'Vazio', 'vazio', NULL, 2, 'S', 0)");
    login = std::make_unique<FrmLogin>(*db, ui);
    login->FormCreate();
  }
  void TearDown() override { platform::paths::setExecutablePathForTesting({}); }

  void entrar(const std::string& usuario, const std::string& senha) {
    login->EdtLogin = usuario;
    login->EdtSenha = senha;
    login->BtnEntrarClick();
  }
  int acessos(int id) { return std::stoi(scalar("select ACESSO from usuario where USUARIO_ID = " + std::to_string(id))); }

  std::unique_ptr<FrmLogin> login;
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
  EXPECT_EQ(login->sID, "2");
  EXPECT_EQ(login->sPermi, "3");
  EXPECT_TRUE(login->EdtSenha.empty());  // the typed password goes with the dialog
  EXPECT_EQ(acessos(2), 8);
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
    EXPECT_EQ(valor.find(platform::senha::kPrefixo), std::string::npos) << campo;
  }
}

TEST_F(FrmLoginTest, AWrongLoginShowsTheMessageAndLetsTheOperatorTryAgain) {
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
      {"antigo", "velho"},  // inactive user, right password
      {"claro", "claro"},   // a password kept in clear is no hash to check against
      {"vazio", ""},        // nor is an empty column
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
  EXPECT_EQ(acessos(2), 7);
  EXPECT_EQ(acessos(3), 0);

  ui.shown.clear();
  entrar("caixa", "Segredo");
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_TRUE(login->bValidLogin);
  EXPECT_EQ(acessos(2), 8);
}

TEST_F(FrmLoginTest, EachSuccessfulLoginAddsExactlyOneAccess) {
  const int antes = acessos(2);
  for (int i = 1; i <= 3; ++i) {
    FrmLogin l(*db, ui);
    l.FormCreate();
    l.EdtLogin = "caixa";
    l.EdtSenha = "Segredo";
    l.BtnEntrarClick();
    ASSERT_TRUE(l.bValidLogin);
    EXPECT_EQ(l.sID, "2");
    EXPECT_EQ(l.sPermi, "3");
    EXPECT_EQ(acessos(2), antes + i);
  }
}

// The installation's administrator, as the README tells a new shop to log in the first time; its
// stored password is the program's full-strength hash.
TEST_F(FrmLoginTest, TheSeededAdministratorLogsInWithTheDocumentedPasswordAndNoOtherCase) {
  const std::string guardada = scalar("select SENHA_USER from usuario where USUARIO_ID = 1");
  EXPECT_EQ(guardada.rfind(std::string(platform::senha::kPrefixo) + std::to_string(platform::senha::kRodadas) + "$", 0),
            0u)
      << guardada;
  entrar("admin", "Admin");
  EXPECT_FALSE(login->bValidLogin);
  ui.shown.clear();
  entrar("admin", "admin");
  EXPECT_TRUE(login->bValidLogin);
  EXPECT_EQ(login->sID, "1");
  EXPECT_EQ(login->sPermi, "1");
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

TEST_F(FrmLoginTest, APendingUpdateScriptRunsBeforeTheUserCheck) {
  testsupport::TempDir dir;
  platform::paths::setExecutablePathForTesting(dir / "vondrel");
  testsupport::writeFile(dir / "vondrelscript.sql",
                         "update usuario set SENHA_USER = '" + platform::senha::gerarHash("Nova") +
                             "' where USUARIO_ID = 2;\n");
  entrar("caixa", "Nova");
  EXPECT_TRUE(login->bValidLogin);
  EXPECT_FALSE(std::filesystem::exists(dir / "vondrelscript.sql"));
}

TEST_F(FrmLoginTest, AFailingUpdateScriptRaisesKeepsTheScriptAndTheDialogOpen) {
  testsupport::TempDir dir;
  platform::paths::setExecutablePathForTesting(dir / "vondrel");
  testsupport::writeFile(dir / "vondrelscript.sql", "update tabela_inexistente set x = 1;\n");
  login->EdtLogin = "caixa";
  login->EdtSenha = "Segredo";
  try {
    login->BtnEntrarClick();
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Erro Ao Carregar script de atualização de dados.\r\n", 0), 0u) << e.what();
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "vondrelscript.sql"));
  EXPECT_FALSE(login->bValidLogin);
  EXPECT_EQ(login->modalResult, ModalResult::None);
  EXPECT_FALSE(login->LblConectandoVisible);
  EXPECT_EQ(ui.busy, 0);
}
