// scripts/dbserver.sh start --listen: the private server serving the shop's network. TLS for every
// TCP client, root on the socket only, the station account with the program's privileges on its
// database alone, and the station folder (conexao.cnf, ca.pem) that a later start keeps. Everything
// runs on the loopback; the clients are the MariaDB command-line tools, as a shop tests its file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "app/database_dump.h"
#include "platform/db/client_option_file.h"
#include "platform/db/connection_settings.h"
#include "platform/db/db_session.h"
#include "tests/db/banco_de_teste.h"
#include "tests/db/servidor_em_rede.h"
#include "tests/support/run_command.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

using namespace dbtest;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::ScopedEnv;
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

// The privileges of an account, as the server lists them: global, per database, per table.
std::string privilegios(const ServidorEmRede& s, const std::string& conta) {
  const std::string onde = " WHERE GRANTEE = \\\"" + conta + "\\\"";
  return comoRoot(s, "SELECT PRIVILEGE_TYPE, IS_GRANTABLE FROM information_schema.USER_PRIVILEGES" + onde +
                         "; SELECT TABLE_SCHEMA, PRIVILEGE_TYPE, IS_GRANTABLE FROM "
                         "information_schema.SCHEMA_PRIVILEGES" +
                         onde + " ORDER BY 1, 2; SELECT TABLE_SCHEMA, TABLE_NAME, PRIVILEGE_TYPE, IS_GRANTABLE "
                                "FROM information_schema.TABLE_PRIVILEGES" +
                         onde + " ORDER BY 1, 2, 3");
}

// What the station account holds: on the program's database the reading, the routines and the
// tables' dump, and on each table the rows' changes, but for the two tables only the server
// script writes (the database's identity and the record of its restores).
std::string privilegiosDaEstacao(const ServidorEmRede& s) {
  std::string esperado = "USAGE\tNO\n";
  for (const char* p : {"CREATE TEMPORARY TABLES", "EXECUTE", "LOCK TABLES", "SELECT", "SHOW VIEW"})
    esperado += std::string("corvanexdb\t") + p + "\tNO\n";
  const std::string tabelas = comoRoot(s, "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                                          "'corvanexdb' ORDER BY 1");
  EXPECT_TRUE(contem(tabelas, "\nidentidade_banco\n")) << tabelas;
  std::istringstream in(tabelas);
  std::string tabela;
  while (std::getline(in, tabela)) {
    if (tabela == "identidade_banco" || tabela == "restauracao_registro") continue;
    for (const char* p : {"DELETE", "INSERT", "UPDATE"}) esperado += "corvanexdb\t" + tabela + "\t" + p + "\tNO\n";
  }
  return esperado;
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
  EXPECT_EQ(privilegios(s(), "'vondrel_estacao'@'%'"), privilegiosDaEstacao(s()));
  EXPECT_EQ(privilegios(s(), "'corvanex_consulta'@'%'"), "USAGE\tNO\ncorvanexdb\tSELECT\tNO\n");
  EXPECT_EQ(comoRoot(s(), "SELECT CONCAT(user, '@', host, ' ', ssl_type) FROM mysql.user WHERE user IN "
                          "('vondrel_estacao', 'corvanex_consulta', 'root', '') ORDER BY 1"),
            "corvanex_consulta@% ANY\ncorvanex_consulta@localhost \nroot@localhost \nvondrel_estacao@% ANY\n");

  // The program's work and the backup's dump at a station, over the same file.
  Saida r = naEstacao(s().estacao(), "CREATE TEMPORARY TABLE corvanexdb.t (a INT); INSERT INTO corvanexdb.t VALUES (1); "
                                     "SELECT COUNT(*) FROM corvanexdb.schema_versao WHERE VERSAO > 0");
  EXPECT_EQ(r.status, 0) << r.texto;
  // The rows' changes reach every table of the program's, the sequence of NOVACHAVE included; the
  // database's identity is read.
  r = naEstacao(s().estacao(), "INSERT INTO corvanexdb.arquivolog (ACAO) VALUES ('estacao'); "
                               "UPDATE corvanexdb.arquivolog SET CAMPOSTRING = 'x' WHERE ACAO = 'estacao'; "
                               "DELETE FROM corvanexdb.arquivolog WHERE ACAO = 'estacao'; "
                               "SELECT corvanexdb.NOVACHAVE() > 0; SELECT NEXTVAL(corvanexdb.novachave_seq) > 0; "
                               "SELECT COUNT(*), LENGTH(MAX(IDENTIDADE)) FROM corvanexdb.identidade_banco; "
                               "SELECT COUNT(*) >= 0 FROM corvanexdb.restauracao_registro");
  EXPECT_EQ(r.texto, "1\n1\n1\t36\n1\n");
  r = naEstacao(s().estacao(), "SELECT COUNT(*) FROM mysql.user");
  EXPECT_TRUE(contem(r.texto, "command denied")) << r.texto;
}

// An account an earlier version made held the schema rights and SELECT on mysql.proc; the next
// start takes them away. Then a till's file can change rows, but not drop or reshape the database
// nor read the server's own tables, and the query account only reads.
TEST_F(DbserverRede, AStationCanNeitherDropNorReshapeTheDatabaseNorReadTheServersTablesAfterAStart) {
  comoRoot(s(), "GRANT SELECT, INSERT, UPDATE, DELETE, EXECUTE, CREATE TEMPORARY TABLES, LOCK TABLES, SHOW VIEW, "
                "TRIGGER, CREATE, ALTER, DROP, INDEX, REFERENCES, CREATE ROUTINE, ALTER ROUTINE ON corvanexdb.* TO "
                "'vondrel_estacao'@'%'; GRANT SELECT ON mysql.proc TO 'vondrel_estacao'@'%'");
  ASSERT_NE(privilegios(s(), "'vondrel_estacao'@'%'"), privilegiosDaEstacao(s()));
  const Saida inicio = s().start();
  ASSERT_EQ(inicio.status, 0) << inicio.texto;
  EXPECT_EQ(privilegios(s(), "'vondrel_estacao'@'%'"), privilegiosDaEstacao(s()));

  auto root = abrir(noServidor(s().socket(), "corvanexdb"));
  const auto formaAntes = forma(*root);
  const std::string notas = comoRoot(s(), "SELECT COUNT(*) FROM corvanexdb.nota");
  // The query account: its password is in the station file's [vondrel] group.
  const std::string consulta = "--defaults-file=conexao.cnf -ucorvanex_consulta -p" +
                               valorDe(s().estacao() / "conexao.cnf", "consulta-password") + " -N -B -e ";
  const char* const recusados[] = {
      "DROP DATABASE corvanexdb",
      "DROP TABLE corvanexdb.nota",
      "ALTER TABLE corvanexdb.nota ADD COLUMN estacao INT",
      "CREATE TABLE corvanexdb.da_estacao (a INT)",
      "CREATE INDEX idx_estacao ON corvanexdb.nota (VALOR)",
      "CREATE TRIGGER corvanexdb.nota_estacao BEFORE INSERT ON corvanexdb.nota FOR EACH ROW SET NEW.VALOR = 0",
      "DROP TRIGGER corvanexdb.financeiro_bi",
      "CREATE PROCEDURE corvanexdb.da_estacao() SELECT 1",
      "DROP PROCEDURE corvanexdb.ATUALIZA_VALORES",
      "SELECT COUNT(*) FROM mysql.proc",
      "SELECT COUNT(*) FROM mysql.user",
      // The database's identity and the record of its restores: the server script's alone.
      "UPDATE corvanexdb.identidade_banco SET IDENTIDADE = UUID()",
      "DELETE FROM corvanexdb.identidade_banco",
      "INSERT INTO corvanexdb.restauracao_registro (DATA, ARQUIVO, MODELO, SERIE, ULTIMO_NUMERO) "
      "VALUES (NOW(), 'x', 65, 1, 999)",
      "DELETE FROM corvanexdb.restauracao_registro",
  };
  for (const char* sql : recusados) {
    SCOPED_TRACE(sql);
    for (const std::string& conta : {std::string("--defaults-file=conexao.cnf -N -B -e "), consulta}) {
      const Saida r = mariadb(s().estacao(), conta + "\"" + sql + "\"");
      EXPECT_NE(r.status, 0) << r.texto;
      EXPECT_TRUE(contem(r.texto, "denied")) << r.texto;
    }
  }
  // The query account reads and changes nothing.
  Saida r = mariadb(s().estacao(), consulta + "\"SELECT COUNT(*) FROM corvanexdb.nota\"");
  EXPECT_EQ(r.texto, notas);
  r = mariadb(s().estacao(), consulta + "\"UPDATE corvanexdb.nota SET VALOR = 0\"");
  EXPECT_TRUE(contem(r.texto, "denied")) << r.texto;
  EXPECT_EQ(comoRoot(s(), "SELECT COUNT(*) FROM corvanexdb.nota"), notas);
  const auto formaDepois = forma(*root);
  EXPECT_TRUE(formaDepois == formaAntes) << diferenca(formaAntes, formaDepois);
}

// The program's backup at a station dumps with the station account, which sees no routine's body
// and no trigger: the dump holds the tables, and dbserver.sh restore makes the routines and
// triggers from db/. The copy has the same tables, rows, routines with their bodies and triggers.
TEST_F(DbserverRede, AStationsBackupRestoresWithTheSameTablesRoutineBodiesAndTriggers) {
  // Authorised and other notes, so the restore can say which were the last ones in the backup.
  comoRoot(s(), "INSERT INTO corvanexdb.nfe_dados (NUMERO, MODELO, SERIE, EMITIDA) VALUES "
                "(141, 65, 1, 'S'), (143, 65, 2, 'C'), (150, 65, 1, 'E'), (151, 65, 1, 'N'), (142, 65, 1, 'S'), "
                "(7, 55, 1, 'S'), (9, 55, 1, 'N'), (3, 55, 4, 'S'); "
                "INSERT INTO corvanexdb.financeiro (DE_ID, DATA_VENCIMENTO, DATA_VENCIMENTO_ORI, VALOR, VALORJUROS) "
                "VALUES (1, '2026-12-10', '2026-12-10', 10, 2.5)");
  TempDir pasta;
  const fs::path arquivo = pasta / "Backup.sql";
  {
    ScopedEnv raiz("CORVANEX_ROOT", s().estacao().c_str());
    std::vector<std::unique_ptr<ScopedEnv>> sem;
    for (const char* v : {"CORVANEX_DB_SOCKET", "CORVANEX_DB_HOST", "CORVANEX_DB_PORT", "CORVANEX_DB_USER",
                          "CORVANEX_DB_PASSWORD", "CORVANEX_DB_NAME"})
      sem.push_back(std::make_unique<ScopedEnv>(v, nullptr));
    const auto estacao = platform::db::ConnectionSettings::fromEnvironment();
    ASSERT_EQ(estacao.user, "vondrel_estacao");
    ASSERT_TRUE(estacao.tls);
    DatabaseDump dump(estacao);
    dump.start({"--single-transaction", "-c", "-e", "--databases", "corvanexdb"}, arquivo, false);
    ASSERT_EQ(dump.finish(), "");
  }
  const std::string sql = readFile(arquivo);
  EXPECT_TRUE(contem(sql, "INSERT INTO `nfe_dados`"));
  EXPECT_FALSE(contem(sql, "TRIGGER")) << "the station sees no trigger";

  const auto r = runCommand("'" + fonte("scripts/dbserver.sh").string() + "' restore '" + s().pasta().string() +
                            "' '" + arquivo.string() + "' copia_estacao 2>&1");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(contem(r.output,
                     "\nAtenção: notas autorizadas depois deste backup não estão no banco restaurado (última NFC-e do "
                     "backup: nº 143, série 2; última NF-e: nº 7, série 1). Antes de emitir, recupere-as em NFC-e → "
                     "Notas a recuperar: o login de cada estação guarda no banco os arquivos dela.\n"))
      << r.output;

  auto vivo = abrir(noServidor(s().socket(), "corvanexdb"));
  auto copia = abrir(noServidor(s().socket(), "copia_estacao"));
  const auto formaViva = forma(*vivo);
  const auto formaCopia = forma(*copia);
  EXPECT_TRUE(formaCopia == formaViva) << diferenca(formaViva, formaCopia);
  EXPECT_TRUE(contem(comoRoot(s(), "SELECT GROUP_CONCAT(TRIGGER_NAME ORDER BY 1) FROM information_schema.TRIGGERS "
                                   "WHERE TRIGGER_SCHEMA = 'copia_estacao'"),
                     "financeiro_bi"));
  // The same rows, but for the restore's own: the copy's identity and its record of the backup's
  // last authorised numbers.
  const auto colunas = colunasDe(*vivo);
  auto linhasDaCopia = linhas(*copia, colunas);
  auto linhasVivas = linhas(*vivo, colunas);
  for (const char* t : {"identidade_banco", "restauracao_registro"}) {
    EXPECT_NE(linhasDaCopia.at(t), linhasVivas.at(t)) << t;
    linhasDaCopia.erase(t);
    linhasVivas.erase(t);
  }
  EXPECT_TRUE(linhasDaCopia == linhasVivas);
  EXPECT_EQ(comoRoot(s(), "SELECT CONCAT(MODELO, '/', SERIE, ' ', ULTIMO_NUMERO, ' ', ARQUIVO = '" + arquivo.string() +
                              "') FROM copia_estacao.restauracao_registro ORDER BY RESTAURACAO_ID"),
            "55/1 7 1\n55/4 3 1\n65/1 142 1\n65/2 143 1\n");
  EXPECT_EQ(comoRoot(s(), "SELECT ORIGEM FROM copia_estacao.identidade_banco"), "restaurado\n");
  // The copy's triggers run: a new finance row gets its total.
  comoRoot(s(), "INSERT INTO copia_estacao.financeiro (DE_ID, DATA_VENCIMENTO, DATA_VENCIMENTO_ORI, VALOR, VALORMULTA) "
                "VALUES (1, '2026-12-11', '2026-12-11', 4, 1)");
  EXPECT_EQ(comoRoot(s(), "SELECT VALORTOTAL FROM copia_estacao.financeiro ORDER BY FINANCEIRO_ID DESC LIMIT 1"),
            "5\n");
  comoRoot(s(), "DROP DATABASE copia_estacao");
}

// A backup of a database of the first landed schema, made as the backups are now (the tables
// alone): restore brings it up by the migrations, then makes today's routines and triggers.
TEST_F(DbserverRede, ABackupOfAnOlderVersionRestoresAtTodaysShapeWithItsRoutinesAndTriggers) {
  auto arquivos = esquemaAntigo("423037d");
  arquivos.push_back(linhasAntigas());
  criar(noServidor(s().socket(), ""), "antiga_estacao", arquivos);
  TempDir pasta;
  const fs::path arquivo = pasta / "antiga.sql";
  const auto d = runCommand("cd '" + s().pasta().string() +
                            "' && mariadb-dump --defaults-file=client.cnf --single-transaction -c -e --skip-routines "
                            "--skip-triggers --databases antiga_estacao > '" + arquivo.string() + "' 2>&1");
  ASSERT_EQ(d.status, 0) << d.output;
  comoRoot(s(), "DROP DATABASE antiga_estacao");
  const auto r = runCommand("'" + fonte("scripts/dbserver.sh").string() + "' restore '" + s().pasta().string() +
                            "' '" + arquivo.string() + "' antiga_copia 2>&1");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(contem(r.output, "migração 001_")) << r.output;
  auto hoje = abrir(noServidor(s().socket(), "corvanexdb"));
  auto copia = abrir(noServidor(s().socket(), "antiga_copia"));
  const auto formaDeHoje = forma(*hoje);
  const auto formaDaCopia = forma(*copia);
  EXPECT_TRUE(formaDaCopia == formaDeHoje) << diferenca(formaDeHoje, formaDaCopia);
  comoRoot(s(), "DROP DATABASE antiga_copia");
}

// restore --replace of the live database while the network is served: the database keeps its name,
// so the stations' files and their grants, table by table, go on working after the swap; what they
// read is the backup's, under a new identity they may read and not change.
TEST_F(DbserverRede, ReplacingTheLiveDatabaseKeepsTheStationsFilesAndGrants) {
  TempDir pasta;
  const fs::path arquivo = pasta / "vivo.sql";
  const auto d = runCommand("cd '" + s().pasta().string() +
                            "' && mariadb-dump --defaults-file=client.cnf --single-transaction --hex-blob -c -e "
                            "--skip-routines --skip-triggers --databases corvanexdb > '" + arquivo.string() + "' 2>&1");
  ASSERT_EQ(d.status, 0) << d.output;
  const std::string identidade = "SELECT CONCAT(IDENTIDADE, ' ', ORIGEM) FROM corvanexdb.identidade_banco";
  const std::string antes = naEstacao(s().estacao(), identidade).texto;
  comoRoot(s(), "INSERT INTO corvanexdb.nota (VALOR) VALUES (77)");
  writeFile(pasta / "sim", "corvanexdb\n");
  const auto r = runCommand("'" + fonte("scripts/dbserver.sh").string() + "' restore '" + s().pasta().string() +
                            "' '" + arquivo.string() + "' corvanexdb --replace < '" + (pasta / "sim").string() +
                            "' 2>&1");
  ASSERT_EQ(r.status, 0) << r.output;
  for (const auto& e : fs::directory_iterator(s().pasta()))
    if (e.path().filename().string().rfind("antes-da-restauracao-corvanexdb-", 0) == 0) fs::remove(e.path());

  const Saida depois = naEstacao(s().estacao(), "SELECT COUNT(*) FROM corvanexdb.nota WHERE VALOR = 77; "
                                                "INSERT INTO corvanexdb.nota (VALOR) VALUES (78); "
                                                "SELECT COUNT(*) FROM corvanexdb.nota WHERE VALOR = 78; " +
                                                    identidade);
  ASSERT_EQ(depois.status, 0) << depois.texto;
  EXPECT_TRUE(contem(depois.texto, "0\n1\n")) << depois.texto;
  EXPECT_TRUE(contem(depois.texto, " restaurado\n")) << depois.texto;
  EXPECT_NE(depois.texto.substr(4, 36), antes.substr(0, 36));
  const Saida recusa = naEstacao(s().estacao(), "UPDATE corvanexdb.identidade_banco SET ORIGEM = 'criado'");
  EXPECT_TRUE(contem(recusa.texto, "UPDATE command denied")) << recusa.texto;
  EXPECT_EQ(privilegios(s(), "'vondrel_estacao'@'%'"), privilegiosDaEstacao(s()));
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
  // The station account stays for a later --listen, and a start without the network still takes
  // from it what an earlier version gave.
  // (at the host the clients pattern test left)
  comoRoot(s(), "GRANT DROP, ALTER ON corvanexdb.* TO 'vondrel_estacao'@'127.0.0.%'; GRANT SELECT ON mysql.proc "
                "TO 'vondrel_estacao'@'127.0.0.%'");
  ASSERT_NE(privilegios(s(), "'vondrel_estacao'@'127.0.0.%'"), privilegiosDaEstacao(s()));
  const Saida outra = s().start();
  ASSERT_EQ(outra.status, 0) << outra.texto;
  EXPECT_EQ(privilegios(s(), "'vondrel_estacao'@'127.0.0.%'"), privilegiosDaEstacao(s()));
}

TEST(DbserverRedeRecusa, BadNetworkOptionsStopTheStartBeforeAnythingIsMadeOrStarted) {
  TempDir certs;
  autoridade(certs.path(), true);
  TempDir outra;
  autoridade(outra.path(), true);
  const std::string cert = "'" + (certs / "servidor.pem").string() + "'";
  const std::string chave = "'" + (certs / "servidor.key").string() + "'";
  // A certificate of the shop's for another machine: the stations' check of the name would fail.
  writeFile(outra / "longe.ext", "subjectAltName=DNS:outro.loja,IP:10.1.2.3\nextendedKeyUsage=serverAuth\n");
  openssl(outra.path(), "req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout longe.key -out longe.csr "
                        "-subj /CN=outro.loja");
  openssl(outra.path(), "x509 -req -in longe.csr -CA ca.pem -CAkey ca.key -set_serial 8 -days 30 -extfile longe.ext "
                        "-out longe.pem");
  const std::string longe = (outra / "longe.pem").string();
  const std::string longeComChave = "--cert '" + longe + "' --key '" + (outra / "longe.key").string() + "'";
  const auto naoVale = [](const std::string& arquivo, const std::string& nome, const std::string& nomes) {
    return "dbserver.sh: o certificado " + arquivo + " não vale para " + nome + " (nomes: " + nomes +
           "); as estações não conseguiriam conectar.";
  };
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
      {"--listen 127.0.0.1 " + longeComChave, {}, naoVale(longe, "127.0.0.1", "outro.loja, 10.1.2.3")},
      // Every name the stations are given must be in it; for a wildcard address, the names alone.
      {"--listen 127.0.0.1 --name outro.loja " + longeComChave, {}, naoVale(longe, "127.0.0.1", "outro.loja, 10.1.2.3")},
      {"--listen 0.0.0.0 --name outro.loja --name caixa.loja " + longeComChave,
       {},
       naoVale(longe, "caixa.loja", "outro.loja, 10.1.2.3")},
      {"--listen 127.0.0.1 --name caixa.loja --cert " + cert + " --key " + chave,
       {},
       naoVale((certs / "servidor.pem").string(), "caixa.loja", "127.0.0.1")},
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

// The users' accounts of a server that serves the network: at localhost and at the stations'
// pattern, a fresh database's administrator bound to change "admin" at the first login over TLS
// too; the server's own client changes it, the routine gives every host entry the new password;
// another pattern moves the accounts, --local keeps them at localhost alone.
TEST(ContasEmRede, TheUsersAccountsLiveAtEachServedHostAndTheFirstLoginsChangeReachesThemAll) {
  const ServidorEmRede s;
  EXPECT_EQ(comoRoot(s, "SELECT GROUP_CONCAT(HOST ORDER BY HOST) FROM corvanexdb.vondrel_hosts"), "%,localhost\n");
  const auto entradas = [&] {
    return comoRoot(s, "SELECT GROUP_CONCAT(Host, ':', JSON_VALUE(Priv, '$.password_last_changed') = 0 ORDER BY Host) "
                       "FROM mysql.global_priv WHERE User = 'corvanexdb.admin'");
  };
  EXPECT_EQ(entradas(), "%:1,localhost:1\n");
  platform::db::ConnectionSettings tls;
  tls.host = "127.0.0.1";
  tls.port = s.porta();
  tls.tls = true;
  tls.sslCa = (s.estacao() / "ca.pem").string();
  tls.user = "corvanexdb.admin";
  tls.password = "admin";
  {
    platform::db::DbSession sessao(tls, "rede-expirada");
    std::string erro;
    EXPECT_FALSE(sessao.open(&erro));
    EXPECT_EQ(sessao.openErrorCode(), 1862) << erro;
  }
  {
    platform::db::ClientOptionFile opcoes(tls);
    const auto troca = runCommand("printf '%s\\n' \"SET PASSWORD = PASSWORD('Senha-da-loja1');\" | mariadb " +
                                  opcoes.argument() + " --connect-expired-password 2>&1");
    ASSERT_EQ(troca.status, 0) << troca.output;
  }
  tls.password = "Senha-da-loja1";
  {
    platform::db::DbSession sessao(tls, "rede-trocada");
    std::string erro;
    ASSERT_TRUE(sessao.open(&erro)) << erro;
    EXPECT_EQ(sessao.scalar("SELECT CONCAT(USER(), ' ', CURRENT_ROLE())").toString().toStdString(),
              "corvanexdb.admin@127.0.0.1 corvanexdb#nivel1");
    EXPECT_EQ(entradas(), "%:0,localhost:1\n") << "the change reached the entry the login matched alone";
    sessao.exec("CALL corvanexdb.vondrel_igualar_senha()");
  }
  EXPECT_EQ(entradas(), "%:0,localhost:0\n");
  auto socket = noServidor(s.socket(), "corvanexdb");
  socket.user = "corvanexdb.admin";
  socket.password = "Senha-da-loja1";
  EXPECT_NO_THROW(abrir(socket));

  // Another pattern: the accounts move to it (the password kept); no temporary password is made.
  Saida r = s.start("--clients 127.0.0.%");
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_FALSE(contem(r.texto, "senhas provisórias")) << r.texto;
  EXPECT_EQ(entradas(), "127.0.0.%:0,localhost:0\n");
  EXPECT_NO_THROW(abrir(socket));
  r = s.start("--local");
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_EQ(entradas(), "localhost:0\n");
  EXPECT_EQ(comoRoot(s, "SELECT GROUP_CONCAT(HOST ORDER BY HOST) FROM corvanexdb.vondrel_hosts"), "localhost\n");
  EXPECT_FALSE(fs::exists(s.pasta() / "senhas-provisorias-corvanexdb.txt"));
}
