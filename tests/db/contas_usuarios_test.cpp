// Each program user's server account: the login's account name (the program's fold and the
// database's vondrel_conta over one table of logins), the facts of the server the accounts rest on
// (a password that must be changed, the native hash of any password, USER() inside the definer's
// routines and triggers, column grants through a role), the routines that create and change users
// and numbers checking the caller's own level, and the roles of db/papeis.sql against the level
// table of app/niveis_acesso.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include <functional>
#include <optional>
#include <set>

#include "app/niveis_acesso.h"
#include "platform/db/client_option_file.h"
#include "platform/db/conta_usuario.h"
#include "tests/db/banco_de_teste.h"
#include "tests/db/servidor_proprio.h"
#include "tests/support/run_command.h"
#include "tests/support/test_database.h"

using namespace dbtest;
using platform::db::ConnectionSettings;
using platform::db::DbSession;
using platform::db::hashNativo;

namespace {

// A database of today's schema on the shared test server, with its roles and the seed's accounts.
const std::string& bancoDasContas() {
  static const std::string nome = [] {
    const std::string n = "vt_contas_usuarios";
    testsupport::TestDatabase::create(n);
    return n;
  }();
  return nome;
}

std::unique_ptr<DbSession> comoRoot(const std::string& banco) {
  return abrir(testsupport::TestDatabase::settingsFor(banco));
}

ConnectionSettings comoConta(ConnectionSettings s, const std::string& conta, const std::string& senha) {
  s.user = conta;
  s.password = senha;
  return s;
}

// A session of `conta`, or the error number of its refusal.
struct Entrada {
  std::unique_ptr<DbSession> sessao;
  int codigo = 0;
  std::string erro;
};
Entrada entrar(const ConnectionSettings& s) {
  static int n = 0;
  Entrada e;
  e.sessao = std::make_unique<DbSession>(s, "conta-" + std::to_string(n++));
  if (!e.sessao->open(&e.erro)) {
    e.codigo = e.sessao->openErrorCode();
    e.sessao.reset();
  }
  return e;
}

std::string conta(const std::string& login) { return platform::db::contaDoLogin(bancoDasContas(), login).conta; }

// What the server says to `sql` run by `s`: empty when it ran.
std::string recusaDe(DbSession& s, const std::string& sql) {
  try {
    s.exec(sql);
    return "";
  } catch (const platform::db::DbError& e) {
    return e.what();
  }
}

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("''") : c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out + "'";
}

// Creates user `login` through the routine, as root; its id.
long long criarComoRoot(const std::string& login, const std::string& senha, int nivel, const char* ativo = "S") {
  auto root = comoRoot(bancoDasContas());
  root->exec("CALL vondrel_criar_usuario(" + quoted("Usuário " + login) + ", " + quoted(login) + ", " +
             quoted(hashNativo(senha)) + ", " + std::to_string(nivel) + ", '" + ativo + "', @id)");
  return root->scalar("SELECT @id").toLongLong();
}

int contasNoServidor(const std::string& nome) {
  return comoRoot(bancoDasContas())
      ->scalar("SELECT COUNT(*) FROM mysql.global_priv WHERE User = " + quoted(nome))
      .toInt();
}

// The fixed users of these tests, made once: a level-1, a level-2 and a level-3 user.
struct Equipe {
  long long chefe, gerente, caixa;
};
const Equipe& equipe() {
  static const Equipe e{criarComoRoot("Chefe", "Chefe-1", 1), criarComoRoot("Gerente", "Gerente-2", 2),
                        criarComoRoot("Caixa 1", "Caixa-3", 3)};
  return e;
}
std::unique_ptr<DbSession> como(const std::string& login, const std::string& senha) {
  equipe();
  auto e = entrar(comoConta(testsupport::TestDatabase::settingsFor(bancoDasContas()), conta(login), senha));
  if (!e.sessao) throw std::runtime_error("login " + login + ": " + e.erro);
  return std::move(e.sessao);
}
std::unique_ptr<DbSession> chefe() { return como("Chefe", "Chefe-1"); }
std::unique_ptr<DbSession> gerente() { return como("Gerente", "Gerente-2"); }
std::unique_ptr<DbSession> caixa() { return como("Caixa 1", "Caixa-3"); }

}  // namespace

// -------------------------------------------------------------------------------------------------
// The account's name

TEST(ContaDoLogin, TheProgramAndTheDatabaseFoldEveryLoginAlike) {
  const std::string& banco = bancoDasContas();
  using platform::db::RecusaDaConta;
  struct Caso {
    std::string login;
    std::string esperada;  // after "<banco>."; empty when refused
    RecusaDaConta recusa = RecusaDaConta::Nenhuma;
  };
  const std::string longoAscii(45, 'q');
  const std::string longoAcentos = [] {
    std::string s;
    for (int i = 0; i < 45; ++i) s += "é";
    return s;
  }();
  const std::string caber(platform::db::kTamanhoMaximoDaConta - banco.size() - 1, 'z');
  const std::vector<Caso> casos = {
      {"admin", "admin"},
      {"Caixa 2", "caixa~202"},
      {"CAIXA 2   ", "caixa~202"},
      {"João", "jo~c3~a3o"},
      {"JOÃO", "jo~c3~a3o"},
      {"ÉÇÀÕÜ", "~c3~a9~c3~a7~c3~a0~c3~b5~c3~bc"},
      {"straße", "stra~c3~9fe"},
      {"a.b~c%d_e-f", "a~2eb~7ec~25d_e-f"},
      {"nivel1", "nivel1"},
      {"Δημήτρης", "~ce~b4~ce~b7~ce~bc~ce~ae~cf~84~cf~81~ce~b7~cf~82"},
      {longoAscii, longoAscii},
      {caber, caber},
      {caber + "z", "", RecusaDaConta::LongoDemais},
      {longoAcentos, "", RecusaDaConta::LongoDemais},
      {"caixa😀", "", RecusaDaConta::CaractereInvalido},
      {"a\tb", "", RecusaDaConta::CaractereInvalido},
      {"a\x7f", "", RecusaDaConta::CaractereInvalido},
      {"a\xc2\x85", "", RecusaDaConta::CaractereInvalido},
      {"   ", "", RecusaDaConta::LoginVazio},
      {"", "", RecusaDaConta::LoginVazio},
  };
  auto root = comoRoot(banco);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.login);
    const auto programa = platform::db::contaDoLogin(banco, c.login);
    EXPECT_EQ(programa.recusa, c.recusa);
    EXPECT_EQ(programa.conta, c.esperada.empty() ? "" : banco + "." + c.esperada);
    QSqlQuery q = root->execBound("SELECT vondrel_conta(?)", {platform::db::toQ(c.login)});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).isNull() ? std::string() : q.value(0).toString().toStdString(), programa.conta);
  }
  // The server's own limit is the program's, and it takes an account of that length.
  EXPECT_EQ(root->scalar("SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                         "'mysql' AND TABLE_NAME = 'global_priv' AND COLUMN_NAME = 'User'")
                .toInt(),
            platform::db::kTamanhoMaximoDaConta);
  const std::string maior = banco + "." + caber;
  root->exec("CREATE USER " + quoted(maior) + "@'localhost'");
  EXPECT_NE(recusaDe(*root, "CREATE USER " + quoted(maior + "z") + "@'localhost'"), "");
  root->exec("DROP USER " + quoted(maior) + "@'localhost'");
  // Where the two case rules part (a capital the database's collation does not know), the program
  // and the database name different accounts: the users window asks the database and refuses it.
  QSqlQuery q = root->execBound("SELECT vondrel_conta(?)", {platform::db::toQ("\xe1\xba\x9e")});
  ASSERT_TRUE(q.next());
  EXPECT_NE(q.value(0).toString().toStdString(), platform::db::contaDoLogin(banco, "\xe1\xba\x9e").conta);
  EXPECT_EQ(platform::db::papelDoNivel(banco, 2), banco + "#nivel2");
  EXPECT_EQ(platform::db::papelDeLeitura(banco), banco + "#leitura");
}

// -------------------------------------------------------------------------------------------------
// The server's facts the accounts rest on

TEST(ContasDoServidor, TheNativeHashOfAnyPasswordIsWhatTheServerChecksForTheProgramsConnection) {
  const std::string& banco = bancoDasContas();
  auto root = comoRoot(banco);
  const std::vector<std::string> senhas = {"admin", "Senhá1", "çÇ ~\"'\\;#", "chave😀x", std::string(60, 'k')};
  int n = 0;
  for (const auto& senha : senhas) {
    SCOPED_TRACE(senha);
    // The server's own PASSWORD() of the text the program binds (UTF-8).
    QSqlQuery q = root->execBound("SELECT PASSWORD(?)", {platform::db::toQ(senha)});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString().toStdString(), hashNativo(senha));
    const std::string nome = banco + ".hash" + std::to_string(n++);
    root->exec("CREATE USER " + quoted(nome) + "@'localhost' IDENTIFIED BY PASSWORD " + quoted(hashNativo(senha)));
    const auto s = testsupport::TestDatabase::settingsFor("");
    EXPECT_TRUE(entrar(comoConta(s, nome, senha)).sessao) << "the password itself opens the account";
    const auto outra = entrar(comoConta(s, nome, senha + "x"));
    EXPECT_FALSE(outra.sessao);
    EXPECT_EQ(outra.codigo, 1045);
    root->exec("DROP USER " + quoted(nome) + "@'localhost'");
  }
  EXPECT_EQ(hashNativo("admin"), "*4ACFE3202A5FF5CF467898FC58AAB1D615029441");
}

// The private server refuses an account whose password must be changed at connect (1862). A
// server that lets it in (a shop's server left with the default) opens the session, since the
// character set and the session's settings are SET statements, which it allows, and refuses the
// first other statement (1820). The server's own client, saying it handles that, changes the
// password; then the program logs in.
TEST(ContasDoServidor, AnExpiredPasswordIsRefusedAtConnectOrAtTheFirstStatementAndTheServersClientChangesIt) {
  const ServidorProprio& servidor = ServidorProprio::instancia();
  auto root = abrir(servidor.banco(""));
  EXPECT_EQ(root->scalar("SELECT @@disconnect_on_expired_password").toInt(), 1) << "the script's server refuses at connect";
  root->exec("DROP USER IF EXISTS 'fato.expirada'@'localhost'");
  root->exec("CREATE USER 'fato.expirada'@'localhost' IDENTIFIED BY PASSWORD " + quoted(hashNativo("Provisória1")) +
             " PASSWORD EXPIRE");
  const auto s = comoConta(servidor.banco(""), "fato.expirada", "Provisória1");
  auto e = entrar(s);
  EXPECT_FALSE(e.sessao);
  EXPECT_EQ(e.codigo, 1862) << e.erro;
  root->exec("SET GLOBAL disconnect_on_expired_password = OFF");
  e = entrar(s);
  root->exec("SET GLOBAL disconnect_on_expired_password = ON");
  ASSERT_TRUE(e.sessao) << e.erro;
  EXPECT_EQ(recusaDe(*e.sessao, "SET SESSION lock_wait_timeout = 4"), "");
  EXPECT_NE(recusaDe(*e.sessao, "SELECT CURRENT_ROLE()").find("SET PASSWORD"), std::string::npos);
  {
    QSqlQuery q(e.sessao->database());
    EXPECT_FALSE(q.exec("SELECT 1"));
    EXPECT_EQ(q.lastError().nativeErrorCode().toInt(), 1820);
  }
  e.sessao.reset();

  // The server's client without the option is refused too; with it, the password changes.
  platform::db::ClientOptionFile opcoes(s);
  const std::string troca = "printf '%s\\n' \"SET PASSWORD = PASSWORD('Nova-senhá2');\" | mariadb " + opcoes.argument();
  EXPECT_NE(testsupport::runCommand(troca + " 2>&1").status, 0);
  const auto r = testsupport::runCommand(troca + " --connect-expired-password 2>&1");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(entrar(s).sessao);
  EXPECT_TRUE(entrar(comoConta(s, "fato.expirada", "Nova-senhá2")).sessao);
  root->exec("DROP USER 'fato.expirada'@'localhost'");
}

// Inside a routine or a trigger run with its definer's rights, USER() is the account the client
// logged in as and CURRENT_USER() the definer; a role active at connect grants columns of a table
// one by one; a locking read needs SELECT alone.
TEST(ContasDoServidor, DefinerCodeSeesTheCallersAccountAndARoleGrantsColumnsAndLockingReads) {
  const std::string& banco = bancoDasContas();
  auto root = comoRoot(banco);
  root->exec("CREATE TABLE IF NOT EXISTS fato_gatilho (ID INT AUTO_INCREMENT PRIMARY KEY, QUEM VARCHAR(300), "
             "DEFINIDOR VARCHAR(300))");
  root->exec("CREATE OR REPLACE TRIGGER fato_gatilho_bi BEFORE INSERT ON fato_gatilho FOR EACH ROW "
             "SET NEW.QUEM = USER(), NEW.DEFINIDOR = CURRENT_USER()");
  root->exec("GRANT INSERT ON `" + banco + "`.fato_gatilho TO '" + banco + "#nivel3'");
  auto c = caixa();
  EXPECT_EQ(c->scalar("SELECT CURRENT_ROLE()").toString().toStdString(), banco + "#nivel3");
  c->exec("INSERT INTO fato_gatilho (QUEM) VALUES (NULL)");
  QSqlQuery q = root->query("SELECT QUEM, DEFINIDOR FROM fato_gatilho");
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toString().toStdString(), conta("Caixa 1") + "@localhost");
  EXPECT_EQ(q.value(1).toString().toStdString(), "root@localhost");
  root->exec("DROP TABLE fato_gatilho");

  // A definer's routine counts the caller's own login only.
  c->exec("CALL vondrel_registrar_acesso(" + std::to_string(equipe().caixa) + ")");
  EXPECT_EQ(root->scalar("SELECT ACESSO FROM usuario WHERE USUARIO_ID = " + std::to_string(equipe().caixa)).toInt(), 1);
  EXPECT_NE(recusaDe(*c, "CALL vondrel_registrar_acesso(" + std::to_string(equipe().chefe) + ")")
                .find("Cada usuário registra só o próprio acesso."),
            std::string::npos);
  EXPECT_EQ(root->scalar("SELECT ACESSO FROM usuario WHERE USUARIO_ID = " + std::to_string(equipe().chefe)).toInt(), 0);

  // Columns of produto through the role; SELECT ... FOR UPDATE of the numbering with SELECT alone.
  EXPECT_EQ(recusaDe(*c, "UPDATE produto SET DESCRICAO = 'Parafuso' WHERE produto_id = 2"), "");
  const std::string preco = recusaDe(*c, "UPDATE produto SET PRECO = 1 WHERE produto_id = 2");
  EXPECT_NE(preco.find("UPDATE command denied"), std::string::npos) << preco;
  EXPECT_EQ(root->scalar("SELECT PRECO FROM produto WHERE produto_id = 2").toDouble(), 0);
  c->begin();
  EXPECT_EQ(c->scalar("SELECT NUMERO FROM nfe_info WHERE NFE_INFO_ID = 1 FOR UPDATE").toInt(), 0);
  c->rollback();
}

// -------------------------------------------------------------------------------------------------
// The routines

// Who may create a user of which level: level 1 any, level 2 its own or below, level 3 nobody (the
// role runs no user routine). A refusal creates nothing: no row, no account.
TEST(RotinasDeUsuarios, CreateAUserOnlyWithinTheCallersLevelAndTheNewAccountLogsInWithItsRole) {
  const std::string& banco = bancoDasContas();
  struct Caso {
    const char* chamador;
    int nivel;
    const char* recusa;  // nullptr: created
  };
  const Caso casos[] = {
      {"root", 1, nullptr},
      {"chefe", 1, nullptr},
      {"chefe", 3, nullptr},
      {"gerente", 1, "Você não pode criar ou alterar um usuário com nível acima do seu."},
      {"gerente", 2, nullptr},
      {"gerente", 3, nullptr},
      {"caixa", 3, "execute command denied"},
      {"chefe", 4, "O nível do usuário é 1, 2 ou 3."},
  };
  int n = 0;
  for (const auto& c : casos) {
    const std::string login = std::string("Novo ") + c.chamador + " " + std::to_string(n++);
    SCOPED_TRACE(login);
    auto sessao = std::string(c.chamador) == "root"      ? comoRoot(banco)
                  : std::string(c.chamador) == "chefe"   ? chefe()
                  : std::string(c.chamador) == "gerente" ? gerente()
                                                         : caixa();
    const std::string erro =
        recusaDe(*sessao, "CALL vondrel_criar_usuario('Novo', " + quoted(login) + ", " + quoted(hashNativo("Nova-9")) +
                              ", " + std::to_string(c.nivel) + ", 'S', @id)");
    auto root = comoRoot(banco);
    const int linhas =
        root->scalar("SELECT COUNT(*) FROM usuario WHERE LOGIN_USER = " + quoted(login)).toInt();
    if (c.recusa) {
      EXPECT_NE(erro.find(c.recusa), std::string::npos) << erro;
      EXPECT_EQ(linhas, 0);
      EXPECT_EQ(contasNoServidor(conta(login)), 0);
      continue;
    }
    EXPECT_EQ(erro, "");
    EXPECT_EQ(linhas, 1);
    EXPECT_EQ(root->scalar("SELECT CONCAT(PERMISSAO, ATIVO, ACESSO, CONTA) FROM usuario WHERE LOGIN_USER = " +
                           quoted(login))
                  .toString()
                  .toStdString(),
              std::to_string(c.nivel) + "S0" + conta(login));
    auto e = entrar(comoConta(testsupport::TestDatabase::settingsFor(banco), conta(login), "Nova-9"));
    ASSERT_TRUE(e.sessao) << e.erro;
    EXPECT_EQ(e.sessao->scalar("SELECT CURRENT_ROLE()").toString().toStdString(),
              platform::db::papelDoNivel(banco, c.nivel));
  }
  // A login taken, in another case: refused, nothing made.
  const std::string erro = recusaDe(*gerente(), "CALL vondrel_criar_usuario('Outro', 'CAIXA 1', " +
                                                     quoted(hashNativo("x")) + ", 3, 'S', @id)");
  EXPECT_NE(erro.find("Já existe um usuário com o login CAIXA 1."), std::string::npos) << erro;
}

// A create that fails after the account was made (the row's insert refused) leaves no account.
TEST(RotinasDeUsuarios, ACreateThatFailsAfterTheAccountDropsTheAccountsItMade) {
  const std::string& banco = bancoDasContas();
  auto root = comoRoot(banco);
  root->exec("INSERT INTO vondrel_hosts (HOST) VALUES ('127.0.0.1')");
  // A row that already names the account (as no routine would leave it): the insert's unique key refuses.
  root->exec("INSERT INTO usuario (NOME_USER, LOGIN_USER, PERMISSAO, ATIVO, CONTA) VALUES ('X', 'outro nome', 3, 'S', " +
             quoted(conta("fantasma")) + ")");
  const std::string erro = recusaDe(*root, "CALL vondrel_criar_usuario('Fantasma', 'fantasma', " +
                                               quoted(hashNativo("x")) + ", 3, 'S', @id)");
  root->exec("DELETE FROM vondrel_hosts WHERE HOST = '127.0.0.1'");
  EXPECT_NE(erro.find("Duplicate entry"), std::string::npos) << erro;
  EXPECT_EQ(contasNoServidor(conta("fantasma")), 0);
  EXPECT_EQ(root->scalar("SELECT COUNT(*) FROM usuario WHERE LOGIN_USER = 'fantasma'").toInt(), 0);
  root->exec("DELETE FROM usuario WHERE LOGIN_USER = 'outro nome'");
}

// "Alterar", "Senha Atual" and "Permissão" on users of each level, by each level: the account
// follows each change; a level-2 user no longer renames, locks or re-passwords a level-1 user.
TEST(RotinasDeUsuarios, AlterPasswordCheckAndLevelFollowTheCallersLevelAndTheAccountFollowsTheRow) {
  const std::string& banco = bancoDasContas();
  const long long alvo = criarComoRoot("Alvo", "Alvo-1", 3);
  const long long chefe2 = criarComoRoot("Chefe dois", "Chefe-2", 1);
  const auto sAlvo = [&](const std::string& login, const std::string& senha) {
    return entrar(comoConta(testsupport::TestDatabase::settingsFor(banco), conta(login), senha));
  };
  const auto id = [](long long v) { return std::to_string(v); };

  // Level 2 on a level-1 user: every act refused, nothing changed.
  const std::string acima = "Você não pode criar ou alterar um usuário com nível acima do seu.";
  EXPECT_NE(recusaDe(*gerente(), "CALL vondrel_alterar_usuario(" + id(chefe2) + ", 'X', 'Chefe dois', NULL, 'N')")
                .find(acima),
            std::string::npos);
  EXPECT_NE(recusaDe(*gerente(), "CALL vondrel_alterar_usuario(" + id(chefe2) + ", 'X', 'Chefe dois', " +
                                     quoted(hashNativo("meu")) + ", 'S')")
                .find(acima),
            std::string::npos);
  EXPECT_NE(recusaDe(*gerente(), "SELECT vondrel_conferir_senha(" + id(chefe2) + ", " + quoted(hashNativo("Chefe-2")) + ")")
                .find(acima),
            std::string::npos);
  EXPECT_TRUE(sAlvo("Chefe dois", "Chefe-2").sessao);

  // Level 2 on a level-3 user: the password checked, renamed with a new password, locked, unlocked.
  auto g = gerente();
  EXPECT_EQ(g->scalar("SELECT vondrel_conferir_senha(" + id(alvo) + ", " + quoted(hashNativo("Alvo-1")) + ")").toInt(), 1);
  EXPECT_EQ(g->scalar("SELECT vondrel_conferir_senha(" + id(alvo) + ", " + quoted(hashNativo("alvo-1")) + ")").toInt(), 0);
  g->exec("CALL vondrel_alterar_usuario(" + id(alvo) + ", 'Alvo Novo', 'Alvo Renomeado', " +
          quoted(hashNativo("Outra-5")) + ", 'S')");
  EXPECT_EQ(contasNoServidor(conta("Alvo")), 0);
  EXPECT_FALSE(sAlvo("Alvo Renomeado", "Alvo-1").sessao);
  auto renomeado = sAlvo("Alvo Renomeado", "Outra-5");
  ASSERT_TRUE(renomeado.sessao) << renomeado.erro;
  EXPECT_EQ(renomeado.sessao->scalar("SELECT CURRENT_ROLE()").toString().toStdString(), banco + "#nivel3");
  g->exec("CALL vondrel_alterar_usuario(" + id(alvo) + ", 'Alvo Novo', 'Alvo Renomeado', NULL, 'N')");
  const auto travada = sAlvo("Alvo Renomeado", "Outra-5");
  EXPECT_FALSE(travada.sessao);
  EXPECT_EQ(travada.codigo, 4151) << travada.erro;
  g->exec("CALL vondrel_alterar_usuario(" + id(alvo) + ", 'Alvo Novo', 'Alvo Renomeado', NULL, 'S')");
  EXPECT_TRUE(sAlvo("Alvo Renomeado", "Outra-5").sessao);
  auto root = comoRoot(banco);
  EXPECT_EQ(root->scalar("SELECT CONCAT(NOME_USER, '|', LOGIN_USER, '|', ATIVO, '|', CONTA) FROM usuario WHERE USUARIO_ID = " +
                         id(alvo))
                .toString()
                .toStdString(),
            "Alvo Novo|Alvo Renomeado|S|" + conta("Alvo Renomeado"));

  // "Permissão": level 1 only (a level-2 caller reads the routine's own refusal, and nothing
  // changes); the role follows, and the free query's role comes with level 1.
  EXPECT_NE(recusaDe(*g, "CALL vondrel_mudar_nivel(" + id(alvo) + ", 1)").find("Permissão: acesso permitido somente ao nível 1."),
            std::string::npos);
  EXPECT_EQ(root->scalar("SELECT PERMISSAO FROM usuario WHERE USUARIO_ID = " + id(alvo)).toInt(), 3);
  chefe()->exec("CALL vondrel_mudar_nivel(" + id(alvo) + ", 1)");
  auto nivel1 = sAlvo("Alvo Renomeado", "Outra-5");
  ASSERT_TRUE(nivel1.sessao);
  EXPECT_EQ(nivel1.sessao->scalar("SELECT CURRENT_ROLE()").toString().toStdString(), banco + "#nivel1");
  EXPECT_EQ(recusaDe(*nivel1.sessao, "SET ROLE '" + banco + "#leitura'"), "");
  chefe()->exec("CALL vondrel_mudar_nivel(" + id(alvo) + ", 3)");
  auto nivel3 = sAlvo("Alvo Renomeado", "Outra-5");
  ASSERT_TRUE(nivel3.sessao);
  EXPECT_EQ(nivel3.sessao->scalar("SELECT CURRENT_ROLE()").toString().toStdString(), banco + "#nivel3");
  EXPECT_NE(recusaDe(*nivel3.sessao, "SET ROLE '" + banco + "#leitura'"), "");
  EXPECT_EQ(root->scalar("SELECT PERMISSAO FROM usuario WHERE USUARIO_ID = " + id(alvo)).toInt(), 3);
  // An inactive user is nobody for the routines, whatever its level.
  root->exec("UPDATE usuario SET ATIVO = 'N' WHERE USUARIO_ID = " + id(chefe2));
  auto inativo = sAlvo("Chefe dois", "Chefe-2");
  ASSERT_TRUE(inativo.sessao) << "the row alone, its account still open";
  EXPECT_NE(recusaDe(*inativo.sessao, "CALL vondrel_mudar_nivel(" + id(alvo) + ", 2)").find("Permissão: acesso permitido somente ao nível 1."),
            std::string::npos);
}

// The numbering through its routines: any level takes the next number; only level 1 raises it past
// the notes; the tills write nfe_info no other way. The uncertain sale's mark goes, the rest of the
// audit log stays.
TEST(RotinasDeNumeracao, TakeAndRaiseTheNumberWithinTheLevelAndRemoveOnlyTheUncertainMark) {
  const std::string& banco = bancoDasContas();
  auto root = comoRoot(banco);
  auto c = caixa();
  const auto numero = [&] { return root->scalar("SELECT NUMERO FROM nfe_info WHERE NFE_INFO_ID = 2").toLongLong(); };
  root->exec("UPDATE nfe_info SET NUMERO = 0 WHERE NFE_INFO_ID = 2");
  root->exec("INSERT INTO nfe_dados (NFE_EMITENTE_ID, NUMERO, MODELO, SERIE, EMITIDA) VALUES (1, 2, 65, 1, 'S')");
  c->exec("CALL vondrel_tomar_numero(1, 4, 65, 1, 0, @n)");
  EXPECT_EQ(c->scalar("SELECT @n").toLongLong(), 1);
  c->exec("CALL vondrel_tomar_numero(1, 4, 65, 1, 0, @n)");
  EXPECT_EQ(c->scalar("SELECT @n").toLongLong(), 3) << "2 is a note's already";
  EXPECT_EQ(numero(), 3);
  EXPECT_NE(recusaDe(*c, "UPDATE nfe_info SET NUMERO = 1 WHERE NFE_INFO_ID = 2").find("UPDATE command denied"),
            std::string::npos);
  EXPECT_NE(recusaDe(*c, "CALL vondrel_elevar_numero(1, 4, 999999999)")
                .find("A numeração só avança até o número de uma nota que já existe."),
            std::string::npos);
  EXPECT_EQ(numero(), 3);
  root->exec("INSERT INTO nfe_dados (NFE_EMITENTE_ID, NUMERO, MODELO, SERIE, EMITIDA) VALUES (1, 40, 65, 1, 'N')");
  c->exec("CALL vondrel_elevar_numero(1, 4, 40)");
  EXPECT_EQ(numero(), 40);
  c->exec("CALL vondrel_elevar_numero(1, 4, 2)");
  EXPECT_EQ(numero(), 40) << "never lowered";
  chefe()->exec("CALL vondrel_elevar_numero(1, 4, 500)");
  EXPECT_EQ(numero(), 500);
  // A kind the issuer has no row of yet: made at 0, then taken.
  root->exec("INSERT INTO emitente (NFE_EMITENTE_ID, CPF_CNPJ, RAZAO_SOCIAL) VALUES (7, '11222333000181', 'Outra')");
  c->exec("CALL vondrel_tomar_numero(7, 1, 55, 1, 0, @n)");
  EXPECT_EQ(c->scalar("SELECT @n").toLongLong(), 1);
  EXPECT_EQ(root->scalar("SELECT COUNT(*) FROM nfe_info WHERE NFE_EMITENTE_ID = 7").toInt(), 1);

  root->exec("INSERT INTO arquivolog (ACAO, CAMPOID) VALUES ('NFC-e envio incerto', 77), ('VENDA', 77)");
  EXPECT_NE(recusaDe(*c, "DELETE FROM arquivolog WHERE CAMPOID = 77").find("DELETE command denied"), std::string::npos);
  c->exec("CALL vondrel_apagar_marca_incerta(77)");
  EXPECT_EQ(root->scalar("SELECT GROUP_CONCAT(ACAO) FROM arquivolog WHERE CAMPOID = 77").toString().toStdString(), "VENDA");
  root->exec("DELETE FROM nfe_dados WHERE NUMERO IN (2, 40) AND MODELO = 65");
  root->exec("DELETE FROM nfe_info WHERE NFE_EMITENTE_ID = 7");
  root->exec("DELETE FROM emitente WHERE NFE_EMITENTE_ID = 7");
  root->exec("UPDATE nfe_info SET NUMERO = 0 WHERE NFE_INFO_ID = 2");
}

// -------------------------------------------------------------------------------------------------
// The roles against the level table

TEST(PapeisDosNiveis, EachLevelsRoleWritesWhatItsWindowsWriteAndNoRoleRewritesThePast) {
  const std::string& banco = bancoDasContas();
  auto root = comoRoot(banco);
  // The product editor's columns at level 3: every column but the key and the price and tax ones.
  std::set<std::string> esperadas, dadas;
  QSqlQuery cols = root->query("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + banco +
                               "' AND TABLE_NAME = 'produto'");
  while (cols.next()) {
    const std::string c = cols.value(0).toString().toStdString();
    if (c != "produto_id" && !niveis_acesso::campoDePrecoOuTributacao(c)) esperadas.insert(c);
  }
  QSqlQuery dadasQ = root->query("SELECT Column_name FROM mysql.columns_priv WHERE Db = '" + banco +
                                 "' AND User = '" + banco + "#nivel3' AND Table_name = 'produto' "
                                 "AND FIND_IN_SET('Update', Column_priv)");
  while (dadasQ.next()) dadas.insert(dadasQ.value(0).toString().toStdString());
  EXPECT_EQ(dadas, esperadas);
  ASSERT_GT(esperadas.size(), 5u);

  const auto maximo = [](const char* chave) {
    for (const auto& r : niveis_acesso::regras())
      if (std::string(r.chave) == chave) return r.nivelMaximo;
    throw std::runtime_error(std::string("no rule ") + chave);
  };
  struct Caso {
    const char* sql;
    int nivelMaximo;  // 3: every level; 0: none
  };
  const std::vector<Caso> casos = {
      {"UPDATE produto SET PRECO = PRECO WHERE produto_id = 2", maximo(niveis_acesso::acao::PrecoTributacaoProduto)},
      {"UPDATE produto SET NCM = NCM, ICMS_CST = ICMS_CST WHERE produto_id = 2",
       maximo(niveis_acesso::acao::PrecoTributacaoProduto)},
      {"INSERT INTO produto (DESCRICAO, PRECO) VALUES ('Novo', 1)", maximo(niveis_acesso::acao::NovoProduto)},
      {"UPDATE produto SET DESCRICAO = DESCRICAO, xPed = xPed WHERE produto_id = 2", 3},
      {"UPDATE produto SET CEST = CEST WHERE produto_id = 2", maximo(niveis_acesso::acao::PrecoTributacaoProduto)},
      {"UPDATE produto SET cEAN = cEAN, cEANTrib = cEANTrib WHERE produto_id = 2",
       maximo(niveis_acesso::acao::PrecoTributacaoProduto)},
      {"UPDATE emitente SET FANTASIA = FANTASIA", maximo("FrmCadEmitente")},
      {"UPDATE parametros SET impressora = impressora", maximo("FrmConfigParametros")},
      {"UPDATE nfe_info SET NUMERO = NUMERO", maximo("FrmCadNfeInfo")},
      {"UPDATE aliquota_uf SET ALIQ_FCP = ALIQ_FCP", maximo("FrmCadAliquotaUF")},
      {"UPDATE tipopag SET DESCRICAO = DESCRICAO", maximo("FrmVisTipoPag")},
      {"DELETE FROM nota WHERE NOTA_ID = 0", maximo(niveis_acesso::acao::Excluir)},
      {"DELETE FROM nfe_dados WHERE NFE_DADOS_ID = 0", maximo(niveis_acesso::acao::Excluir)},
      {"INSERT INTO arquivolog (ACAO) VALUES ('x')", 3},
      {"INSERT INTO cadastro (NOME, CPF_CNPJ) VALUES ('Cliente', '1')", 3},
      {"UPDATE usuario SET PERMISSAO = 1", 0},
      {"UPDATE usuario SET SENHA_USER = 'x'", 0},
      {"INSERT INTO schema_versao (VERSAO, ARQUIVO) VALUES (99, '099_x.sql')", 0},
      {"UPDATE nfe_xml SET XML = XML", 0},
      {"DELETE FROM nfe_xml", 0},
      {"DELETE FROM arquivolog", 0},
      {"INSERT INTO vondrel_administradores (CONTA) VALUES ('x')", 0},
      {"LOCK TABLES nfe_info WRITE", 0},
      {"CALL vondrel_acertar_papeis('x', 1)", 0},
  };
  const std::vector<std::pair<int, std::unique_ptr<DbSession>>> sessoes = [] {
    std::vector<std::pair<int, std::unique_ptr<DbSession>>> v;
    v.emplace_back(1, chefe());
    v.emplace_back(2, gerente());
    v.emplace_back(3, caixa());
    return v;
  }();
  for (const auto& c : casos) {
    for (const auto& [nivel, s] : sessoes) {
      SCOPED_TRACE(std::string(c.sql) + " at level " + std::to_string(nivel));
      s->begin();
      const std::string erro = recusaDe(*s, c.sql);
      s->rollback();
      s->exec("UNLOCK TABLES");
      if (nivel <= c.nivelMaximo)
        EXPECT_EQ(erro, "");
      else
        EXPECT_NE(erro.find("denied"), std::string::npos) << erro;
    }
  }
}

// "Senha provisória": only level 1 (or the server's administrator) gives one, never to a user above
// the caller (an account of the server's administrators); the account then takes it expired at
// every host entry, so its next login must change it. A refusal leaves the account as it was.
TEST(RotinasDeUsuarios, ATemporaryPasswordIsGivenByLevelOneOnlyAndExpiresEveryHostEntry) {
  const std::string& banco = bancoDasContas();
  auto root = comoRoot(banco);
  const long long alvo = criarComoRoot("Esquecida", "Esquecida-1", 3);
  const long long admin = criarComoRoot("Dono", "Dono-1", 1);
  root->exec("INSERT IGNORE INTO vondrel_administradores (CONTA) VALUES (" + quoted(conta("Dono")) + ")");
  root->exec("CREATE USER IF NOT EXISTS " + quoted(conta("Esquecida")) + "@'127.0.0.1' IDENTIFIED BY PASSWORD " +
             quoted(hashNativo("Esquecida-1")));
  const auto estado = [&](const std::string& login) {
    return root->scalar("SELECT CONCAT(COUNT(*), ' ', GROUP_CONCAT(DISTINCT JSON_VALUE(Priv, '$.authentication_string')), ' ', "
                        "SUM(JSON_VALUE(Priv, '$.password_last_changed') = 0)) FROM mysql.global_priv WHERE User = " +
                        quoted(conta(login)))
        .toString()
        .toStdString();
  };
  const auto chamada = [](long long id, const std::string& hash) {
    return "CALL vondrel_senha_provisoria(" + std::to_string(id) + ", " + quoted(hash) + ")";
  };
  const std::string antes = estado("Esquecida");
  const std::string nivel1 = "Usuários: acesso permitido somente ao nível 1.";
  const std::string acima = "Você não pode criar ou alterar um usuário com nível acima do seu.";
  struct Caso {
    const char* nome;
    std::function<std::unique_ptr<DbSession>()> quem;
    long long id;
    std::string hash;
    std::string recusa;
  };
  const std::vector<Caso> casos = {
      {"level 2", gerente, alvo, hashNativo("Prov-1"), nivel1},
      {"level 3", caixa, alvo, hashNativo("Prov-1"), nivel1},
      {"an administrator's account", chefe, admin, hashNativo("Prov-1"), acima},
      {"a password not as the server keeps it", chefe, alvo, "Prov-1", "A senha não chegou ao servidor como ele a guarda."},
      {"a user gone", chefe, 999999, hashNativo("Prov-1"), "não existe mais"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_NE(recusaDe(*c.quem(), chamada(c.id, c.hash)).find(c.recusa), std::string::npos);
    EXPECT_EQ(estado("Esquecida"), antes);
  }
  EXPECT_TRUE(entrar(comoConta(testsupport::TestDatabase::settingsFor(banco), conta("Dono"), "Dono-1")).sessao);

  chefe()->exec(chamada(alvo, hashNativo("Prov-1")));
  EXPECT_EQ(estado("Esquecida"), "2 " + hashNativo("Prov-1") + " 2");
  const auto velha = entrar(comoConta(testsupport::TestDatabase::settingsFor(banco), conta("Esquecida"), "Esquecida-1"));
  EXPECT_EQ(velha.codigo, 1045) << velha.erro;
  auto provisoria = entrar(comoConta(testsupport::TestDatabase::settingsFor(banco), conta("Esquecida"), "Prov-1"));
  const int codigo = provisoria.sessao ? 0 : provisoria.codigo;
  EXPECT_TRUE(codigo == 1862 || codigo == 1820) << codigo << " " << provisoria.erro;
  // The server's administrator gives one too.
  root->exec(chamada(alvo, hashNativo("Prov-2")));
  EXPECT_EQ(estado("Esquecida"), "2 " + hashNativo("Prov-2") + " 2");
  root->exec("DELETE FROM vondrel_administradores WHERE CONTA = " + quoted(conta("Dono")));
}
