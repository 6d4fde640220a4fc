// scripts/dbserver.sh start --listen: the private server serving the shop's network. TLS for every
// TCP client, root on the socket only, the station account with the program's privileges on its
// database alone, and the station folder (conexao.cnf, ca.pem) that a later start keeps. Everything
// runs on the loopback; the clients are the MariaDB command-line tools, as a shop tests its file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "tests/db/servidor_em_rede.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

using namespace dbtest;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {
unsigned modo(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool contem(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }

// The value of `chave` in an option file ("chave=valor" lines).
std::string valorDe(const fs::path& arquivo, const std::string& chave) {
  std::istringstream in(readFile(arquivo));
  std::string linha;
  while (std::getline(in, linha))
    if (linha.rfind(chave + "=", 0) == 0) return linha.substr(chave.size() + 1);
  return {};
}

void openssl(const fs::path& onde, const std::string& argumentos) {
  const auto r = runCommand("cd '" + onde.string() + "' && openssl " + argumentos + " >/dev/null 2>&1");
  ASSERT_EQ(r.status, 0) << "openssl " << argumentos;
}

// A CA (ca.pem, ca.key) in `onde`; with `servidor`, also a server certificate from it for
// 127.0.0.1 (servidor.pem, servidor.key).
void autoridade(const fs::path& onde, bool servidor) {
  openssl(onde, "req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem -days 30 "
                "-subj /CN=Loja-CA -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign");
  if (!servidor) return;
  writeFile(onde / "ext", "subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n");
  openssl(onde, "req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout servidor.key -out servidor.csr "
                "-subj /CN=127.0.0.1");
  openssl(onde, "x509 -req -in servidor.csr -CA ca.pem -CAkey ca.key -set_serial 7 -days 30 -extfile ext "
                "-out servidor.pem");
}

// One query as root on the socket, the server's own view (as an outsider reads information_schema).
std::string comoRoot(const ServidorEmRede& s, const std::string& sql) {
  const Saida r = mariadb(s.pasta(), "--defaults-file=client.cnf -N -B -e \"" + sql + "\"");
  EXPECT_EQ(r.status, 0) << sql << "\n" << r.texto;
  return r.texto;
}

// A query through a station folder's conexao.cnf (run in that folder, as the file says).
Saida naEstacao(const fs::path& pasta, const std::string& sql) {
  return mariadb(pasta, "--defaults-file=conexao.cnf -N -B -e \"" + sql + "\"");
}

const char* const kQuemEComo =
    "SELECT CONCAT(CURRENT_USER(), ' ', (SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS "
    "WHERE VARIABLE_NAME = 'SSL_VERSION'))";
}  // namespace

class DbserverRede : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { servidor_ = std::make_unique<ServidorEmRede>(); }
  static void TearDownTestSuite() { servidor_.reset(); }
  static std::unique_ptr<ServidorEmRede> servidor_;
  const ServidorEmRede& s() const { return *servidor_; }
  std::string porta() const { return std::to_string(servidor_->porta()); }
};
std::unique_ptr<ServidorEmRede> DbserverRede::servidor_;

TEST_F(DbserverRede, TheStationFileConnectsOverVerifiedTlsAndNothingGetsInWithoutIt) {
  const fs::path cnf = s().estacao() / "conexao.cnf";
  EXPECT_EQ(modo(cnf), 0600u);
  EXPECT_EQ(modo(s().pasta() / "tls" / "server-key.pem"), 0600u);
  EXPECT_EQ(modo(s().pasta() / "tls" / "ca-key.pem"), 0600u);
  EXPECT_EQ(readFile(s().estacao() / "ca.pem"), readFile(s().pasta() / "tls" / "ca.pem"));
  const std::string conteudo = readFile(cnf);
  for (const std::string& linha :
       {"[client]\nhost=127.0.0.1\nport=" + porta() + "\nuser=vondrel_estacao\npassword=",
        std::string("\nssl-ca=ca.pem\nssl-verify-server-cert\ndefault-character-set=utf8mb4\n"),
        std::string("\n[vondrel]\ndatabase=corvanexdb\nconsulta-user=corvanex_consulta\nconsulta-password=")})
    EXPECT_TRUE(contem(conteudo, linha)) << linha << "\nin:\n" << conteudo;
  const std::string senha = valorDe(cnf, "password");
  const std::string senhaConsulta = valorDe(cnf, "consulta-password");
  EXPECT_GE(senha.size(), 20u);
  EXPECT_GE(senhaConsulta.size(), 20u);
  EXPECT_NE(senha, senhaConsulta);

  Saida r = naEstacao(s().estacao(), kQuemEComo);
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_TRUE(contem(r.texto, "vondrel_estacao@% TLSv1.")) << r.texto;
  r = mariadb(s().estacao(), "--defaults-file=conexao.cnf -ucorvanex_consulta -p" + senhaConsulta + " -N -B -e \"" +
                                 kQuemEComo + "\"");
  EXPECT_TRUE(contem(r.texto, "corvanex_consulta@% TLSv1.")) << r.texto;

  // Without TLS: refused, whichever account.
  const std::string tcp = "--no-defaults -h127.0.0.1 -P" + porta();
  for (const std::string& conta : {"-uvondrel_estacao -p" + senha, "-ucorvanex_consulta -p" + senhaConsulta}) {
    r = mariadb(s().estacao(), tcp + " --skip-ssl " + conta + " -e 'SELECT 1'");
    EXPECT_NE(r.status, 0) << conta << ": " << r.texto;
    EXPECT_TRUE(contem(r.texto, "ERROR")) << r.texto;
  }
  // root over TCP, even with TLS and the fixed password: refused; on the socket: root@localhost.
  r = mariadb(s().estacao(), tcp + " --ssl-ca=ca.pem --ssl-verify-server-cert -uroot -p302219 -e 'SELECT 1'");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(contem(r.texto, "Access denied for user 'root'@'127.0.0.1'")) << r.texto;
  EXPECT_EQ(comoRoot(s(), "SELECT CURRENT_USER()"), "root@localhost\n");

  // A station trusting another CA does not take this server for the shop's.
  TempDir outra;
  autoridade(outra.path(), false);
  fs::copy_file(cnf, outra / "conexao.cnf");
  r = naEstacao(outra.path(), "SELECT 1");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(contem(r.texto, "ERROR 2026")) << r.texto;
}

TEST_F(DbserverRede, TheStationAccountsHoldTheProgramsPrivilegesOnItsDatabaseAndNothingElse) {
  const auto privilegios = [&](const std::string& conta) {
    const std::string onde = " WHERE GRANTEE = \\\"" + conta + "\\\"";
    return comoRoot(s(), "SELECT PRIVILEGE_TYPE, IS_GRANTABLE FROM information_schema.USER_PRIVILEGES" + onde +
                             "; SELECT TABLE_SCHEMA, PRIVILEGE_TYPE, IS_GRANTABLE FROM "
                             "information_schema.SCHEMA_PRIVILEGES" +
                             onde + " ORDER BY 1, 2; SELECT TABLE_SCHEMA, TABLE_NAME, PRIVILEGE_TYPE, IS_GRANTABLE "
                                    "FROM information_schema.TABLE_PRIVILEGES" +
                             onde + " ORDER BY 1, 2, 3");
  };
  std::vector<std::string> doBanco = {"ALTER",  "ALTER ROUTINE", "CREATE", "CREATE ROUTINE", "CREATE TEMPORARY TABLES",
                                      "DELETE", "DROP",          "EXECUTE", "INDEX",         "INSERT",
                                      "LOCK TABLES", "REFERENCES", "SELECT", "SHOW VIEW",    "TRIGGER",
                                      "UPDATE"};
  std::sort(doBanco.begin(), doBanco.end());
  std::string esperado = "USAGE\tNO\n";
  for (const auto& p : doBanco) esperado += "corvanexdb\t" + p + "\tNO\n";
  // This server version shows a routine's body to the dump only with this one grant.
  esperado += "mysql\tproc\tSELECT\tNO\n";
  EXPECT_EQ(privilegios("'vondrel_estacao'@'%'"), esperado);
  EXPECT_EQ(privilegios("'corvanex_consulta'@'%'"), "USAGE\tNO\ncorvanexdb\tSELECT\tNO\n");
  EXPECT_EQ(comoRoot(s(), "SELECT CONCAT(user, '@', host, ' ', ssl_type) FROM mysql.user WHERE user IN "
                          "('vondrel_estacao', 'corvanex_consulta', 'root', '') ORDER BY 1"),
            "corvanex_consulta@% ANY\ncorvanex_consulta@localhost \nroot@localhost \nvondrel_estacao@% ANY\n");

  // The program's work and the backup's dump at a station, over the same file.
  Saida r = naEstacao(s().estacao(), "CREATE TEMPORARY TABLE corvanexdb.t (a INT); INSERT INTO corvanexdb.t VALUES (1); "
                                     "SELECT COUNT(*) FROM corvanexdb.schema_versao WHERE VERSAO > 0");
  EXPECT_EQ(r.status, 0) << r.texto;
  r = naEstacao(s().estacao(), "SELECT COUNT(*) FROM mysql.user");
  EXPECT_TRUE(contem(r.texto, "command denied")) << r.texto;
  TempDir copia;
  const auto dump = [&](const std::string& onde, const std::string& arquivo, const std::string& nome) {
    const auto d = runCommand("cd '" + onde + "' && mariadb-dump --defaults-file=" + arquivo +
                              " --single-transaction -c -e --routines --triggers --databases corvanexdb > '" +
                              (copia / nome).string() + "' && grep -c 'CREATE DEFINER' '" + (copia / nome).string() +
                              "'");
    EXPECT_EQ(d.status, 0) << arquivo;
    return d.output;
  };
  const std::string daEstacao = dump(s().estacao().string(), "conexao.cnf", "estacao.sql");
  EXPECT_EQ(daEstacao, dump(s().pasta().string(), "client.cnf", "root.sql"));
  EXPECT_NE(daEstacao, "0\n");
}

TEST_F(DbserverRede, ALaterStartWithoutOptionsServesTheSameWayAndKeepsTheStationFiles) {
  const std::string cnf = readFile(s().estacao() / "conexao.cnf");
  const std::string ca = readFile(s().estacao() / "ca.pem");
  // Once on the running server, once after a stop (a restart of the machine).
  for (const bool parar : {false, true}) {
    if (parar) {
      ASSERT_EQ(s().stop().status, 0);
    }
    const Saida r = s().start();
    ASSERT_EQ(r.status, 0) << r.texto;
    EXPECT_FALSE(contem(r.texto, "estação")) << r.texto;
    EXPECT_EQ(readFile(s().estacao() / "conexao.cnf"), cnf);
    EXPECT_EQ(readFile(s().estacao() / "ca.pem"), ca);
    const Saida q = naEstacao(s().estacao(), kQuemEComo);
    EXPECT_TRUE(contem(q.texto, "vondrel_estacao@% TLSv1.")) << q.texto;
    EXPECT_NE(mariadb(s().estacao(), "--no-defaults --skip-ssl -h127.0.0.1 -P" + porta() +
                                         " -uvondrel_estacao -p" + valorDe(s().estacao() / "conexao.cnf", "password") +
                                         " -e 'SELECT 1'")
                  .status,
              0);
  }
}

TEST_F(DbserverRede, AServerCertificateNearItsEndIsMadeAgainFromTheSameCa) {
  const fs::path tls = s().pasta() / "tls";
  writeFile(tls / "curto.ext", "subjectAltName=IP:127.0.0.1\n");
  openssl(tls, "req -new -key server-key.pem -subj /CN=127.0.0.1 -out curto.csr");
  openssl(tls, "x509 -req -in curto.csr -CA ca.pem -CAkey ca-key.pem -set_serial 9 -days 2 -extfile curto.ext "
               "-out server-cert.pem");
  const std::string cnf = readFile(s().estacao() / "conexao.cnf");
  const std::string ca = readFile(s().estacao() / "ca.pem");
  const Saida r = s().start();
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_EQ(runCommand("openssl x509 -in '" + (tls / "server-cert.pem").string() +
                       "' -noout -checkend 31536000 >/dev/null")
                .status,
            0);
  EXPECT_EQ(readFile(s().estacao() / "conexao.cnf"), cnf);
  EXPECT_EQ(readFile(s().estacao() / "ca.pem"), ca);
  EXPECT_TRUE(contem(naEstacao(s().estacao(), kQuemEComo).texto, "vondrel_estacao@% TLSv1."));
}

TEST_F(DbserverRede, ServesWithTheShopsOwnCertificateAndKeepsIt) {
  TempDir loja;
  autoridade(loja.path(), true);
  const std::string opcoes = "--listen 127.0.0.1 --port " + porta() + " --cert '" + (loja / "servidor.pem").string() +
                             "' --key '" + (loja / "servidor.key").string() + "' --ca '" +
                             (loja / "ca.pem").string() + "'";
  Saida r = s().start(opcoes);
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_TRUE(contem(r.texto, "copie conexao.cnf e ca.pem de novo para cada estação")) << r.texto;
  EXPECT_EQ(readFile(s().estacao() / "ca.pem"), readFile(loja / "ca.pem"));
  // Only a server holding the shop's certificate passes the check against the shop's CA.
  EXPECT_TRUE(contem(naEstacao(s().estacao(), kQuemEComo).texto, "vondrel_estacao@% TLSv1."));
  r = s().start();
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_EQ(readFile(s().pasta() / "tls" / "server-cert.pem"), readFile(loja / "servidor.pem"));
  EXPECT_TRUE(contem(naEstacao(s().estacao(), kQuemEComo).texto, "vondrel_estacao@% TLSv1."));
}

TEST_F(DbserverRede, ClientsPatternIsTheHostOfTheStationAccounts) {
  Saida r = s().start("--listen 127.0.0.1 --port " + porta() + " --clients 10.99.0.%");
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_EQ(comoRoot(s(), "SELECT CONCAT(user, '@', host) FROM mysql.user WHERE user IN ('vondrel_estacao', "
                          "'corvanex_consulta') ORDER BY 1"),
            "corvanex_consulta@10.99.0.%\ncorvanex_consulta@localhost\nvondrel_estacao@10.99.0.%\n");
  r = naEstacao(s().estacao(), "SELECT 1");
  EXPECT_TRUE(contem(r.texto, "Access denied for user 'vondrel_estacao'@'127.0.0.1'")) << r.texto;
  r = s().start("--listen 127.0.0.1 --port " + porta() + " --clients 127.0.0.%");
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_TRUE(contem(naEstacao(s().estacao(), kQuemEComo).texto, "vondrel_estacao@127.0.0.% TLSv1."));
}

TEST_F(DbserverRede, NewPasswordReplacesThePasswordsAndSaysEveryStationFileMustBeReplaced) {
  TempDir antiga;
  fs::copy_file(s().estacao() / "conexao.cnf", antiga / "conexao.cnf");
  fs::copy_file(s().estacao() / "ca.pem", antiga / "ca.pem");
  const Saida r = s().start("--new-password");
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_TRUE(contem(r.texto, "substitua o conexao.cnf de cada estação")) << r.texto;
  EXPECT_NE(valorDe(s().estacao() / "conexao.cnf", "password"), valorDe(antiga / "conexao.cnf", "password"));
  EXPECT_NE(valorDe(s().estacao() / "conexao.cnf", "consulta-password"),
            valorDe(antiga / "conexao.cnf", "consulta-password"));
  EXPECT_TRUE(contem(naEstacao(antiga.path(), "SELECT 1").texto, "Access denied")) << "the old file still works";
  EXPECT_TRUE(contem(naEstacao(s().estacao(), kQuemEComo).texto, "vondrel_estacao@"));
}

// Last of the suite: it takes the network away.
TEST_F(DbserverRede, ZLocalGoesBackToTheSocketAlone) {
  const Saida r = s().start("--local");
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_FALSE(fs::exists(s().pasta() / "rede.conf"));
  EXPECT_TRUE(contem(naEstacao(s().estacao(), "SELECT 1").texto, "ERROR 2002")) << "still listening";
  EXPECT_EQ(comoRoot(s(), "SELECT CONCAT(user, '@', host) FROM mysql.user WHERE user = 'root' ORDER BY 1"),
            "root@127.0.0.1\nroot@::1\nroot@localhost\n");
}

TEST(DbserverRedeRecusa, BadNetworkOptionsStopTheStartBeforeAnythingIsMadeOrStarted) {
  TempDir certs;
  autoridade(certs.path(), true);
  TempDir outra;
  autoridade(outra.path(), true);
  const std::string cert = "'" + (certs / "servidor.pem").string() + "'";
  const std::string chave = "'" + (certs / "servidor.key").string() + "'";
  const struct {
    std::string opcoes;
    Ambiente ambiente;
    std::string texto;
  } casos[] = {
      {"--listen 127.0.0.1 --port abc", {}, "dbserver.sh: --port não é um número de porta: abc"},
      {"--listen 127.0.0.1 --port 65536", {}, "dbserver.sh: --port não é um número de porta: 65536"},
      {"--listen 127.0.0.1 --port 0", {}, "dbserver.sh: --port não é um número de porta: 0"},
      {"--listen 127.0.0.1", {{"CORVANEX_DB_PORT", "3399"}}, "dbserver.sh: --listen não se combina com CORVANEX_DB_PORT"},
      {"--listen 127.0.0.1 --cert " + cert, {}, "dbserver.sh: --cert e --key vêm juntos"},
      {"--listen 127.0.0.1 --cert " + cert + " --key '" + (outra / "servidor.key").string() + "'",
       {},
       "não é a do certificado"},
      {"--listen 127.0.0.1 --cert " + cert + " --key " + chave + " --ca '" + (outra / "ca.pem").string() + "'",
       {},
       "não foi emitido pela autoridade"},
      // TEST-NET-2: never an address of this machine.
      {"--listen 198.51.100.7", {}, "dbserver.sh: --listen: este computador não tem o endereço 198.51.100.7"},
      {"--port 3310", {}, "precisam de --listen"},
      {"--listen 127.0.0.1 --clients localhost", {}, "--clients não pode ser localhost"},
      {"--listen 127.0.0.1 --clients \"10.0.0.%'; DROP USER root\"", {}, "--clients não é um padrão de endereços"},
      {"--new-password", {}, "--new-password vale para um servidor que serve a rede"},
  };
  TempDir raiz;
  const fs::path pasta = raiz / "mysql";
  for (const auto& c : casos) {
    const Saida r = dbserver("start " + c.opcoes, pasta, c.ambiente);
    EXPECT_EQ(r.status, 1) << c.opcoes << ": " << r.texto;
    EXPECT_TRUE(contem(r.texto, c.texto)) << c.opcoes << ": " << r.texto;
    EXPECT_FALSE(fs::exists(pasta)) << c.opcoes << ": something was made";
  }
}
