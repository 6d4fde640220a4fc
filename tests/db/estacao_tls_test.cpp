// A station whose root folder holds only the copied station files (conexao.cnf and ca.pem, no
// account in them), against a server of scripts/dbserver.sh serving the loopback over TLS: nothing
// opens until a person logs in, and then the program and the backup's dump connect over verified
// TLS as that person's own account; a closed port and a failed TLS check each read as their
// sentence, with the driver's text after it.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "app/admin/frm_consulta.h"
#include "app/app_context.h"
#include "app/database_dump.h"
#include "app/dm_db.h"
#include "app/frm_login.h"
#include "app/frm_nova_senha.h"
#include "app/janelas.h"
#include "app/window_factory.h"
#include "platform/clock.h"
#include "platform/db/client_option_file.h"
#include "platform/db/connect_failure.h"
#include "platform/db/connection_settings.h"
#include "platform/db/db_session.h"
#include "tests/db/banco_de_teste.h"
#include "tests/db/servidor_proprio.h"
#include "tests/support/contas_de_teste.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/run_command.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace dbtest;
using platform::db::ConnectionSettings;
using platform::db::DbSession;
using testsupport::ScopedEnv;
using testsupport::TempDir;

// A port nothing listens on while the test runs: a socket bound to it without listening.
class PortaFechada {
 public:
  PortaFechada() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
      throw std::runtime_error("cannot bind a loopback port");
    porta_ = ntohs(a.sin_port);
  }
  ~PortaFechada() { ::close(fd_); }
  int porta() const { return porta_; }

 private:
  int fd_ = -1;
  int porta_ = 0;
};

// The server of this program: scripts/dbserver.sh start --listen 127.0.0.1 --port P, started on
// first use and removed at the end of the run.
class ServidorDeRede {
 public:
  static ServidorDeRede& instancia() {
    static ServidorDeRede s;
    return s;
  }
  fs::path pasta() const { return raiz_ / "mysql"; }
  fs::path estacao() const { return pasta() / "estacao"; }
  int porta() const { return porta_; }
  // root, on the server's socket.
  ConnectionSettings root(const std::string& banco = "corvanexdb") const { return noServidor(pasta() / "mysql.sock", banco); }

 private:
  ServidorDeRede() {
    const char* base = std::getenv("CORVANEX_TEST_TMP");
    raiz_ = (base && *base ? fs::path(base) : fs::temp_directory_path()) / ("rede-" + std::to_string(::getpid()));
    if ((raiz_ / "mysql" / "mysql.sock").string().size() > 100)
      raiz_ = fs::temp_directory_path() / ("vondrel-rede-" + std::to_string(::getpid()));
    {
      PortaFechada livre;  // an ephemeral port free a moment ago
      porta_ = livre.porta();
    }
    const Saida r = dbserver("start --listen 127.0.0.1 --port " + std::to_string(porta_), pasta());
    if (r.status != 0) throw std::runtime_error("dbserver.sh start --listen: " + r.texto);
    iniciado() = this;
  }

 public:
  static ServidorDeRede*& iniciado() {
    static ServidorDeRede* s = nullptr;
    return s;
  }
  void parar() {
    const Saida r = dbserver("stop --remove", pasta());
    if (r.status != 0) ADD_FAILURE() << "dbserver.sh stop --remove: " << r.texto;
    std::error_code ec;
    fs::remove(raiz_, ec);
  }

 private:
  fs::path raiz_;
  int porta_ = 0;
};

class Parada : public ::testing::Environment {
 public:
  void TearDown() override {
    if (auto* s = ServidorDeRede::iniciado()) s->parar();
  }
};
[[maybe_unused]] ::testing::Environment* const kParada = ::testing::AddGlobalTestEnvironment(new Parada);

std::string ler(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void gravar(const fs::path& p, const std::string& texto, fs::perms modo = fs::perms::owner_read | fs::perms::owner_write) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << texto;
  fs::permissions(p, modo);
}

// The station's file with `de` replaced by `para` (the first time it occurs).
std::string trocado(std::string texto, const std::string& de, const std::string& para) {
  const auto p = texto.find(de);
  if (p == std::string::npos) throw std::runtime_error("'" + de + "' not in the station file");
  return texto.replace(p, de.size(), para);
}

std::string valor(DbSession& s, const std::string& sql) { return s.scalar(sql).toString().toStdString(); }

// A station's root folder holding only the server's station files, as the shop copies them, and
// none of the database variables of the test's environment.
class EstacaoTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    servidor = &ServidorDeRede::instancia();
    cnf = ler(servidor->estacao() / "conexao.cnf");
    gravar(raiz / "conexao.cnf", cnf);
    fs::copy_file(servidor->estacao() / "ca.pem", raiz / "ca.pem");
  }
  // The settings the program takes from the root folder.
  ConnectionSettings settings() { return ConnectionSettings::fromEnvironment(); }
  // A person of this server with their own account (made once per login, as the users window
  // makes it).
  void pessoa(const std::string& login, const std::string& senha, int nivel) {
    auto root = abrir(servidor->root());
    if (valor(*root, "select count(*) from usuario where LOGIN_USER = '" + login + "'") == "0")
      testsupport::recriarUsuario(*root, "Pessoa " + login, login, senha, nivel);
  }
  // The program's connect at the login of the cashier "caixa", or the text it fails with.
  std::string erroAoConectar() {
    pessoa("caixa", "Caixa-9", 3);
    try {
      DmDb db;
      const DmDb::ResultadoEntrada r = db.entrar("caixa", "Caixa-9");
      return r.situacao == DmDb::Entrada::Aceito ? "(connected)" : r.texto;
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  std::string lugar() const { return "127.0.0.1:" + std::to_string(servidor->porta()); }

  ServidorDeRede* servidor = nullptr;
  std::string cnf;
  TempDir raiz;
  ScopedEnv root_{"CORVANEX_ROOT", raiz.path().c_str()};
  ScopedEnv socket_{"CORVANEX_DB_SOCKET", nullptr}, host_{"CORVANEX_DB_HOST", nullptr},
      port_{"CORVANEX_DB_PORT", nullptr}, user_{"CORVANEX_DB_USER", nullptr},
      password_{"CORVANEX_DB_PASSWORD", nullptr}, name_{"CORVANEX_DB_NAME", nullptr};
};

}  // namespace

TEST_F(EstacaoTlsTest, TheCopiedFilesNameTheServerAndThePersonsLoginOpensItOverCheckedTls) {
  // The file holds where the server is, how to check it and the database; nothing that opens it.
  for (const char* chave : {"\nuser", "\npassword", "consulta-"}) EXPECT_EQ(cnf.find(chave), std::string::npos) << cnf;
  EXPECT_NE(cnf.find("\nhost=127.0.0.1\n"), std::string::npos) << cnf;
  EXPECT_NE(cnf.find("\nssl-ca=ca.pem\nssl-verify-server-cert\n"), std::string::npos) << cnf;
  EXPECT_NE(cnf.find("\n[vondrel]\ndatabase=corvanexdb\n"), std::string::npos) << cnf;
  EXPECT_EQ(fs::status(servidor->estacao() / "conexao.cnf").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  const ConnectionSettings s = settings();
  ASSERT_TRUE(s.tls);
  ASSERT_TRUE(s.precisaLogin());
  EXPECT_EQ(s.sslCa, (raiz / "ca.pem").string());
  EXPECT_EQ(s.place(), lugar());

  DmDb db;
  EXPECT_FALSE(db.session().isOpen());
  // The seeded administrator of a server that serves the network has a temporary password: the
  // login asks for a new one, changed over the same checked TLS, and logs in with it.
  testsupport::ScriptedUi ui;
  FrmLogin login(db, ui);
  login.FormCreate();
  login.EdtLogin = "admin";
  login.EdtSenha = "admin";
  login.BtnEntrarClick();
  EXPECT_FALSE(login.bValidLogin);
  EXPECT_TRUE(ui.messages().empty()) << ui.messages()[0];
  ASSERT_EQ(ui.windows.size(), 1u);
  ASSERT_EQ(ui.windows[0].window, janela::FrmNovaSenha);
  FrmNovaSenha nova(db, ui);
  nova.FormCreate(ui.windows[0].args);
  nova.EdtSenha = nova.EdtCSenha = "Admin-TLS 1";
  nova.BtnOkClick();
  EXPECT_TRUE(ui.messages().empty()) << ui.messages()[0];
  ASSERT_TRUE(nova.resultado().accepted);
  EXPECT_EQ(nova.resultado().fields.text("sPermi"), "1");
  EXPECT_EQ(db.entrar("admin", "admin").situacao, DmDb::Entrada::Recusado);
  EXPECT_EQ(db.entrar("admin", "Admin-TLS 1").situacao, DmDb::Entrada::Aceito);
  EXPECT_NE(valor(db.session(), "select variable_value from information_schema.session_status "
                                "where variable_name = 'Ssl_cipher'"),
            "");
  EXPECT_EQ(valor(db.session(), "select current_user()").rfind("corvanexdb.admin@", 0), 0u);
  EXPECT_EQ(valor(db.session(), "select count(*) from usuario where LOGIN_USER = 'admin'"), "1");

  // The free query of the level-1 user, at this station: the user's own account over the same
  // checked TLS, with the role that only reads.
  testsupport::ScriptedUi consultaUi;
  UsuarioLogado usuario{"admin", "1", "1"};
  platform::FixedClock relogio{platform::DateTime(2026, 1, 12, 15, 30, 45)};
  WindowFactory janelas;
  AppContext ctx{db, usuario, relogio, janelas};
  FrmConsulta consulta(ctx, consultaUi);
  ASSERT_TRUE(consulta.FormCreate());
  consulta.Memo1 =
      "select substring_index(current_user(), '@', 1), current_role(), variable_value from "
      "information_schema.session_status where variable_name = 'Ssl_cipher'";
  consulta.executarConsulta();
  EXPECT_TRUE(consultaUi.messages().empty()) << consultaUi.messages()[0];
  ASSERT_EQ(consulta.minhaqry.rowCount(), 1);
  EXPECT_EQ(consulta.minhaqry.data(consulta.minhaqry.index(0, 0)).toString().toStdString(), "corvanexdb.admin");
  EXPECT_EQ(consulta.minhaqry.data(consulta.minhaqry.index(0, 1)).toString().toStdString(), "corvanexdb#leitura");
  EXPECT_NE(consulta.minhaqry.data(consulta.minhaqry.index(0, 2)).toString().toStdString(), "");
}

// The station file opens nothing before the login, and the session is then the person's own
// account over the checked TLS, the level its role's; the server's refusals are the login's one
// sentence, a temporary password the new password's road. A station file of an earlier version,
// with the shared accounts and their passwords, only points at the server: the same road.
class ArquivoDaEstacaoTest : public EstacaoTlsTest, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Versoes, ArquivoDaEstacaoTest, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "FileOfAnEarlierVersion" : "FileAsWritten"; });

TEST_P(ArquivoDaEstacaoTest, NothingOpensButThePersonsOwnLogin) {
  if (GetParam()) {
    const std::string antigo =
        trocado(trocado(cnf, "\n[client]\n", "\n[client]\nuser=vondrel_estacao\npassword=Antiga-senha-da-estacao\n"),
                "\n[vondrel]\n", "\n[vondrel]\nconsulta-user=corvanex_consulta\nconsulta-password=Antiga-consulta\n");
    gravar(raiz / "conexao.cnf", antigo);
    // What the old file names is gone from the server.
    const auto r = testsupport::runCommand("cd '" + raiz.path().string() +
                                           "' && mariadb --defaults-file=conexao.cnf -N -B -e 'select 1' 2>&1");
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Access denied for user 'vondrel_estacao'"), std::string::npos) << r.output;
  }
  ASSERT_TRUE(settings().precisaLogin());
  auto root = abrir(servidor->root());
  const int caixa = testsupport::recriarUsuario(*root, "Caixa TLS", "caixa tls", "Caixa-1", 3);
  testsupport::recriarUsuario(*root, "Parado TLS", "parado tls", "Parado-1", 2, false);
  testsupport::recriarUsuario(*root, "Novo TLS", "novo tls", "x", 2);
  testsupport::tornarProvisoria(*root, "novo tls", "Prov-TLS");
  root->exec("update parametros set impressora = 'Balcao TLS'");

  DmDb db;  // opens nothing: no account to open it with
  EXPECT_FALSE(db.session().isOpen());
  EXPECT_EQ(db.nomeimpressora, "");
  struct Caso {
    const char* login;
    const char* senha;
    DmDb::Entrada situacao;
  } casos[] = {
      {"caixa tls", "caixa-1", DmDb::Entrada::Recusado},
      {"ninguem", "Caixa-1", DmDb::Entrada::Recusado},
      {"parado tls", "Parado-1", DmDb::Entrada::Recusado},
      {"novo tls", "Prov-TLS", DmDb::Entrada::SenhaProvisoria},
      {"Caixa TLS", "Caixa-1", DmDb::Entrada::Aceito},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.login) + "/" + c.senha);
    const DmDb::ResultadoEntrada r = db.entrar(c.login, c.senha);
    EXPECT_EQ(r.situacao, c.situacao) << r.texto;
    if (c.situacao == DmDb::Entrada::Recusado) {
      EXPECT_EQ(r.texto, DmDb::kMsgLoginInvalido);
    }
    // A refused attempt leaves nothing open and no password kept.
    if (c.situacao != DmDb::Entrada::Aceito) {
      EXPECT_FALSE(db.session().isOpen());
      EXPECT_EQ(db.session().settings().password, "");
    } else {
      EXPECT_EQ(r.id, std::to_string(caixa));
      EXPECT_EQ(r.login, "caixa tls");
      EXPECT_EQ(r.nivel, "3");
    }
  }
  EXPECT_EQ(valor(db.session(), "select substring_index(user(), '@', 1)"), "corvanexdb.caixa~20tls");
  EXPECT_NE(valor(db.session(), "show session status like 'Ssl_cipher'"), "");
  // Read once the person is in.
  EXPECT_EQ(valor(*root, "select count(*) from parametros where impressora = 'Balcao TLS'"), "1");
  EXPECT_EQ(db.nomeimpressora, "Balcao TLS");
  EXPECT_EQ(valor(*root, "select ACESSO from usuario where USUARIO_ID = " + std::to_string(caixa)), "1");

  // The temporary password changed over TLS by the server's own client; then the login goes on.
  testsupport::ScriptedUi ui;
  FrmNovaSenha nova(db, ui);
  nova.FormCreate({{"login", "novo tls"}, {"senha", "Prov-TLS"}});
  nova.EdtSenha = nova.EdtCSenha = "Novo-TLS 2";
  nova.BtnOkClick();
  EXPECT_TRUE(ui.messages().empty()) << ui.messages()[0];
  EXPECT_TRUE(nova.resultado().accepted);
  EXPECT_EQ(nova.resultado().fields.text("sPermi"), "2");
  EXPECT_EQ(valor(db.session(), "select substring_index(user(), '@', 1)"), "corvanexdb.novo~20tls");
  EXPECT_EQ(db.entrar("novo tls", "Prov-TLS").situacao, DmDb::Entrada::Recusado);
  // Every host entry took the new password: at the server's own socket too.
  platform::db::ConnectionSettings local = servidor->root();
  local.user = "corvanexdb.novo~20tls";
  local.password = "Novo-TLS 2";
  EXPECT_NO_THROW(abrir(local));
  root->exec("delete from usuario where LOGIN_USER in ('caixa tls', 'parado tls', 'novo tls')");
}

TEST_F(EstacaoTlsTest, EachFailureReadsAsItsSentenceWithTheDriversTextAfterIt) {
  using namespace platform::db;
  PortaFechada fechada;
  const std::string porta = "port=" + std::to_string(servidor->porta());
  const std::string outraAutoridade = (raiz / "outra-ca.pem").string();
  {
    // A CA of its own, that never issued the server's certificate.
    const auto r = testsupport::runCommand(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=Outra "
        "-keyout '" + (raiz / "outra-ca.key").string() + "' -out '" + outraAutoridade + "' 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
  }
  struct Caso {
    const char* nome;
    std::string arquivo;  // the station file
    std::string frase;
  } casos[] = {
      {"closed port", trocado(cnf, porta, "port=" + std::to_string(fechada.porta())),
       msgServidorNaoRespondeu("127.0.0.1:" + std::to_string(fechada.porta()))},
      {"another CA", trocado(cnf, "ssl-ca=ca.pem", "ssl-ca=outra-ca.pem"), msgTlsFalhou(lugar(), kMotivoOutraAutoridade)},
      // 127.1 reaches 127.0.0.1, but is not a name the certificate holds.
      {"a name the certificate does not hold", trocado(cnf, "host=127.0.0.1", "host=127.1"),
       msgTlsFalhou("127.1:" + std::to_string(servidor->porta()), kMotivoNomeNaoConfere)},
      {"ssl-ca missing", trocado(cnf, "ssl-ca=ca.pem", "ssl-ca=falta.pem"),
       msgTlsFalhou(lugar(), motivoCaNaoEncontrado((raiz / "falta.pem").string()))},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    gravar(raiz / "conexao.cnf", c.arquivo);
    const std::string erro = erroAoConectar();
    const std::string cabeca = c.frase + "\r\nDetalhes: ";
    EXPECT_EQ(erro.substr(0, cabeca.size()), cabeca) << erro;
    EXPECT_GT(erro.size(), cabeca.size()) << "the driver's text follows";
    EXPECT_EQ(erro.find("Caixa-9"), std::string::npos);
  }
}

TEST_F(EstacaoTlsTest, AServerThatOffersNoTlsIsRefusedBeforeTheAccountIsSent) {
  // A server's greeting without TLS among its capabilities.
  testsupport::LoopbackListener escuta("sem-tls");
  std::thread servidorSemTls([&] {
    int c = ::accept(escuta.fd(), nullptr, nullptr);
    if (c < 0) return;
    std::string p;
    p += '\x0a';
    p += std::string("5.5.5-10.11.19-MariaDB") + '\0';
    p += std::string("\x01\x00\x00\x00", 4);  // thread id
    p += "abcdefgh";
    p += '\0';
    p += std::string("\x08\x82", 2);  // CONNECT_WITH_DB, PROTOCOL_41, SECURE_CONNECTION: no SSL
    p += '\x21';                      // utf8
    p += std::string("\x02\x00", 2);  // autocommit
    p += std::string("\x08\x00", 2);  // PLUGIN_AUTH
    p += '\x15';
    p += std::string(10, '\0');
    p += "ijklmnopqrst";
    p += '\0';
    p += std::string("mysql_native_password") + '\0';
    std::string pacote;
    pacote += static_cast<char>(p.size() & 0xff);
    pacote += static_cast<char>((p.size() >> 8) & 0xff);
    pacote += static_cast<char>(0);
    pacote += static_cast<char>(0);
    pacote += p;
    (void)!::write(c, pacote.data(), pacote.size());
    char buf[512];
    std::string recebido;
    for (ssize_t n; (n = ::read(c, buf, sizeof buf)) > 0;) recebido.append(buf, static_cast<size_t>(n));
    ::close(c);
    // Nothing of the account reached it.
    EXPECT_EQ(recebido.find("corvanexdb.caixa"), std::string::npos);
  });
  gravar(raiz / "conexao.cnf", trocado(cnf, "port=" + std::to_string(servidor->porta()), "port=" + std::to_string(escuta.port())));
  const std::string erro = erroAoConectar();
  servidorSemTls.join();
  const std::string cabeca =
      platform::db::msgTlsFalhou("127.0.0.1:" + std::to_string(escuta.port()), platform::db::kMotivoSemTls) +
      "\r\nDetalhes: ";
  EXPECT_EQ(erro.substr(0, cabeca.size()), cabeca) << erro;
}

TEST_F(EstacaoTlsTest, AServerThatNeverAnswersEndsInTheUnreachableSentenceInsteadOfFreezingTheLogin) {
  // The system takes the connection into the listener's queue; nothing ever answers on it.
  testsupport::LoopbackListener mudo("mudo");
  gravar(raiz / "conexao.cnf", trocado(cnf, "port=" + std::to_string(servidor->porta()), "port=" + std::to_string(mudo.port())));
  const std::string erro = erroAoConectar();
  const std::string cabeca =
      platform::db::msgServidorNaoRespondeu("127.0.0.1:" + std::to_string(mudo.port())) + "\r\nDetalhes: ";
  EXPECT_EQ(erro.substr(0, cabeca.size()), cabeca) << erro;
}

TEST_F(EstacaoTlsTest, TheLoginDialogShowsTheSentenceInsideItsMessage) {
  pessoa("caixa", "Caixa-9", 3);
  gravar(raiz / "conexao.cnf", trocado(cnf, "ssl-ca=ca.pem", "ssl-ca=falta.pem"));
  DmDb db;
  testsupport::ScriptedUi ui;
  FrmLogin login(db, ui);
  login.FormCreate();
  login.EdtLogin = "caixa";
  login.EdtSenha = "Caixa-9";
  login.BtnEntrarClick();
  ASSERT_EQ(ui.messages().size(), 1u);
  const std::string cabeca =
      "Erro ao tentar conectar com o Banco de Dados\r\nMensagem Original:\r\n" +
      platform::db::msgTlsFalhou(lugar(), platform::db::motivoCaNaoEncontrado((raiz / "falta.pem").string())) +
      "\r\nDetalhes: ";
  EXPECT_EQ(ui.messages()[0].substr(0, cabeca.size()), cabeca) << ui.messages()[0];
  EXPECT_FALSE(login.bValidLogin);
}

TEST_F(EstacaoTlsTest, TheBackupsDumpRunsOverTheSameCheckedTlsWithThePersonsAccount) {
  pessoa("gerente", "Gerente-9", 1);
  DmDb db;
  ASSERT_EQ(db.entrar("gerente", "Gerente-9").situacao, DmDb::Entrada::Aceito);
  const ConnectionSettings daPessoa = db.session().settings();
  const fs::path destino = raiz / "backup.sql";
  {
    DatabaseDump dump(daPessoa);
    dump.start({"--single-transaction", "--routines", "--triggers", "corvanexdb"}, destino, false);
    EXPECT_EQ(dump.finish(), "");
  }
  const std::string sql = ler(destino);
  EXPECT_NE(sql.find("CREATE TABLE `usuario`"), std::string::npos);
  EXPECT_NE(sql.find("INSERT INTO `usuario`"), std::string::npos);

  // The tool checks the name too: a host the certificate does not hold stops it.
  ConnectionSettings outroNome = daPessoa;
  outroNome.host = "127.1";
  const fs::path outro = raiz / "outro.sql";
  DatabaseDump dump(outroNome);
  dump.start({"--single-transaction", "corvanexdb"}, outro, false);
  EXPECT_NE(dump.finish(), "");
  EXPECT_FALSE(fs::exists(outro));

  // The option file the tools get carries the person's account and the TLS road, and nothing of root.
  platform::db::ClientOptionFile opcoes(daPessoa);
  const std::string texto = ler(opcoes.path());
  EXPECT_NE(texto.find("user=\"corvanexdb.gerente\""), std::string::npos) << texto;
  EXPECT_NE(texto.find("ssl-verify-server-cert"), std::string::npos) << texto;
  EXPECT_NE(texto.find("ssl-ca=\"" + (raiz / "ca.pem").string() + "\""), std::string::npos) << texto;
}

#ifdef BENCH_RECORDS
// Two stations, each a process of bench_records with a root folder holding only the copied files,
// entering notes at once over TLS: every note whole, no number twice.
TEST_F(EstacaoTlsTest, TwoStationProcessesSavingNotesAtOnceKeepEveryNoteWholeWithNoNumberTwice) {
  TempDir outra;
  fs::copy_file(raiz / "conexao.cnf", outra / "conexao.cnf");
  fs::copy_file(raiz / "ca.pem", outra / "ca.pem");
  auto admin = abrir(servidor->root());
  const long long antes = admin->scalar("select coalesce(max(NOTA_ID), 0) from nota").toLongLong();
  constexpr int kNotas = 6, kItens = 4;
  // Both processes as one manager's own account (the bench makes its products first), named in
  // the account's variables.
  pessoa("gerente", "Gerente-9", 1);
  auto estacao = [&](const fs::path& r, const char* nome) {
    return "( cd '" + r.string() + "' && env -u CORVANEX_DB_SOCKET -u CORVANEX_DB_HOST -u CORVANEX_DB_PORT " +
           "-u CORVANEX_DB_NAME CORVANEX_DB_USER=corvanexdb.gerente CORVANEX_DB_PASSWORD=Gerente-9 CORVANEX_ROOT='" +
           r.string() + "' " +
           BENCH_RECORDS + " notes --notes " + std::to_string(kNotas) + " --items " + std::to_string(kItens) +
           " > saida 2> erros; echo $? > status ) & # " + nome + "\n";
  };
  const auto r = testsupport::runCommand("{ " + estacao(raiz.path(), "a") + estacao(outra.path(), "b") + " wait; }");
  ASSERT_EQ(r.status, 0);
  std::set<long long> ids;
  for (const fs::path& p : {raiz.path(), outra.path()}) {
    SCOPED_TRACE(p.string());
    EXPECT_EQ(ler(p / "status"), "0\n") << ler(p / "erros");
    std::istringstream saida(ler(p / "saida"));
    int notas = 0;
    for (std::string linha; std::getline(saida, linha);) {
      std::smatch m;
      if (!std::regex_match(linha, m, std::regex("nota ([0-9]+) total ([0-9.]+) save .*"))) continue;
      ++notas;
      const long long id = std::stoll(m[1]);
      EXPECT_TRUE(ids.insert(id).second) << "note " << id << " twice";
      const std::string n = std::to_string(id);
      EXPECT_EQ(valor(*admin, "select count(*) from movimento where NOTA_ID = " + n), std::to_string(kItens));
      EXPECT_NEAR(admin->scalar("select VALOR from nota where NOTA_ID = " + n).toDouble(), std::stod(m[2]), 0.005);
    }
    EXPECT_EQ(notas, kNotas) << ler(p / "saida");
  }
  EXPECT_EQ(valor(*admin, "select count(*) from nota where NOTA_ID > " + std::to_string(antes)),
            std::to_string(2 * kNotas));
  EXPECT_EQ(valor(*admin, "select count(*) from (select NUM_NOTA from nota where NOTA_ID > " + std::to_string(antes) +
                              " group by NUM_NOTA having count(*) > 1) d"),
            "0");
}
#endif
