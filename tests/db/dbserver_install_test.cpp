// scripts/dbserver.sh install against a MariaDB server the shop runs: a plain server of the test's
// own on the loopback (its own certificate, an administrator account, the password in a file).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include <unistd.h>

#include "app/dm_db.h"
#include "tests/db/banco_de_teste.h"
#include "tests/db/servidor_em_rede.h"
#include "tests/support/contas_de_teste.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

using namespace dbtest;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {
// This is a byte-for-byte search, so the expected texts in the tests must match the script's
// messages exactly, accents and upper case included. An empty `parte` would match anything.
bool contem(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }

// The mask keeps the permission bits with setuid, setgid and sticky and drops the file type, so a
// regular file with rw for its owner compares equal to 0600. A path that cannot be read gives 0,
// so a missing file fails the comparison instead of passing it.
unsigned modo(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A plain server (tests/db/servidor_simples.sh): lower_case_table_names as asked, TLS or not, and
// the server options given.
class ServidorDaLoja {
 public:
  // The constructor returns only once the start script has reported success. Otherwise it throws
  // with the script's output, so no test goes on against a server that did not start.
  ServidorDaLoja(int lctn, bool tls, const std::string& opcoes = "") {
    // The process id keeps test processes running side by side apart, and the counter separates
    // servers within one process: process 1234 gets loja-1234-0, then loja-1234-1.
    static std::atomic<int> n{0};
    const char* base = std::getenv("CORVANEX_TEST_TMP");
    const std::string nome = "loja-" + std::to_string(::getpid()) + "-" + std::to_string(n++);
    // A variable that is set but empty counts as unset, so the folder then goes under the system's
    // temporary directory and not under a relative path.
    pasta_ = (base && *base ? fs::path(base) : fs::temp_directory_path()) / nome;
    // A Unix socket path has a small fixed limit, 108 bytes on Linux with the closing null. If the
    // base folder makes the path to s.sock longer than 100 characters, the server moves to the
    // system's temporary directory.
    if ((pasta_ / "s.sock").string().size() > 100) pasta_ = fs::temp_directory_path() / ("vondrel-" + nome);
    porta_ = portaLivre();
    // The script takes its arguments by position: folder, port, table-name mode, TLS word, server
    // options. The options stay in one pair of quotes, so several of them travel as one argument,
    // and an empty string still fills its place.
    const auto r = runCommand("'" + fonte("tests/db/servidor_simples.sh").string() + "' start '" + pasta_.string() +
                              "' " + std::to_string(porta_) + " " + std::to_string(lctn) + (tls ? " tls" : " sem-tls") +
                              " '" + opcoes + "' 2>&1");
    if (r.status != 0) throw std::runtime_error("servidor_simples.sh start: " + r.output);
  }
  // The server is stopped before its folder is removed, because it keeps its data and socket
  // there. The error_code form of remove_all keeps a file that will not go from throwing out of
  // the destructor.
  ~ServidorDaLoja() {
    runCommand("'" + fonte("tests/db/servidor_simples.sh").string() + "' stop '" + pasta_.string() + "'");
    std::error_code ec;
    fs::remove_all(pasta_, ec);
  }
  const fs::path& pasta() const { return pasta_; }
  int porta() const { return porta_; }
  // root on the socket, as the server's own administrator sees it.
  platform::db::ConnectionSettings banco(const std::string& nome) const {
    auto s = noServidor(pasta_ / "s.sock", nome);
    // Root enters through the socket without a password, just as sql() does, so whatever password
    // the settings came with is cleared.
    s.password.clear();
    return s;
  }
  // With -N and -B the client prints bare rows, tabs between columns and a newline after each,
  // hence expected values such as "0\n". The statement sits inside shell double quotes, so it must
  // hold no double quote, dollar sign or backtick. The exit status is not returned: an error comes
  // back as text in the same string.
  std::string sql(const std::string& consulta) const {
    const auto r = runCommand("mariadb --no-defaults -uroot --socket='" + (pasta_ / "s.sock").string() +
                              "' -N -B -e \"" + consulta + "\" 2>&1");
    return r.output;
  }
  // "dbserver.sh install --host 127.0.0.1 --port P --admin admin --admin-password-file ... <opcoes>"
  Saida install(const std::string& opcoes, const std::string& admin = "admin") const {
    // The command runs inside the server's folder, which is how the relative admin.senha is found.
    // CORVANEX_DB_NAME is taken out of the environment so that a developer's setting cannot change
    // the default database name. `opcoes` comes last, so a test can repeat an option already given
    // here, such as --port, and have its own value count. Input from /dev/null means the script
    // can never wait for an answer.
    const auto r = runCommand("cd '" + pasta_.string() + "' && env -u CORVANEX_DB_NAME '" +
                              fonte("scripts/dbserver.sh").string() + "' install --host 127.0.0.1 --port " +
                              std::to_string(porta_) + " --admin " + admin + " --admin-password-file admin.senha " +
                              opcoes + " </dev/null 2>&1");
    return {r.status, r.output};
  }
  std::string ca() const { return "--ca '" + (pasta_ / "ca.pem").string() + "'"; }

 private:
  fs::path pasta_;
  int porta_ = 0;
};

// One account per line in sorted order, or an empty string when neither of these shared accounts
// exists for any host.
std::string contas(const ServidorDaLoja& s) {
  return s.sql("SELECT CONCAT(user, '@', host) FROM mysql.user WHERE user IN ('vondrel_estacao', "
               "'corvanex_consulta') ORDER BY 1");
}

// Each call opens its own session, so databases on two different servers can be compared as plain
// lists of strings.
std::vector<std::string> formaDe(const platform::db::ConnectionSettings& s) {
  auto sessao = abrir(s);
  return forma(*sessao);
}

// A query through a station folder's file, with no account or as `conta` ("-u... -p... ").
Saida naEstacao(const fs::path& pasta, const std::string& sql, const std::string& conta = "") {
  // The client accepts --defaults-file only as its first option, so the account goes after it.
  // `conta` is joined straight to -N and must end with a space when it is not empty.
  return mariadb(pasta, "--defaults-file=conexao.cnf " + conta + "-N -B -e \"" + sql + "\"");
}
}  // namespace

// One server with TLS and lower_case_table_names=1 serves all the tests of this fixture, because
// starting one for each would be slow. What a test creates stays there for the next, so each test
// works on its own database names, and a new test needs names that no other uses.
class DbserverInstall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { loja_ = std::make_unique<ServidorDaLoja>(1, true); }
  // Releasing the server here stops it and clears its folder when the suite ends, not during the
  // destruction of static objects at process exit.
  static void TearDownTestSuite() { loja_.reset(); }
  static std::unique_ptr<ServidorDaLoja> loja_;
  const ServidorDaLoja& loja() const { return *loja_; }
};
std::unique_ptr<ServidorDaLoja> DbserverInstall::loja_;

// The steps build on each other: the station folder and the person's account from the first
// install are used again after each later install, to show that a repeated run disturbs neither.
TEST_F(DbserverInstall, CreatesADatabaseShapedAsAFreshPrivateOneAndAStationFolderThatWorks) {
  TempDir out;
  const fs::path estacao = out / "estacao";
  Saida r = loja().install(loja().ca() + " --database nova --out '" + estacao.string() + "'");
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_TRUE(contem(r.texto, "nova criado em 127.0.0.1:" + std::to_string(loja().porta()))) << r.texto;

  // The reference is the database of the test's private server, so a change to the schema needs no
  // expected list updated here. On a mismatch the message shows only the differences.
  const auto fresca = formaDe(ServidorProprio::instancia().banco("corvanexdb"));
  EXPECT_TRUE(formaDe(loja().banco("nova")) == fresca) << diferenca(formaDe(loja().banco("nova")), fresca);
  EXPECT_EQ(loja().sql("SELECT DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME FROM information_schema.SCHEMATA "
                       "WHERE SCHEMA_NAME = 'nova'"),
            "utf8mb4\tutf8mb4_general_ci\n");

  EXPECT_EQ(modo(estacao / "conexao.cnf"), 0600u);
  EXPECT_EQ(readFile(estacao / "ca.pem"), readFile(loja().pasta() / "ca.pem"));
  const std::string cnf = readFile(estacao / "conexao.cnf");
  EXPECT_TRUE(contem(cnf, "[client]\nhost=127.0.0.1\nport=" + std::to_string(loja().porta()) +
                              "\nssl-ca=ca.pem\nssl-verify-server-cert\n"))
      << cnf;
  EXPECT_TRUE(contem(cnf, "\n[vondrel]\ndatabase=nova\n")) << cnf;
  // The leading newline makes the search match only a key at the start of a line. The station file
  // must name the server and the database but carry no login.
  for (const char* chave : {"\nuser", "\npassword", "consulta-"}) EXPECT_FALSE(contem(cnf, chave)) << cnf;
  EXPECT_EQ(contas(loja()), "");
  // A person's own account, made as the users window makes it, through it over the checked TLS.
  testsupport::recriarUsuario(*abrir(loja().banco("nova")), "Caixa", "caixa", "Caixa-da-loja1", 3);
  // The login puts the database's name before the person's, nova.caixa, which ties it to one
  // database of the server. The password must follow -p without a space, or the client would read
  // it as a database name.
  const std::string caixa = "-unova.caixa -pCaixa-da-loja1 ";
  // SSL_VERSION is empty on an unencrypted connection, so finding "TLSv1." after the account name
  // proves both who logged in and that TLS was used. It matches 1.2 and 1.3 alike.
  r = naEstacao(estacao, "SELECT CONCAT(CURRENT_USER(), ' ', (SELECT VARIABLE_VALUE FROM "
                         "information_schema.SESSION_STATUS WHERE VARIABLE_NAME = 'SSL_VERSION')); "
                         "SELECT COUNT(*) > 0 FROM nova.produto",
                caixa);
  EXPECT_TRUE(contem(r.texto, "nova.caixa@% TLSv1.")) << r.texto;

  // Again: the same file, and the accounts keep working.
  r = loja().install(loja().ca() + " --database nova --out '" + estacao.string() + "'");
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_FALSE(contem(r.texto, "senhas provisórias")) << r.texto;
  EXPECT_EQ(readFile(estacao / "conexao.cnf"), cnf);
  EXPECT_EQ(naEstacao(estacao, "SELECT 1", caixa).texto, "1\n");

  // A second database of the program on the same server: the first one's people keep theirs.
  r = loja().install(loja().ca() + " --database segunda --out '" + (out / "segunda").string() + "'");
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_TRUE(contem(readFile(out / "segunda" / "conexao.cnf"), "\n[vondrel]\ndatabase=segunda\n"));
  EXPECT_EQ(naEstacao(estacao, "SELECT COUNT(*) > 0 FROM nova.produto", caixa).texto, "1\n");
  // Rights do not cross over: the person of nova is denied on segunda although both databases live
  // on the same server.
  EXPECT_TRUE(contem(naEstacao(estacao, "SELECT COUNT(*) FROM segunda.produto", caixa).texto, "denied"));

  // The shared accounts of an earlier version, with their rights: the next install drops them.
  loja().sql("CREATE USER 'vondrel_estacao'@'%' IDENTIFIED BY 'Antiga-1'; GRANT ALL PRIVILEGES ON nova.* TO "
             "'vondrel_estacao'@'%'; CREATE USER 'corvanex_consulta'@'10.5.5.%' IDENTIFIED BY 'Antiga-2'");
  // sql() does not fail on a rejected statement, so this confirms that the old accounts really
  // exist. Without it, the empty list expected after the install would prove nothing.
  ASSERT_EQ(contas(loja()), "corvanex_consulta@10.5.5.%\nvondrel_estacao@%\n");
  r = loja().install(loja().ca() + " --database nova --out '" + estacao.string() + "'");
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_EQ(contas(loja()), "");
  // Even a person with an account may not change the row that identifies the database. The count
  // that follows shows it still says 'criado'.
  r = naEstacao(estacao, "UPDATE nova.identidade_banco SET ORIGEM = 'estacao'", caixa);
  EXPECT_TRUE(contem(r.texto, "UPDATE command denied")) << r.texto;
  r = naEstacao(estacao, "SELECT COUNT(*) FROM nova.identidade_banco WHERE ORIGEM = 'criado'", caixa);
  EXPECT_EQ(r.texto, "1\n");

  // --new-password belonged to the shared accounts: refused, nothing changed.
  r = loja().install(loja().ca() + " --database nova --new-password --out '" + estacao.string() + "'");
  EXPECT_EQ(r.status, 1) << r.texto;
  EXPECT_TRUE(contem(r.texto, "--new-password não existe mais")) << r.texto;
  EXPECT_EQ(readFile(estacao / "conexao.cnf"), cnf);
}

TEST_F(DbserverInstall, BringsADatabaseOfTheFirstLandedSchemaUpKeepingItsRows) {
  auto arquivos = esquemaAntigo("423037d");
  // The old rows go in after the files that create their tables.
  arquivos.push_back(linhasAntigas());
  criar(loja().banco(""), "antiga", arquivos);
  Colunas colunas;
  std::map<std::string, std::vector<std::string>> antes;
  {
    auto sessao = abrir(loja().banco("antiga"));
    // The columns are noted before the install and used again afterwards, so columns that the
    // migrations add do not enter the comparison. The block also ends the session's scope before
    // the install changes the tables.
    colunas = colunasDe(*sessao);
    antes = linhas(*sessao, colunas);
  }
  TempDir out;
  const Saida r = loja().install(loja().ca() + " --database antiga --out '" + out.path().string() + "'");
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_TRUE(contem(r.texto, "antiga: migração 001_")) << r.texto;
  const auto fresca = formaDe(ServidorProprio::instancia().banco("corvanexdb"));
  // A migrated database must end up with the same shape as a new one, so a schema change made in
  // only one of the two places fails here.
  EXPECT_TRUE(formaDe(loja().banco("antiga")) == fresca) << diferenca(formaDe(loja().banco("antiga")), fresca);
  auto sessao = abrir(loja().banco("antiga"));
  EXPECT_EQ(sessao->scalar("SELECT MAX(VERSAO) FROM schema_versao").toInt(), DmDb::kVersaoDoEsquema);
  // The rows as they were, each password now its hash (through the install's own connection).
  const auto depois = senhasConferidas(linhas(*sessao, colunas), antes, colunas);
  // The expected rows are the old ones with the migrations' known changes applied. A table that
  // has disappeared makes at() throw, which fails the test too.
  for (const auto& [tabela, rows] : comoAsMigracoesDeixam(antes, colunas)) EXPECT_EQ(depois.at(tabela), rows) << tabela;
}

TEST_F(DbserverInstall, LeavesADatabaseThatIsNotTheProgramsAlone) {
  // A single foreign table is enough for the database to count as someone else's.
  loja().sql("CREATE DATABASE alheio; CREATE TABLE alheio.clientes (id INT)");
  TempDir out;
  const Saida r = loja().install(loja().ca() + " --database alheio --out '" + (out / "e").string() + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contem(r.texto, "o banco alheio em 127.0.0.1:" + std::to_string(loja().porta()) +
                                  " tem tabelas e não é do programa"))
      << r.texto;
  // GROUP_CONCAT puts all table names on one line, so any table added by the install would show
  // beside clientes.
  EXPECT_EQ(loja().sql("SELECT GROUP_CONCAT(TABLE_NAME) FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'alheio'"),
            "clientes\n");
  EXPECT_FALSE(fs::exists(out / "e"));
}

TEST_F(DbserverInstall, RefusesBadInputAndUnfitAdministratorsBeforeWritingAnything) {
  TempDir outra;
  // This certificate is valid in form but did not sign the server's, so the TLS check has to fail
  // with it.
  ASSERT_EQ(runCommand("cd '" + outra.path().string() +
                       "' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout k.pem "
                       "-out ca.pem -days 2 -subj /CN=Outra >/dev/null 2>&1")
                .status,
            0);
  // Only the file's mode is meant to be at fault here: readable by everyone, where the script asks
  // for 600.
  writeFile(outra / "aberta.senha", "Adm-Senha.1\n");
  ::chmod((outra / "aberta.senha").c_str(), 0644);
  const std::string hp = "127.0.0.1:" + std::to_string(loja().porta());
  // Administrators that may create users and grant on the database, but cannot read the server's
  // accounts, or do not hold a level's role another administrator made.
  loja().sql("CREATE USER semleitura@'%' IDENTIFIED BY 'Adm-Senha.1'; GRANT CREATE USER ON *.* TO semleitura@'%'; "
             "GRANT ALL PRIVILEGES ON recusado.* TO semleitura@'%' WITH GRANT OPTION; "
             "CREATE USER semadmin@'%' IDENTIFIED BY 'Adm-Senha.1'; GRANT CREATE USER ON *.* TO semadmin@'%'; "
             "GRANT ALL PRIVILEGES ON recusado.* TO semadmin@'%' WITH GRANT OPTION; "
             "GRANT SELECT ON mysql.global_priv TO semadmin@'%'; GRANT SELECT ON mysql.roles_mapping TO semadmin@'%'; "
             "CREATE ROLE 'recusado#nivel2'");
  // Each case changes one thing from a call that would otherwise go through and gives the message
  // expected for it. The administrators made above share the password in admin.senha, because
  // install() passes that file whatever the administrator's name.
  const struct {
    std::string opcoes;
    std::string admin;
    std::string texto;
  } casos[] = {
      {loja().ca() + " --admin-password-file '" + (outra / "aberta.senha").string() + "'", "admin",
       "guarda a senha do administrador e pode ser lido por outros usuários; use chmod 600."},
      {"--ca '" + (outra / "ca.pem").string() + "'", "admin",
       "dbserver.sh: a conexão segura (TLS) com o servidor em " + hp + " falhou"},
      {loja().ca(), "semgrant", "não tem o direito GRANT OPTION"},
      {loja().ca(), "semleitura",
       "dbserver.sh: o administrador semleitura em " + hp +
           " não pode ler mysql.global_priv e mysql.roles_mapping, onde ficam as contas dos usuários e os seus papéis; "
           "dê-lhe SELECT nessas tabelas. Nada foi criado."},
      {loja().ca(), "semadmin",
       "dbserver.sh: o administrador semadmin em " + hp +
           " não tem com WITH ADMIN OPTION os papéis recusado#nivel2, que outro administrador criou, e não pode dá-los "
           "aos usuários; rode o install com esse administrador ou dê-lhe os papéis (GRANT 'papel' TO semadmin WITH "
           "ADMIN OPTION). Nada foi criado."},
      {loja().ca() + " --port 99999", "admin", "dbserver.sh: --port não é um número de porta: 99999"},
      {loja().ca() + " --clients localhost", "admin", "--clients não pode ser localhost"},
  };
  for (const auto& c : casos) {
    TempDir out;
    // The case's options follow --clients 10.77.0.%, so the case with --clients localhost
    // overrides it. No other test uses that address pattern, which lets the check after the loop
    // tell what these runs would have left.
    const Saida r = loja().install("--clients 10.77.0.% " + c.opcoes + " --database recusado --out '" +
                                       (out / "e").string() + "'",
                                   c.admin);
    EXPECT_EQ(r.status, 1) << c.opcoes << ": " << r.texto;
    EXPECT_TRUE(contem(r.texto, c.texto)) << c.opcoes << ": " << r.texto;
    EXPECT_FALSE(fs::exists(out / "e")) << c.opcoes;
  }
  // No terminal and no password file; a server elsewhere without --ca: refused before connecting.
  const std::string script = "'" + fonte("scripts/dbserver.sh").string() + "' install ";
  // These two calls bypass install(), which always supplies a password file and the loopback
  // address.
  auto r = runCommand(script + "--host 127.0.0.1 --port " + std::to_string(loja().porta()) +
                      " --admin admin --database recusado </dev/null 2>&1");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contem(r.output, "sem terminal para perguntar a senha de admin")) << r.output;
  // Names under .invalid never resolve, so getting the message about --ca, and not a connection
  // error, shows that the refusal comes first.
  r = runCommand(script + "--host servidor.loja.invalid --admin admin --admin-password-file '" +
                 (loja().pasta() / "admin.senha").string() + "' </dev/null 2>&1");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contem(r.output, "sem --ca só um servidor deste computador")) << r.output;

  // Checked once after all the cases, since they share one database name and any of them could
  // have created it.
  EXPECT_EQ(loja().sql("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = 'recusado'"), "0\n");
  EXPECT_FALSE(contem(contas(loja()), "10.77.0.%")) << contas(loja());
  // Nothing of the roles either: the one there stays as it was, no other was made.
  EXPECT_EQ(loja().sql("SELECT GROUP_CONCAT(User) FROM mysql.global_priv WHERE User LIKE 'recusado#%'"),
            "recusado#nivel2\n");
  // The server outlives this test, so its administrators and its role are removed for the tests
  // that follow.
  loja().sql("DROP USER semleitura@'%', semadmin@'%'; DROP ROLE 'recusado#nivel2'");
}

// These settings belong to the server's start, so every case runs a server of its own and the
// shared fixture is not used.
TEST(DbserverInstallRecusa, AServerThatTellsTableNamesByCaseOffersNoTlsOrLogsUnfitIsRefusedWithNothingCreated) {
  const struct {
    int lctn;
    bool tls;
    std::string opcoes;
    std::string texto;
  } casos[] = {
      {0, true, "",
       " diferencia maiúsculas nos nomes de tabelas (lower_case_table_names=0); o programa precisa de "
       "lower_case_table_names=1 na seção [mysqld] da configuração do servidor. Ajuste e reinicie o servidor.\n"},
      {1, false, "", " não oferece conexão segura (TLS); configure ssl_cert e ssl_key no servidor.\n"},
      // Statement logging fails every save (the numbering sequence is logged by rows only).
      {1, true, "--server-id=7 --log-bin=loja-bin --binlog-format=STATEMENT --log-bin-trust-function-creators=1",
       " grava o log binário em STATEMENT; o programa precisa de ROW ou MIXED (binlog_format). Ajuste binlog_format "
       "na seção [mysqld] da configuração do servidor e reinicie-o; nada foi mudado.\n"},
      // The program's functions are not created under the binary log without the trust setting.
      {1, true, "--server-id=7 --log-bin=loja-bin --binlog-format=ROW",
       " tem o log binário ligado e não cria as funções do programa sem log_bin_trust_function_creators=1; ponha "
       "essa linha na seção [mysqld] da configuração do servidor e reinicie-o; nada foi mudado.\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.opcoes);
    ServidorDaLoja loja(c.lctn, c.tls, c.opcoes);
    TempDir out;
    // No --database is given, so the script falls back to corvanexdb, the name checked below. The
    // server without TLS is called without --ca.
    const Saida r = loja.install((c.tls ? loja.ca() : std::string()) + " --out '" + (out / "e").string() + "'");
    EXPECT_EQ(r.status, 1);
    // The whole output is compared, not a part of it: the refusal must be the only thing printed.
    // Each expected text therefore begins with the space after the port and ends with its newline.
    EXPECT_EQ(r.texto, "dbserver.sh: o servidor em 127.0.0.1:" + std::to_string(loja.porta()) + c.texto);
    EXPECT_EQ(loja.sql("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = 'corvanexdb'"), "0\n");
    EXPECT_EQ(contas(loja), "");
    EXPECT_FALSE(fs::exists(out / "e"));
  }
}

// The refusal comes from the server in the middle of the work, not from the checks made
// beforehand: GRANT OPTION only lets an account pass on rights it holds itself. What was begun for
// accounts must then be undone.
TEST_F(DbserverInstall, AnAdministratorWhoCannotGiveTheLevelsRightsLeavesNoAccountAndNoStationFolder) {
  // May create users, read the server's accounts, make its database and grant there, but lacks
  // EXECUTE, which it should give.
  loja().sql("CREATE USER parcial@'%' IDENTIFIED BY 'Adm-Senha.1'; GRANT CREATE USER ON *.* TO parcial@'%'; "
             "GRANT SELECT ON mysql.global_priv TO parcial@'%'; GRANT SELECT ON mysql.roles_mapping TO parcial@'%'; "
             "GRANT SELECT, INSERT, UPDATE, DELETE, CREATE, DROP, REFERENCES, INDEX, ALTER, CREATE TEMPORARY TABLES, "
             "LOCK TABLES, CREATE VIEW, SHOW VIEW, CREATE ROUTINE, ALTER ROUTINE, TRIGGER ON parcialdb.* TO "
             "parcial@'%' WITH GRANT OPTION");
  TempDir out;
  const Saida r = loja().install(loja().ca() + " --database parcialdb --clients 10.88.0.% --out '" +
                                     (out / "e").string() + "'",
                                 "parcial");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contem(r.texto, "denied")) << "the server's text follows: " << r.texto;
  // Counting by host finds an account under any user name, since only this test uses 10.88.0.%.
  EXPECT_EQ(loja().sql("SELECT COUNT(*) FROM mysql.user WHERE host = '10.88.0.%'"), "0\n");
  EXPECT_FALSE(fs::exists(out / "e"));
}
