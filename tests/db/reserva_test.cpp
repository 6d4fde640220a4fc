// scripts/dbserver.sh's two roles on the loopback: a primary (start --primary --listen) and its
// standby (start --standby-of --from the primary's reserva folder), each a server of the test's own;
// the program's saves reaching the standby whole, the roles kept across plain starts, the refusals,
// restore on each role and the promotion of the standby once the primary is stopped.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include <unistd.h>

#include "app/aviso_reserva.h"
#include "app/dm_db.h"
#include "tests/db/banco_de_teste.h"
#include "tests/db/servidor_em_rede.h"
#include "tests/support/contas_de_teste.h"
#include "tests/support/run_command.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"

using namespace dbtest;
using testsupport::runCommand;
using testsupport::TempDir;

namespace {
bool contem(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }

unsigned modo(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

std::string ler(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string aspas(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A folder for a server of the test's own that does not exist yet: <raiz>/mysql, short enough for
// its socket.
fs::path pastaNova(const std::string& prefixo) {
  static std::atomic<int> n{0};
  const char* base = std::getenv("CORVANEX_TEST_TMP");
  const std::string nome = prefixo + "-" + std::to_string(::getpid()) + "-" + std::to_string(n++);
  fs::path raiz = (base && *base ? fs::path(base) : fs::temp_directory_path()) / nome;
  if ((raiz / "mysql" / "mysql.sock").string().size() > 100) raiz = fs::temp_directory_path() / ("vondrel-" + nome);
  return raiz / "mysql";
}

// The server's own client as root on the socket of server folder `pasta`, one value a line.
Saida comoRoot(const fs::path& pasta, const std::string& sql) {
  const auto r = runCommand("mariadb --defaults-file=" + aspas((pasta / "client.cnf").string()) + " -N -B -e " +
                            aspas(sql) + " 2>&1");
  return {r.status, r.output};
}

std::string sql(const fs::path& pasta, const std::string& consulta) {
  const Saida r = comoRoot(pasta, consulta);
  if (r.status != 0) throw std::runtime_error(consulta + ": " + r.texto);
  return r.texto;
}

const Ambiente kPoolPequeno = {{"CORVANEX_DB_BUFFER_POOL", "128M"}};

// A standby of `primario` in a folder of its own: the primary told its address (start
// --standby-address 127.0.0.1:Q, which issues the standby's certificate into its reserva folder),
// then start --standby-of 127.0.0.1:P --from <primario>/reserva --listen 127.0.0.1 --port Q.
// Stopped and removed when it goes away.
class Reserva {
 public:
  explicit Reserva(const ServidorEmRede& primario) : pasta_(pastaNova("reserva")), porta_(portaLivre()) {
    const Saida endereco = primario.start("--standby-address 127.0.0.1:" + std::to_string(porta_), kPoolPequeno);
    if (endereco.status != 0) throw std::runtime_error("dbserver.sh start --standby-address: " + endereco.texto);
    const Saida r = dbserver(opcoes(primario), pasta_, kPoolPequeno);
    if (r.status != 0) {
      dbserver("stop --remove", pasta_);
      throw std::runtime_error("dbserver.sh start --standby-of: " + r.texto);
    }
  }
  ~Reserva() {
    dbserver("stop --remove", pasta_);
    std::error_code ec;
    fs::remove(pasta_.parent_path(), ec);
  }
  std::string opcoes(const ServidorEmRede& primario) const {
    return "start --standby-of 127.0.0.1:" + std::to_string(primario.porta()) + " --from " +
           aspas((primario.pasta() / "reserva").string()) + " --listen 127.0.0.1 --port " + std::to_string(porta_);
  }
  const fs::path& pasta() const { return pasta_; }
  int porta() const { return porta_; }

 private:
  fs::path pasta_;
  int porta_;
};

// Waits until the standby applied everything the primary logged so far (at most 60 s).
void esperarReserva(const fs::path& primario, const fs::path& reserva) {
  const std::string posicao = sql(primario, "SELECT @@GLOBAL.gtid_binlog_pos");
  const std::string pos = posicao.substr(0, posicao.find('\n'));
  EXPECT_EQ(sql(reserva, "SELECT MASTER_GTID_WAIT('" + pos + "', 60)"), "0\n") << "the standby did not reach " << pos;
}

// CHECKSUM TABLE ... EXTENDED of every table of the program's database, as the server prints it.
std::string somas(const fs::path& pasta, const std::string& tabelas) {
  return sql(pasta, "CHECKSUM TABLE " + tabelas + " EXTENDED");
}

// The program's accounts and roles with what carries them: host, password hash, role flag, limit,
// default role, a password to change, a lock.
std::string contasDoPrograma(const fs::path& pasta) {
  return sql(pasta,
             "SELECT u.User, u.Host, u.authentication_string, u.is_role, u.max_user_connections, u.default_role, "
             "u.password_expired, JSON_VALUE(g.Priv, '$.account_locked') "
             "FROM mysql.user u JOIN mysql.global_priv g ON g.User = u.User AND g.Host = u.Host "
             "WHERE u.User LIKE 'corvanexdb.%' OR u.User LIKE 'corvanexdb#%' ORDER BY u.User, u.Host");
}

// Replaces the lines of `status` that change from moment to moment by their shape: the binary
// log's size "log binário: <n,n> KB|MB|GB em <k> arquivos (guardados por 7 dias)" as "log binário: …".
std::string situacao(const fs::path& pasta) {
  const Saida r = dbserver("status", pasta);
  static const std::regex tamanho("\nlog binário: [0-9]+,[0-9] (KB|MB|GB) em [0-9]+ arquivos \\(guardados por 7 dias\\)\n");
  return std::to_string(r.status) + "\n" + std::regex_replace(r.texto, tamanho, "\nlog binário: …\n");
}

// The bytes of the binary log a server keeps (SHOW BINARY LOGS).
long long tamanhoDoLog(const fs::path& pasta) {
  std::istringstream in(sql(pasta, "SHOW BINARY LOGS"));
  long long total = 0;
  for (std::string arquivo, tamanho; in >> arquivo >> tamanho;) total += std::stoll(tamanho);
  return total;
}

// The SHA-256 of every archive row, by id, "id sha" a line.
std::string somasDoArquivo(const fs::path& pasta) {
  return sql(pasta, "SELECT NFE_XML_ID, SHA2(XML, 256) FROM corvanexdb.nfe_xml ORDER BY NFE_XML_ID");
}

// Archive rows of `linhas` documents of about a megabyte each, every byte value in each.
void encherArquivo(const fs::path& pasta, int linhas, const std::string& prefixo) {
  sql(pasta, "INSERT INTO corvanexdb.nfe_xml (CHAVE, TIPO, SHA256, TAMANHO, XML, DATA_HORA, CHAVE_UNICA) "
             "SELECT LPAD(seq, 44, '0'), 'nfce', SHA2(x, 256), LENGTH(x), x, NOW(), CONCAT('" +
                 prefixo + "', seq) FROM (SELECT seq, CONCAT(REPEAT(RANDOM_BYTES(1024), 1000), "
                           "(SELECT GROUP_CONCAT(CHAR(s.seq USING binary) SEPARATOR '') FROM corvanexdb.seq_0_to_255 s)) x "
                           "FROM corvanexdb.seq_1_to_" +
                 std::to_string(linhas) + ") t");
  sql(pasta, "ANALYZE TABLE corvanexdb.nfe_xml");
}

std::string statusAte(const fs::path& pasta, const std::string& esperado) {
  std::string s;
  for (int i = 0; i < 100; ++i) {
    s = situacao(pasta);
    if (s == esperado) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return s;
}

// The files under `pastas` that hold the private key of `primario`'s CA (one a line).
std::string semChaveDaCa(const fs::path& primario, const std::vector<fs::path>& pastas) {
  const auto publica = [](const fs::path& f) {
    return runCommand("openssl pkey -in " + aspas(f.string()) + " -pubout 2>/dev/null").output;
  };
  const std::string da = publica(primario / "tls" / "ca-key.pem");
  EXPECT_NE(da, "");
  std::string achados;
  for (const fs::path& pasta : pastas) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
      std::error_code e2;
      if (!it->is_regular_file(e2) || it->file_size(e2) > 65536) continue;
      if (!contem(ler(it->path()), "PRIVATE KEY")) continue;
      if (publica(it->path()) == da) achados += it->path().string() + "\n";
    }
  }
  return achados;
}

std::string linhaDe(const std::string& texto, const std::string& chave) {
  std::istringstream in(texto);
  for (std::string l; std::getline(in, l);)
    if (l.rfind(chave, 0) == 0) return l;
  return {};
}
}  // namespace

class ReservaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    primario_ = std::make_unique<ServidorEmRede>("--primary");
    // People made before the standby (carried by its copy: one active, one who left, whose account
    // is locked; the administrator's first password is temporary) and one after (by the replication).
    auto root = abrir(noServidor(primario_->socket(), "corvanexdb"));
    testsupport::recriarUsuario(*root, "Gerente", "gerente", "Gerente-9", 1);
    testsupport::recriarUsuario(*root, "Saiu", "saiu", "Saiu-9", 3, false);
    reserva_ = std::make_unique<Reserva>(*primario_);
    testsupport::recriarUsuario(*root, "Caixa", "caixa", "Caixa-9", 3);
  }
  static void TearDownTestSuite() {
    reserva_.reset();
    primario_.reset();
  }
  static const fs::path& p() { return primario_->pasta(); }
  static const fs::path& r() { return reserva_->pasta(); }
  static std::string hp() { return "127.0.0.1:" + std::to_string(primario_->porta()); }

  static std::unique_ptr<ServidorEmRede> primario_;
  static std::unique_ptr<Reserva> reserva_;
};
std::unique_ptr<ServidorEmRede> ReservaTest::primario_;
std::unique_ptr<Reserva> ReservaTest::reserva_;

TEST_F(ReservaTest, ThePrimaryAndItsStandbyAreMadeByTheRolesOverTls) {
  esperarReserva(p(), r());
  // The roles, kept in each folder; the standby's folder of the primary is its owner's alone.
  EXPECT_TRUE(contem(ler(p() / "papel.conf"), "\npapel=primario\n"));
  EXPECT_TRUE(contem(ler(r() / "papel.conf"), "\npapel=reserva\nserver_id="));
  EXPECT_TRUE(contem(ler(r() / "papel.conf"), "\nprimario=" + hp() + "\n"));
  EXPECT_EQ(modo(p() / "reserva"), 0700u);
  EXPECT_EQ(modo(p() / "reserva" / "replicacao.cnf"), 0600u);
  EXPECT_TRUE(contem(ler(p() / "papel.conf"), "\nreserva=127.0.0.1:" + std::to_string(reserva_->porta()) + "\n"));
  // The standby's certificate, issued at the primary for its address and carried with its key
  // (mode 600), is verified by the stations' ca.pem; neither the standby's folder nor reserva/
  // holds the CA's private key.
  EXPECT_EQ(modo(p() / "reserva" / "server-key.pem"), 0600u);
  EXPECT_FALSE(fs::exists(p() / "reserva" / "ca-key.pem"));
  EXPECT_FALSE(fs::exists(r() / "tls" / "ca-key.pem"));
  for (const fs::path& cert : {p() / "reserva" / "server-cert.pem", r() / "tls" / "server-cert.pem"}) {
    const auto v = runCommand("openssl verify -CAfile " + aspas((p() / "estacao" / "ca.pem").string()) + " " +
                              aspas(cert.string()) + " 2>&1");
    EXPECT_EQ(v.status, 0) << v.output;
  }
  EXPECT_EQ(semChaveDaCa(p(), {r(), p() / "reserva"}), "");
  // The primary's first start, before any standby, ended with the next step.
  EXPECT_TRUE(contem(primario_->saidaDoInicio(),
                     "dbserver.sh: próximo passo: leve a pasta " + (p() / "reserva").string() +
                         " ao computador da reserva e rode lá dbserver.sh start PASTA --standby-of " + hp() +
                         " --from <a pasta reserva trazida> --listen ENDEREÇO.\n"))
      << primario_->saidaDoInicio();

  const std::string primario =
      "0\nem execução\npapel: primário\nreservas: 1\nsemissíncrona: ligada\nlog binário: …\nsenhas provisórias por trocar: 1 (admin)\n";
  EXPECT_EQ(statusAte(p(), primario), primario);
  EXPECT_EQ(situacao(r()), "0\nem execução\npapel: reserva de " + hp() + "\natraso: 0 s\núltimo erro: nenhum\nlog binário: …\n");
  // The users made before the standby registered waited for nobody; once it registered, a commit
  // is acknowledged by it.
  EXPECT_FALSE(contem(ler(p() / "mariadb.err"), "Timeout waiting for reply of binlog"));
  const auto confirmadas = [] {
    return std::stoll(sql(p(), "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                               "WHERE VARIABLE_NAME = 'RPL_SEMI_SYNC_MASTER_YES_TX'"));
  };
  const long long antesDoCommit = confirmadas();
  sql(p(), "CREATE OR REPLACE TABLE corvanexdb.confirmada (id INT PRIMARY KEY)");
  sql(p(), "INSERT INTO corvanexdb.confirmada VALUES (1)");
  EXPECT_GE(confirmadas(), antesDoCommit + 2);
  EXPECT_EQ(sql(r(), "SELECT COUNT(*) FROM corvanexdb.confirmada"), "1\n") << "acknowledged, so on the standby already";
  sql(p(), "DROP TABLE corvanexdb.confirmada");

  // The binary log of each, by rows, with the trust setting the program's functions need and fixed
  // names; the standby read-only, with a server id of its own.
  const std::string vars = "SELECT @@log_bin, @@binlog_format, @@log_bin_trust_function_creators, @@log_slave_updates, "
                           "@@log_bin_basename LIKE '%/vondrel-bin', @@read_only";
  EXPECT_EQ(sql(p(), vars), "1\tROW\t1\t1\t1\t0\n");
  EXPECT_EQ(sql(r(), vars), "1\tROW\t1\t1\t1\t1\n");
  EXPECT_NE(sql(p(), "SELECT @@server_id"), sql(r(), "SELECT @@server_id"));
  EXPECT_EQ(sql(p(), "SELECT @@rpl_semi_sync_master_enabled, @@rpl_semi_sync_master_wait_point"), "1\tAFTER_SYNC\n");
  // The wait for the standby is db/esperas.conf's, below the program's lock wait.
  EXPECT_EQ(sql(p(), "SELECT @@rpl_semi_sync_master_timeout"), "2000\n");
  EXPECT_EQ(sql(r(), "SELECT @@rpl_semi_sync_slave_enabled, @@relay_log_basename LIKE '%/vondrel-relay-bin'"),
            "1\t1\n");

  // The link: TLS with the primary's certificate verified, from the GTID position of the copy.
  const std::string link = runCommand("mariadb --defaults-file=" + aspas((r() / "client.cnf").string()) +
                                      " -E -e 'SHOW SLAVE STATUS' 2>&1")
                               .output;
  for (const char* campo : {"Slave_IO_Running: Yes", "Slave_SQL_Running: Yes", "Master_SSL_Allowed: Yes",
                            "Master_SSL_Verify_Server_Cert: Yes", "Using_Gtid: Slave_Pos",
                            "Master_User: vondrel_replicacao"})
    EXPECT_TRUE(contem(link, campo)) << campo << "\n" << link;
  EXPECT_TRUE(contem(sql(p(), "SHOW CREATE USER vondrel_replicacao@'%'"), "REQUIRE SSL"));

  // Every account and role of the program carried with its password hash; not the replication
  // account, and root on the socket alone.
  EXPECT_EQ(contasDoPrograma(r()), contasDoPrograma(p()));
  EXPECT_TRUE(contem(contasDoPrograma(r()), "corvanexdb.gerente"));
  EXPECT_TRUE(contem(contasDoPrograma(r()), "corvanexdb.caixa"));
  EXPECT_TRUE(contem(contasDoPrograma(r()), "corvanexdb.saiu\tlocalhost\t*"));
  EXPECT_TRUE(contem(contasDoPrograma(r()), "corvanexdb.admin\tlocalhost\t*"));
  EXPECT_EQ(sql(r(), "SELECT COUNT(*) FROM mysql.user WHERE User = 'vondrel_replicacao'"), "0\n");
  EXPECT_EQ(sql(r(), "SELECT GROUP_CONCAT(Host) FROM mysql.user WHERE User = 'root'"), "localhost\n");

  // Nothing the program's accounts hold writes on the standby: root on its socket, a person over TLS.
  const struct {
    const char* quem;
    std::string comando;
  } escritas[] = {
      {"root on the socket", "mariadb --defaults-file=" + aspas((r() / "client.cnf").string())},
      {"a level-1 person over TLS", "cd " + aspas((r() / "estacao").string()) +
                                        " && mariadb --defaults-file=conexao.cnf -u corvanexdb.gerente -pGerente-9"},
  };
  for (const auto& e : escritas) {
    SCOPED_TRACE(e.quem);
    const auto w = runCommand(e.comando + " corvanexdb -e \"INSERT INTO venda_temp () VALUES ()\" 2>&1");
    EXPECT_NE(w.status, 0);
    EXPECT_TRUE(contem(w.output, "ERROR 1290")) << w.output;
  }
  // The standby tells the program what it is and whose.
  const auto papel = runCommand("cd " + aspas((r() / "estacao").string()) +
                                " && mariadb --defaults-file=conexao.cnf -u corvanexdb.caixa -pCaixa-9 -N -B -e "
                                "\"SELECT papel, primario FROM vondrel_servidor.papel\" 2>&1");
  EXPECT_EQ(papel.output, "reserva\t" + hp() + "\n");
#ifdef BENCH_RECORDS
  // The program at a station pointed at the standby: refused with the standby's text, and the
  // person's access not counted there (no routine of the definer's writes on it either).
  TempDir estacao;
  fs::copy_file(r() / "estacao" / "conexao.cnf", estacao / "conexao.cnf");
  fs::copy_file(r() / "estacao" / "ca.pem", estacao / "ca.pem");
  const std::string acessos = "SELECT ACESSO FROM corvanexdb.usuario WHERE LOGIN_USER = 'caixa'";
  const std::string antes = sql(r(), acessos);
  const auto login = runCommand("cd " + aspas(estacao.path().string()) +
                                " && printf 'Caixa-9\\n' | env -u CORVANEX_DB_SOCKET -u CORVANEX_DB_HOST -u "
                                "CORVANEX_DB_PORT -u CORVANEX_DB_NAME -u CORVANEX_DB_USER -u CORVANEX_DB_PASSWORD "
                                "-u CORVANEX_SENHA_ARQUIVO CORVANEX_ROOT=" +
                                aspas(estacao.path().string()) + " " + BENCH_RECORDS + " login --user caixa 2>&1");
  EXPECT_EQ(login.status, 1) << login.output;
  EXPECT_TRUE(contem(login.output, "Este servidor é a reserva de " + hp() +
                                       " e só aceita leitura. Use o servidor principal ou, se ele parou de vez, "
                                       "promova esta reserva (scripts/dbserver.sh promote)."))
      << login.output;
  EXPECT_EQ(sql(r(), acessos), antes);
  EXPECT_EQ(sql(p(), acessos), antes);
#endif
}

TEST_F(ReservaTest, TheProgramsSavesReachTheStandbyTableByTable) {
#ifndef BENCH_RECORDS
  GTEST_SKIP() << "the benches are not built";
#else
  // A station of the primary as the shop sets one up: its copied folder, a person's own account.
  TempDir estacao;
  fs::copy_file(p() / "estacao" / "conexao.cnf", estacao / "conexao.cnf");
  fs::copy_file(p() / "estacao" / "ca.pem", estacao / "ca.pem");
  const std::string naEstacao = "cd " + aspas(estacao.path().string()) +
                                " && env -u CORVANEX_DB_SOCKET -u CORVANEX_DB_HOST -u CORVANEX_DB_PORT -u "
                                "CORVANEX_DB_NAME CORVANEX_DB_USER=corvanexdb.gerente CORVANEX_DB_PASSWORD=Gerente-9 "
                                "CORVANEX_ROOT=" +
                                aspas(estacao.path().string()) + " ";
  // Notes with their items, stock and instalments; finance rows; a supplier's note imported with
  // its payables.
  std::vector<std::string> modos = {BENCH_RECORDS " notes --notes 4 --items 3", BENCH_RECORDS " finance --rows 20"};
#ifdef BENCH_FRONTEND
  modos.push_back(BENCH_FRONTEND " import-bench --items 5 --notes 2");
#endif
  for (const std::string& modo : modos) {
    const auto b = runCommand(naEstacao + modo + " 2>&1");
    ASSERT_EQ(b.status, 0) << modo << "\n" << b.output;
  }
  esperarReserva(p(), r());
  const std::string tabelas =
      sql(p(), "SELECT GROUP_CONCAT(CONCAT('corvanexdb.`', table_name, '`') ORDER BY table_name) "
               "FROM information_schema.tables WHERE table_schema = 'corvanexdb'");
  const std::string lista = tabelas.substr(0, tabelas.find('\n'));
  EXPECT_GT(std::stoi(sql(p(), "SELECT COUNT(*) FROM corvanexdb.nota")), 3);
  EXPECT_GT(std::stoi(sql(p(), "SELECT COUNT(*) FROM corvanexdb.financeiro")), 19);
  EXPECT_EQ(somas(r(), lista), somas(p(), lista));
#endif
}

TEST_F(ReservaTest, BadChoicesAreRefusedWithTheirTextsAndNothingMade) {
  const fs::path nova = pastaNova("recusada");
  const std::string de = "--standby-of " + hp() + " --from " + aspas((p() / "reserva").string()) +
                         " --listen 127.0.0.1 --port " + std::to_string(portaLivre());
  // A copy of the primary's reserva folder without its file, and one with a CA that is not the
  // primary's.
  TempDir semArquivo, outraCa;
  fs::copy_file(p() / "reserva" / "ca.pem", semArquivo / "ca.pem");
  fs::copy(p() / "reserva", outraCa.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const auto ca = runCommand("cd " + aspas(outraCa.path().string()) +
                             " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 30 "
                             "-subj /CN=Outra-CA -keyout outra.key -out ca.pem 2>&1");
  ASSERT_EQ(ca.status, 0) << ca.output;
  const int mudo = portaLivre();

  const struct {
    const char* caso;
    std::string comando;
    fs::path pasta;
    int status;
    std::string texto;  // the whole output, or a part of it when `parte`
    bool parte;
  } casos[] = {
      {"a primary and a standby at once", "start --primary " + de, nova, 2, "usage: dbserver.sh", true},
      {"a port that is not a port",
       "start --standby-of 127.0.0.1:porta --from " + aspas((p() / "reserva").string()) + " --listen 127.0.0.1", nova,
       1, "dbserver.sh: --standby-of: porta não é um número de porta\n", false},
      {"a primary that does not answer",
       "start --standby-of 127.0.0.1:" + std::to_string(mudo) + " --from " + aspas((p() / "reserva").string()) +
           " --listen 127.0.0.1 --port " + std::to_string(portaLivre()),
       nova, 1, "dbserver.sh: o primário 127.0.0.1:" + std::to_string(mudo) + " não responde: ", true},
      {"a folder without replicacao.cnf",
       "start --standby-of " + hp() + " --from " + aspas(semArquivo.path().string()) + " --listen 127.0.0.1", nova, 1,
       "dbserver.sh: --from: " + semArquivo.path().string() +
           " não tem replicacao.cnf (copie para cá a pasta reserva do primário); nada foi feito.\n",
       false},
      {"a CA that does not verify the primary",
       "start --standby-of " + hp() + " --from " + aspas(outraCa.path().string()) + " --listen 127.0.0.1", nova, 1,
       "dbserver.sh: o certificado do primário " + hp() + " não é verificado pela autoridade de " +
           outraCa.path().string() + "/ca.pem: ",
       true},
      {"a standby in a folder that holds a database", "start " + de, p(), 1,
       "dbserver.sh: " + p().string() + " já tem um banco; uma reserva começa numa pasta vazia. Nada foi apagado.\n",
       false},
      {"a primary without the network", "start --primary", nova, 1,
       "dbserver.sh: --primary precisa da rede (--listen): a reserva conecta por TCP.\n", false},
      {"the standby started as a primary", "start --primary", r(), 1,
       "dbserver.sh: " + r().string() + " é a reserva de " + hp() + "; para torná-la primário use dbserver.sh promote " +
           r().string() + ". Nada foi mudado.\n",
       false},
      {"promote on a primary", "promote", p(), 1, "dbserver.sh: " + p().string() + " não é uma reserva; nada foi feito.\n",
       false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const Saida s = dbserver(c.comando, c.pasta, kPoolPequeno);
    EXPECT_EQ(s.status, c.status) << s.texto;
    if (c.parte)
      EXPECT_TRUE(contem(s.texto, c.texto)) << s.texto;
    else
      EXPECT_EQ(s.texto, c.texto);
    EXPECT_FALSE(fs::exists(nova)) << "something was made in " << nova;
  }
  // Both servers are what they were.
  EXPECT_EQ(linhaDe(situacao(p()), "papel:"), "papel: primário");
  EXPECT_EQ(linhaDe(situacao(r()), "papel:"), "papel: reserva de " + hp());
  EXPECT_EQ(linhaDe(situacao(r()), "último erro:"), "último erro: nenhum");
}

// A look at a backup beside the live database stays on the primary: nothing of it in the binary
// log, nothing on the standby. restore --replace, which the standby must follow, checks the room
// for the database and its binary log first.
TEST_F(ReservaTest, ASideRestoreStaysOnThePrimaryAndAReplaceWithoutRoomIsRefused) {
  TempDir pasta;
  const fs::path backup = pasta / "backup.sql";
  const auto d = runCommand("mariadb-dump --defaults-file=" + aspas((p() / "client.cnf").string()) +
                            " --single-transaction --hex-blob --databases corvanexdb > " + aspas(backup.string()) +
                            " 2>&1");
  ASSERT_EQ(d.status, 0) << d.output;

  // "restore DIR FILE DATABASE": the folder is the script's first argument here.
  const auto restaurarEm = [&](const fs::path& dir, const std::string& resto, const std::string& ambiente) {
    const auto x = runCommand("env -u CORVANEX_DB_NAME " + ambiente + " " + aspas(fonte("scripts/dbserver.sh").string()) +
                              " restore " + aspas(dir.string()) + " " + aspas(backup.string()) + " " + resto + " 2>&1");
    return Saida{x.status, x.output};
  };
  const Saida s = restaurarEm(r(), "corvanexdb_copia", "");
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.texto, "dbserver.sh: " + r().string() + " é a reserva de " + hp() +
                         ": restaure no primário; a reserva o segue. Nada foi feito.\n");

  esperarReserva(p(), r());
  const long long antes = tamanhoDoLog(p());
  const Saida ok = restaurarEm(p(), "corvanexdb_copia", "");
  ASSERT_EQ(ok.status, 0) << ok.texto;
  EXPECT_TRUE(contem(ok.texto, "Banco corvanexdb_copia restaurado de " + backup.string() +
                                   ".\nrestauração só neste servidor: a reserva não a recebe.\n"))
      << ok.texto;
  // A few bytes at most (the server's own events); the backup's rows, routines and migrations are
  // hundreds of kilobytes.
  EXPECT_LE(tamanhoDoLog(p()) - antes, 4096);
  const std::string existe =
      "SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name = 'corvanexdb_copia'";
  EXPECT_EQ(sql(p(), existe), "1\n");
  EXPECT_GT(std::stoi(sql(p(), "SELECT COUNT(*) FROM corvanexdb_copia.restauracao_registro")), 0);
  sql(p(), "INSERT INTO corvanexdb.venda_temp () VALUES ()");
  esperarReserva(p(), r());
  EXPECT_EQ(sql(r(), existe), "0\n");
  EXPECT_EQ(linhaDe(situacao(r()), "último erro:"), "último erro: nenhum");
  // The look ends by dropping it; IF EXISTS passes on the standby, which never had it.
  sql(p(), "DROP DATABASE IF EXISTS corvanexdb_copia");
  esperarReserva(p(), r());
  EXPECT_EQ(linhaDe(situacao(r()), "último erro:"), "último erro: nenhum");

  // restore --replace counts the database twice (its tables and the binary log).
  const auto copias = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(p()))
      if (e.path().filename().string().rfind("antes-da-restauracao-", 0) == 0) ++n;
    return n;
  };
  const std::string tabelas = sql(p(), "SELECT GROUP_CONCAT(CONCAT('corvanexdb.`', table_name, '`') ORDER BY table_name) "
                                       "FROM information_schema.tables WHERE table_schema = 'corvanexdb' "
                                       "AND table_type = 'BASE TABLE'");
  const std::string lista = tabelas.substr(0, tabelas.find('\n'));
  const std::string somasAntes = somas(p(), lista);
  const std::regex recusa("dbserver\\.sh: Espaço livre insuficiente em " +
                          std::regex_replace(p().string(), std::regex("[.^$|()\\[\\]{}*+?\\\\]"), "\\$&") +
                          ": a restauração precisa de cerca de ([0-9]+) MB \\(o banco e o log binário\\); nada foi mudado\\.\n"
                          "O PC da reserva precisa do mesmo espaço livre na pasta do servidor dele: ela recebe a "
                          "restauração pelo log binário\\.\n");
  const long long banco = std::stoll(sql(p(), "SELECT SUM(data_length + index_length) FROM information_schema.tables "
                                             "WHERE table_schema = 'corvanexdb'"));
  const struct {
    const char* caso;
    std::string livres;
    bool recusada;
  } casos[] = {
      {"no room at all", "0", true},
      {"room for the tables alone", std::to_string(banco + 1000000), true},
      {"room enough, then the operator does not confirm", "1000000000000000", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const Saida x = restaurarEm(p(), "corvanexdb --replace < /dev/null", "CORVANEX_RESTORE_FREE_BYTES=" + c.livres);
    EXPECT_EQ(x.status, 1) << x.texto;
    std::smatch m;
    if (c.recusada) {
      ASSERT_TRUE(std::regex_match(x.texto, m, recusa)) << x.texto;
      EXPECT_GE(std::stoll(m[1].str()) * 1000000, 2 * banco);
    } else {
      EXPECT_TRUE(contem(x.texto, "Nada foi alterado.")) << x.texto;
      EXPECT_FALSE(contem(x.texto, "Espaço livre")) << x.texto;
    }
    EXPECT_EQ(copias(), 0) << "the safety copy is written only after the confirmation";
    EXPECT_EQ(somas(p(), lista), somasAntes);
  }
  esperarReserva(p(), r());
}

TEST_F(ReservaTest, APlainStartKeepsEachRoleAndTheStandbyFollowsAgain) {
  // What an older version left: the CA's key in reserva/ and in the standby's tls/. Each goes at
  // the next start of its server; the standby keeps serving with its certificate.
  fs::copy_file(p() / "tls" / "ca-key.pem", p() / "reserva" / "ca-key.pem", fs::copy_options::overwrite_existing);
  fs::copy_file(p() / "tls" / "ca-key.pem", r() / "tls" / "ca-key.pem", fs::copy_options::overwrite_existing);
  for (const fs::path& pasta : {r(), p()}) {
    SCOPED_TRACE(pasta.string());
    ASSERT_EQ(dbserver("stop", pasta).status, 0);
    const Saida s = dbserver("start", pasta, kPoolPequeno);
    ASSERT_EQ(s.status, 0) << s.texto;
    // A primary that has its standby is not told the first step again.
    EXPECT_FALSE(contem(s.texto, "próximo passo")) << s.texto;
  }
  auto root = abrir(noServidor(primario_->socket(), "corvanexdb"));
  testsupport::recriarUsuario(*root, "Depois", "depois", "Depois-9", 2);
  esperarReserva(p(), r());
  EXPECT_EQ(contasDoPrograma(r()), contasDoPrograma(p()));
  EXPECT_EQ(linhaDe(situacao(p()), "papel:"), "papel: primário");
  EXPECT_EQ(situacao(r()), "0\nem execução\npapel: reserva de " + hp() + "\natraso: 0 s\núltimo erro: nenhum\nlog binário: …\n");
  EXPECT_EQ(sql(r(), "SELECT @@read_only"), "1\n");
  EXPECT_EQ(semChaveDaCa(p(), {r(), p() / "reserva"}), "");
  // The primary asked its standby at that start, and it answered as this primary's.
  EXPECT_TRUE(contem(ler(p() / "reserva.estado"), "resposta=confirmada\n"));
}

// A standby that stops answering (its server frozen, as a hung PC): a commit on the primary waits
// for it at most the semi-synchronous wait, keeping its row locks; a second till waiting for those
// locks gets them within its own lock wait. No statement fails.
TEST_F(ReservaTest, AFrozenStandbyDelaysOneCommitButFailsNoSaleAtAnotherTill) {
  sql(p(), "CREATE OR REPLACE TABLE corvanexdb.espera_reserva (id INT PRIMARY KEY, n INT NOT NULL)");
  sql(p(), "INSERT INTO corvanexdb.espera_reserva VALUES (1, 0)");
  esperarReserva(p(), r());
  std::string semi;
  for (int i = 0; i < 100 && semi != "ON\n"; ++i) {
    sql(p(), "UPDATE corvanexdb.espera_reserva SET n = n + 1");
    semi = sql(p(), "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                    "WHERE VARIABLE_NAME = 'RPL_SEMI_SYNC_MASTER_STATUS'");
    if (semi != "ON\n") std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(semi, "ON\n");
  const std::string pid = ler(r() / "mariadb.pid");
  ASSERT_EQ(runCommand("kill -STOP " + pid).status, 0);
  struct Descongela {
    std::string pid;
    ~Descongela() { runCommand("kill -CONT " + pid); }
  } descongela{pid};
  // Two tills, each with the program's lock wait, updating the same row one right after the other.
  const std::string caixa = "mariadb --defaults-file=" + aspas((p() / "client.cnf").string()) + " corvanexdb -e " +
                            aspas(DmDb::ajusteDeEspera() + "; UPDATE espera_reserva SET n = n + 1 WHERE id = 1") +
                            " 2>&1";
  testsupport::CommandResult primeiro, segundo;
  std::thread um([&] { primeiro = runCommand(caixa); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  segundo = runCommand(caixa);
  um.join();
  EXPECT_EQ(primeiro.status, 0) << primeiro.output;
  EXPECT_EQ(segundo.status, 0) << segundo.output;

  // The primary goes on alone: a level-1 user is told since when, as the server logged it; the
  // other levels are not.
  DmDb programa(noServidor(primario_->socket(), "corvanexdb"));
  std::optional<std::string> aviso;
  for (int i = 0; i < 50 && !aviso; ++i) {
    aviso = aviso_reserva::aviso(programa);
    if (!aviso) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(aviso.has_value());
  EXPECT_TRUE(std::regex_match(*aviso, std::regex("A reserva não confirma desde [0-3][0-9]/[01][0-9] [0-2][0-9]:[0-5][0-9]: "
                                                  "se este PC parar, vendas desde então podem faltar nela\\.")))
      << *aviso;
  // The last time the server logged that it went on alone.
  const std::string log = ler(p() / "mariadb.err");
  const std::regex desligou("([0-9]{4})-([0-9]{2})-([0-9]{2}) +([0-9]{1,2}):([0-9]{2}):[0-9]{2} [0-9]+ "
                            "\\[Note\\] Semi-sync replication switched OFF");
  std::smatch hora;
  for (std::sregex_iterator it(log.begin(), log.end(), desligou), fim; it != fim; ++it) hora = *it;
  ASSERT_FALSE(hora.empty()) << log;
  char esperado[16];
  std::snprintf(esperado, sizeof esperado, "%s/%s %02d:%s", hora[3].str().c_str(), hora[2].str().c_str(),
                std::stoi(hora[4].str()), hora[5].str().c_str());
  // Within the event's two seconds of the server's line (a minute's edge may lie between).
  const std::string dito = aviso->substr(std::string(aviso_reserva::kInicio).size(), 11);
  EXPECT_TRUE(dito == esperado || dito.substr(0, 9) == std::string(esperado).substr(0, 9)) << dito << " / " << esperado;
  for (const char* nivel : {"1", "2", "3"}) {
    SCOPED_TRACE(nivel);
    testsupport::ScriptedUi ui;
    aviso_reserva::avisar(programa, ui, nivel);
    EXPECT_EQ(ui.messages(), std::string(nivel) == "1" ? std::vector<std::string>{*aviso} : std::vector<std::string>{});
  }

  runCommand("kill -CONT " + pid);
  esperarReserva(p(), r());
  // The standby confirms again: the notice goes.
  for (int i = 0; i < 100 && aviso; ++i) {
    sql(p(), "UPDATE corvanexdb.espera_reserva SET n = n + 1");
    aviso = aviso_reserva::aviso(programa);
    if (aviso) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_FALSE(aviso.has_value()) << *aviso;
  sql(p(), "DROP TABLE corvanexdb.espera_reserva");
  esperarReserva(p(), r());
}

// A second standby seeded from the primary while the archive holds about 60 MB: its progress told
// as it goes, the archive's bytes carried whole, and an account made on the primary during the copy
// on the standby afterwards, the database copied once.
TEST_F(ReservaTest, TheSeedTellsItsProgressCarriesTheArchiveAsBytesAndTakesAnAccountMadeDuringIt) {
  encherArquivo(p(), 60, "semente-");
  const fs::path pasta = pastaNova("semente");
  const int porta = portaLivre();
  const Saida endereco = primario_->start("--standby-address 127.0.0.1:" + std::to_string(porta), kPoolPequeno);
  ASSERT_EQ(endereco.status, 0) << endereco.texto;
  TempDir saidas;
  const fs::path saida = saidas / "saida.txt";
  testsupport::CommandResult feita;
  std::thread semente([&] {
    feita = runCommand("env -u CORVANEX_DB_NAME -u CORVANEX_DB_PORT CORVANEX_DB_BUFFER_POOL=128M " +
                       aspas(fonte("scripts/dbserver.sh").string()) + " start --standby-of " + hp() + " --from " +
                       aspas((p() / "reserva").string()) + " --listen 127.0.0.1 --port " + std::to_string(porta) + " " +
                       aspas(pasta.string()) + " > " + aspas(saida.string()) + " 2>&1");
  });
  // Once the copy is under way (a line past 0 MB), an account is made on the primary.
  bool durante = false;
  for (int i = 0; i < 1500 && !durante; ++i) {
    durante = std::regex_search(ler(saida), std::regex("primário… [1-9][0-9]* MB"));
    if (!durante) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (durante) sql(p(), "CREATE USER 'corvanexdb.durante'@'%' IDENTIFIED BY 'Durante-9'");
  semente.join();
  const std::string texto = ler(saida);
  struct Remove {
    fs::path pasta;
    ~Remove() {
      dbserver("stop --remove", pasta);
      std::error_code ec;
      fs::remove(pasta.parent_path(), ec);
    }
  } remove{pasta};
  ASSERT_TRUE(durante) << texto;
  ASSERT_EQ(feita.status, 0) << texto;

  // The progress lines, in order: the first before any byte, the total the same in each, the
  // bytes never going back (a second copy would start again from 0), the last within 10 % of it.
  const std::regex linha("copiando o banco do primário… ([0-9]+) MB de cerca de ([0-9]+) MB");
  std::vector<std::pair<long, long>> linhas;
  for (std::sregex_iterator it(texto.begin(), texto.end(), linha), fim; it != fim; ++it)
    linhas.emplace_back(std::stol((*it)[1].str()), std::stol((*it)[2].str()));
  ASSERT_GE(linhas.size(), 3u) << texto;
  EXPECT_EQ(texto.rfind("copiando o banco do primário… 0 MB de cerca de ", 0), 0u) << texto;
  const long total = linhas.front().second;
  EXPECT_GE(total, 60) << texto;
  for (size_t i = 1; i < linhas.size(); ++i) {
    EXPECT_EQ(linhas[i].second, total) << texto;
    EXPECT_GE(linhas[i].first, linhas[i - 1].first) << texto;
  }
  EXPECT_GE(linhas.back().first * 10, total * 9) << texto;
  EXPECT_LE(linhas.back().first * 10, total * 11) << texto;

  // Every archive row with the primary's bytes; the account made during the copy there, with its
  // password; the replication running without an error.
  esperarReserva(p(), pasta);
  EXPECT_EQ(somasDoArquivo(pasta), somasDoArquivo(p()));
  EXPECT_EQ(sql(pasta, "SELECT COUNT(*) FROM corvanexdb.nfe_xml WHERE CHAVE_UNICA LIKE 'semente-%'"), "60\n");
  EXPECT_EQ(contasDoPrograma(pasta), contasDoPrograma(p()));
  EXPECT_TRUE(contem(contasDoPrograma(pasta), "corvanexdb.durante\t%\t*"));
  EXPECT_EQ(linhaDe(situacao(pasta), "último erro:"), "último erro: nenhum");
  sql(p(), "DROP USER 'corvanexdb.durante'@'%'");
  sql(p(), "DELETE FROM corvanexdb.nfe_xml WHERE CHAVE_UNICA LIKE 'semente-%'");
  esperarReserva(p(), pasta);
  EXPECT_EQ(contasDoPrograma(pasta), contasDoPrograma(p()));
  EXPECT_EQ(linhaDe(situacao(pasta), "último erro:"), "último erro: nenhum");
  // The suite's standby is the primary's again.
  const Saida volta = primario_->start("--standby-address 127.0.0.1:" + std::to_string(reserva_->porta()), kPoolPequeno);
  EXPECT_EQ(volta.status, 0) << volta.texto;
  esperarReserva(p(), r());
}

// Last: the pair is not a pair afterwards.
TEST_F(ReservaTest, PromoteWaitsForThePrimaryToStopThenMakesTheStandbyThePrimary) {
  const Saida cedo = dbserver("promote", r());
  EXPECT_EQ(cedo.status, 1);
  EXPECT_EQ(cedo.texto, "dbserver.sh: o primário " + hp() +
                            " ainda responde; pare-o antes (dbserver.sh stop) para não haver dois primários. Nada foi "
                            "feito.\n");
  EXPECT_EQ(linhaDe(situacao(r()), "papel:"), "papel: reserva de " + hp());

  // A note recorded on the primary right before it dies is on the standby.
  sql(p(), "INSERT INTO corvanexdb.venda_temp () VALUES ()");
  const std::string vendas = sql(p(), "SELECT COUNT(*) FROM corvanexdb.venda_temp");
  const auto morto = runCommand("kill -9 $(cat " + aspas((p() / "mariadb.pid").string()) + ")");
  ASSERT_EQ(morto.status, 0);
  for (int i = 0; i < 100 && dbserver("status", p()).status == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

  const Saida s = dbserver("promote", r(), kPoolPequeno);
  ASSERT_EQ(s.status, 0) << s.texto;
  EXPECT_TRUE(std::regex_search(s.texto, std::regex("a reserva aplicou tudo o que recebeu do primário \\(esperou [0-9]+ s\\)")))
      << s.texto;
  EXPECT_TRUE(contem(s.texto, " é agora o primário. Em cada estação, copie " + (r() / "estacao").string() +
                                  "/conexao.cnf e "))
      << s.texto;
  EXPECT_EQ(sql(r(), "SELECT COUNT(*) FROM corvanexdb.venda_temp"), vendas);
  const std::string agora = situacao(r());
  EXPECT_EQ(linhaDe(agora, "papel:"), "papel: primário");
  EXPECT_EQ(linhaDe(agora, "reservas:"), "reservas: 0");
  EXPECT_TRUE(contem(ler(r() / "papel.conf"), "\npapel=primario\n"));
  // Not a standby to the program any more; the old primary it replaced recorded by its server id.
  EXPECT_EQ(sql(r(), "SELECT @@read_only, (SELECT COUNT(*) FROM information_schema.tables "
                     "WHERE table_schema = 'vondrel_servidor' AND table_name = 'papel')"),
            "0\t0\n");
  std::string servidorAntigo = ler(p() / "papel.conf");
  servidorAntigo = servidorAntigo.substr(servidorAntigo.find("server_id=") + 10);
  servidorAntigo = servidorAntigo.substr(0, servidorAntigo.find('\n'));
  EXPECT_EQ(sql(r(), "SELECT servidor_id, endereco, banco FROM vondrel_servidor.substituicao"),
            servidorAntigo + "\t" + hp() + "\tcorvanexdb\n");
  // It takes writes, root's and a person's; and it writes the folder of its own future standby.
  sql(r(), "INSERT INTO corvanexdb.venda_temp () VALUES ()");
  const auto pessoa = runCommand("cd " + aspas((r() / "estacao").string()) +
                                 " && mariadb --defaults-file=conexao.cnf -u corvanexdb.gerente -pGerente-9 corvanexdb "
                                 "-e \"INSERT INTO venda_temp () VALUES ()\" 2>&1");
  EXPECT_EQ(pessoa.status, 0) << pessoa.output;
  EXPECT_TRUE(fs::exists(r() / "reserva" / "replicacao.cnf"));
  EXPECT_TRUE(contem(ler(r() / "estacao" / "conexao.cnf"), "port=" + std::to_string(reserva_->porta()) + "\n"));
  // The old primary's folder started as it is (the office PC back): refused before anything is
  // served, the server left stopped, and a station with the old file records nothing there.
  const std::string novo = "127.0.0.1:" + std::to_string(reserva_->porta());
  const Saida antigo = dbserver("start", p(), kPoolPequeno);
  EXPECT_EQ(antigo.status, 1);
  EXPECT_TRUE(std::regex_match(
      antigo.texto, std::regex("dbserver\\.sh: este servidor foi substituído pela reserva " + std::regex_replace(novo, std::regex("\\."), "\\.") +
                               " em [0-3][0-9]/[01][0-9]/20[0-9]{2} [0-2][0-9]:[0-5][0-9]; ele só volta como reserva, de uma "
                               "pasta vazia \\(dbserver\\.sh start DIR --standby-of " +
                               std::regex_replace(novo, std::regex("\\."), "\\.") + " --from …\\)\\. Nada foi iniciado\\.\n")))
      << antigo.texto;
  EXPECT_EQ(situacao(p()), "3\nparado\n");
  const auto naAntiga = runCommand("cd " + aspas((p() / "estacao").string()) +
                                   " && mariadb --defaults-file=conexao.cnf -u corvanexdb.gerente -pGerente-9 corvanexdb "
                                   "-e \"INSERT INTO venda_temp () VALUES ()\" 2>&1");
  EXPECT_NE(naAntiga.status, 0) << naAntiga.output;

  // The old primary comes back only as a standby of an empty folder.
  const Saida volta = dbserver("start --standby-of 127.0.0.1:" + std::to_string(reserva_->porta()) + " --from " +
                                   aspas((r() / "reserva").string()) + " --listen 127.0.0.1",
                               p(), kPoolPequeno);
  EXPECT_EQ(volta.status, 1);
  EXPECT_EQ(volta.texto,
            "dbserver.sh: " + p().string() + " já tem um banco; uma reserva começa numa pasta vazia. Nada foi apagado.\n");
  // From an empty folder it is let in as the standby of the promoted server: the promoted server
  // holds no CA key, so the standby brings a certificate of the shop's CA (whose key stayed on the
  // old primary's PC), made here as the shop would.
  TempDir certificado;
  const std::string ca = aspas((p() / "tls" / "ca.pem").string()), chave = aspas((p() / "tls" / "ca-key.pem").string());
  const auto feito = runCommand(
      "cd " + aspas(certificado.path().string()) +
      " && openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout key.pem -out req.csr "
      "-subj /CN=127.0.0.1 2>&1 && printf 'subjectAltName=IP:127.0.0.1\\n' > ext && openssl x509 -req -in req.csr -CA " +
      ca + " -CAkey " + chave + " -set_serial 7 -days 30 -extfile ext -out cert.pem 2>&1");
  ASSERT_EQ(feito.status, 0) << feito.output;
  const fs::path vazia = pastaNova("volta");
  const Saida comoReserva = dbserver("start --standby-of " + novo + " --from " + aspas((r() / "reserva").string()) +
                                         " --listen 127.0.0.1 --port " + std::to_string(portaLivre()) + " --cert " +
                                         aspas((certificado / "cert.pem").string()) + " --key " +
                                         aspas((certificado / "key.pem").string()) + " --ca " + ca,
                                     vazia, kPoolPequeno);
  EXPECT_EQ(comoReserva.status, 0) << comoReserva.texto;
  EXPECT_EQ(linhaDe(situacao(vazia), "papel:"), "papel: reserva de " + novo);
  dbserver("stop --remove", vazia);
  std::error_code ec;
  fs::remove(vazia.parent_path(), ec);
}


// A primary no standby registered with since its start waits for nobody: its start and a restart
// log no semi-sync timeout, a commit takes no wait, and status says so without the line that sales
// may be missing from it: "sem reserva" when it knows no standby at all, "nenhuma reserva conectada
// desde o início" when it knows one (its address given at the start) that has not connected.
TEST(PrimarioSemReserva, APrimaryWithoutAStandbyWaitsForNobodyAndSaysSo) {
  const struct {
    const char* caso;
    std::string opcoes;
    const char* linha;
  } casos[] = {
      {"a primary that knows no standby", "--primary", "semissíncrona: sem reserva"},
      {"a primary whose standby never connected",
       "--primary --standby-address 127.0.0.1:" + std::to_string(portaLivre()),
       "semissíncrona: nenhuma reserva conectada desde o início"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    ServidorEmRede primario(c.opcoes);
    for (const char* vez : {"the first start", "a restart"}) {
      SCOPED_TRACE(vez);
      if (std::string(vez) == "a restart") {
        ASSERT_EQ(primario.stop().status, 0);
        const Saida s = primario.start("", kPoolPequeno);
        ASSERT_EQ(s.status, 0) << s.texto;
      }
      sql(primario.pasta(), "CREATE TABLE IF NOT EXISTS corvanexdb.sem_reserva (id INT AUTO_INCREMENT PRIMARY KEY)");
      // The commit's time as the server counts it (a wait for a standby would be the 2 s timeout).
      const std::string micros = sql(primario.pasta(), "SET @t = NOW(6); INSERT INTO corvanexdb.sem_reserva () VALUES (); "
                                                       "SELECT TIMESTAMPDIFF(MICROSECOND, @t, NOW(6))");
      EXPECT_LT(std::stoll(micros), 1000000) << micros;
      EXPECT_FALSE(contem(ler(primario.pasta() / "mariadb.err"), "Timeout waiting for reply of binlog"));
      const std::string status = situacao(primario.pasta());
      EXPECT_EQ(linhaDe(status, "papel:"), "papel: primário");
      EXPECT_EQ(linhaDe(status, "reservas:"), "reservas: 0");
      EXPECT_EQ(linhaDe(status, "semissíncrona:"), c.linha);
      EXPECT_EQ(linhaDe(status, "log binário:"), "log binário: …");
      EXPECT_FALSE(contem(status, "podem faltar")) << status;
    }
  }
}

// The dump tool's options of each dump the script makes, as the script names them: one consistent
// read, the archive as the bytes it holds, no blob in hexadecimal.
TEST(OpcoesDosDumps, EachDumpOfTheScriptReadsOnceAndCarriesTheArchiveAsBytes) {
  const std::string parte = aspas(fonte("scripts/dbserver/dump_options.sh").string());
  const auto r = runCommand("bash -c 'source \"$1\"; for n in $(dump_names); do printf \"%s: \" \"$n\"; "
                            "dump_options \"$n\" | tr \"\\n\" \" \"; echo; done' _ " + parte + " 2>&1");
  ASSERT_EQ(r.status, 0) << r.output;
  const struct {
    const char* dump;
    std::vector<std::string> tem;
  } casos[] = {
      {"seed", {"--routines", "--triggers", "--events", "--gtid", "--master-data=2"}},
      {"antes-de-trocar", {"--skip-routines", "--skip-triggers"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.dump);
    const std::string opcoes = linhaDe(r.output, std::string(c.dump) + ":") + " ";
    ASSERT_NE(opcoes, " ") << r.output;
    std::vector<std::string> tem = c.tem;
    tem.push_back("--single-transaction");
    tem.push_back("--default-character-set=binary");
    for (const std::string& o : tem) EXPECT_TRUE(contem(opcoes, " " + o + " ")) << o << " in " << opcoes;
    EXPECT_FALSE(contem(opcoes, "--hex-blob")) << opcoes;
  }
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 2) << r.output;
}
