// scripts/dbserver.sh start --listen: the private server serving the shop's network. TLS for every
// TCP client, root on the socket only, each person's own account holding what that person's level
// may do, and the station folder (conexao.cnf, ca.pem: the server, no account) that a later start
// keeps. Everything runs on the loopback; the clients are the MariaDB command-line tools, as a shop
// tests its file, and the program's own connection.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/admin/frm_cad_upd_usuario.h"
#include "app/admin/frm_vis_usuario.h"
#include "app/admin/regras_usuario.h"
#include "app/app_context.h"
#include "app/database_dump.h"
#include "app/dm_db.h"
#include "app/dm_usuario.h"
#include "app/janelas.h"
#include "app/window_factory.h"
#include "platform/clock.h"
#include "platform/db/conta_usuario.h"
#include "platform/db/client_option_file.h"
#include "platform/db/connection_settings.h"
#include "platform/db/db_session.h"
#include "platform/senha_hash.h"
#include "tests/db/banco_de_teste.h"
#include "tests/db/servidor_em_rede.h"
#include "tests/support/contas_de_teste.h"
#include "tests/support/run_command.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_ui.h"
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

// A query through a station folder's conexao.cnf (run in that folder, as the file says), with the
// file alone (no account: the client's default user) or as the account given ("-u... -p...").
Saida naEstacao(const fs::path& pasta, const std::string& sql, const std::string& conta = "") {
  return mariadb(pasta, "--defaults-file=conexao.cnf " + conta + " -N -B -e \"" + sql + "\"");
}

// A cashier (level 3) and a manager (level 1) of the shop, each with their own server account.
constexpr const char* kCaixa = "-ucorvanexdb.caixa -pCaixa-da-loja1";
constexpr const char* kGerente = "-ucorvanexdb.gerente -pGerente-da-loja1";
void pessoasDaLoja(const ServidorEmRede& s) {
  auto root = abrir(noServidor(s.socket(), "corvanexdb"));
  if (root->scalar("select count(*) from usuario where LOGIN_USER = 'caixa'").toInt() == 0)
    testsupport::recriarUsuario(*root, "Caixa", "caixa", "Caixa-da-loja1", 3);
  if (root->scalar("select count(*) from usuario where LOGIN_USER = 'gerente'").toInt() == 0)
    testsupport::recriarUsuario(*root, "Gerente", "gerente", "Gerente-da-loja1", 1);
}

// The program's connection as a station whose root holds the files of `estacao` alone.
struct ProgramaNaEstacao {
  explicit ProgramaNaEstacao(const fs::path& estacao) {
    fs::copy_file(estacao / "conexao.cnf", raiz / "conexao.cnf");
    fs::copy_file(estacao / "ca.pem", raiz / "ca.pem");
  }
  std::unique_ptr<DmDb> abrir() {
    ScopedEnv r("CORVANEX_ROOT", raiz.path().c_str());
    return std::make_unique<DmDb>();
  }
  TempDir raiz;
  ScopedEnv socket_{"CORVANEX_DB_SOCKET", nullptr}, host_{"CORVANEX_DB_HOST", nullptr},
      port_{"CORVANEX_DB_PORT", nullptr}, user_{"CORVANEX_DB_USER", nullptr},
      password_{"CORVANEX_DB_PASSWORD", nullptr}, name_{"CORVANEX_DB_NAME", nullptr};
};

// Another computer of the shop on the loopback: a relay that listens on 127.0.0.1 and reaches the
// server from 127.0.0.2, so the server sees a station's address (the client library cannot choose
// its own). Bytes pass untouched both ways, TLS included.
class DeOutroEndereco {
 public:
  explicit DeOutroEndereco(int portaDoServidor) : destino_(portaDoServidor) {
    escuta_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (escuta_ < 0 || ::bind(escuta_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(escuta_, 16) != 0 ||
        ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&a), &n) != 0 || ::pipe2(parar_, O_CLOEXEC) != 0)
      throw std::runtime_error("relay: cannot listen");
    porta_ = ntohs(a.sin_port);
    aceitador_ = std::thread([this] { aceitar(); });
  }
  ~DeOutroEndereco() {
    (void)!::write(parar_[1], "x", 1);
    aceitador_.join();
    for (auto& t : pares_) t.join();
    for (int fd : {escuta_, parar_[0], parar_[1]}) ::close(fd);
  }
  int porta() const { return porta_; }

 private:
  void aceitar() {
    for (;;) {
      pollfd p[2] = {{escuta_, POLLIN, 0}, {parar_[0], POLLIN, 0}};
      if (::poll(p, 2, -1) < 0 || p[1].revents) return;
      const int cliente = ::accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
      if (cliente < 0) continue;
      const int servidor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in de{}, para{};
      de.sin_family = para.sin_family = AF_INET;
      ::inet_pton(AF_INET, "127.0.0.2", &de.sin_addr);
      ::inet_pton(AF_INET, "127.0.0.1", &para.sin_addr);
      para.sin_port = htons(static_cast<uint16_t>(destino_));
      if (servidor < 0 || ::bind(servidor, reinterpret_cast<sockaddr*>(&de), sizeof de) != 0 ||
          ::connect(servidor, reinterpret_cast<sockaddr*>(&para), sizeof para) != 0) {
        ::close(cliente);
        if (servidor >= 0) ::close(servidor);
        continue;
      }
      pares_.emplace_back([this, cliente, servidor] { retransmitir(cliente, servidor); });
    }
  }
  void retransmitir(int a, int b) {
    char buf[16384];
    for (bool vivo = true; vivo;) {
      pollfd p[3] = {{a, POLLIN, 0}, {b, POLLIN, 0}, {parar_[0], POLLIN, 0}};
      if (::poll(p, 3, -1) < 0 || p[2].revents) break;
      for (int i = 0; i < 2 && vivo; ++i) {
        if (!p[i].revents) continue;
        const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
        vivo = n > 0 && ::send(p[1 - i].fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL) == n;
      }
    }
    ::close(a);
    ::close(b);
  }

  int destino_;
  int escuta_ = -1, porta_ = 0;
  int parar_[2] = {-1, -1};
  std::thread aceitador_;
  std::vector<std::thread> pares_;  // written by the accepting thread alone, joined after it
};

// A scripted operator whose windows a test works with its own hands.
class Operador : public testsupport::ScriptedUi {
 public:
  std::map<std::string, std::function<WindowResult(const WindowArgs&)>> maos;
  WindowResult openWindow(const std::string& window, const WindowArgs& args) override {
    auto it = maos.find(window);
    if (it == maos.end()) return ScriptedUi::openWindow(window, args);
    return it->second(args);
  }
};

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

TEST_F(DbserverRede, TheStationFileNamesTheServerAndOnlyAPersonsOwnAccountGetsInOverVerifiedTls) {
  pessoasDaLoja(s());
  const fs::path cnf = s().estacao() / "conexao.cnf";
  EXPECT_EQ(modo(cnf), 0600u);
  EXPECT_EQ(modo(s().pasta() / "tls" / "server-key.pem"), 0600u);
  EXPECT_EQ(modo(s().pasta() / "tls" / "ca-key.pem"), 0600u);
  EXPECT_EQ(readFile(s().estacao() / "ca.pem"), readFile(s().pasta() / "tls" / "ca.pem"));
  const std::string conteudo = readFile(cnf);
  EXPECT_TRUE(contem(conteudo, "\n[client]\nhost=127.0.0.1\nport=" + porta() +
                                   "\nssl-ca=ca.pem\nssl-verify-server-cert\ndefault-character-set=utf8mb4\n\n"
                                   "[vondrel]\ndatabase=corvanexdb\n"))
      << conteudo;
  for (const char* chave : {"\nuser", "\npassword", "consulta-"}) EXPECT_FALSE(contem(conteudo, chave)) << conteudo;
  EXPECT_TRUE(contem(conteudo, "It holds no password")) << conteudo;
  EXPECT_FALSE(fs::exists(s().pasta() / "senhas.cnf"));

  // The file alone opens nothing; a person's own account through it, over the checked TLS.
  Saida r = naEstacao(s().estacao(), "SELECT 1");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(contem(r.texto, "Access denied for user")) << r.texto;
  r = naEstacao(s().estacao(), kQuemEComo, kCaixa);
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_TRUE(contem(r.texto, "corvanexdb.caixa@% TLSv1.")) << r.texto;

  // Without TLS: refused, the person's account too.
  const std::string tcp = "--no-defaults -h127.0.0.1 -P" + porta();
  r = mariadb(s().estacao(), tcp + " --skip-ssl " + kCaixa + " -e 'SELECT 1'");
  EXPECT_NE(r.status, 0) << r.texto;
  EXPECT_TRUE(contem(r.texto, "ERROR")) << r.texto;
  // root over TCP, even with TLS and the fixed password: refused; on the socket: root@localhost.
  r = mariadb(s().estacao(), tcp + " --ssl-ca=ca.pem --ssl-verify-server-cert -uroot -p302219 -e 'SELECT 1'");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(contem(r.texto, "Access denied for user 'root'@'127.0.0.1'")) << r.texto;
  EXPECT_EQ(comoRoot(s(), "SELECT CURRENT_USER()"), "root@localhost\n");

  // A station trusting another CA does not take this server for the shop's.
  TempDir outra;
  autoridade(outra.path(), false);
  fs::copy_file(cnf, outra / "conexao.cnf");
  r = naEstacao(outra.path(), "SELECT 1", kCaixa);
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(contem(r.texto, "ERROR 2026")) << r.texto;

  // The program at a station: nothing open before the login, then the person's own account.
  ProgramaNaEstacao estacao(s().estacao());
  auto db = estacao.abrir();
  EXPECT_FALSE(db->session().isOpen());
  const auto entrada = db->entrar("caixa", "Caixa-da-loja1");
  ASSERT_EQ(entrada.situacao, DmDb::Entrada::Aceito) << entrada.texto;
  EXPECT_EQ(entrada.nivel, "3");
  EXPECT_EQ(db->getCampoTabela("select current_user()"), "corvanexdb.caixa@%");
}

// While the network is served the program on the server's own computer logs in as the person too,
// over the server's socket, with its own station file in the root folder whose private server
// this is: the account's entry at localhost, not the stations' one.
TEST_F(DbserverRede, TheServersOwnComputerLogsInAsThePersonOverTheSocketWithItsOwnStationFile) {
  pessoasDaLoja(s());
  const fs::path raiz = s().pasta().parent_path();
  const fs::path proprio = raiz / "conexao.cnf";
  ASSERT_TRUE(fs::exists(proprio));
  EXPECT_EQ(modo(proprio), 0600u);
  const std::string conteudo = readFile(proprio);
  EXPECT_TRUE(contem(conteudo, "\n[client]\nsocket=\"" + s().socket().string() +
                                   "\"\ndefault-character-set=utf8mb4\n\n[vondrel]\ndatabase=corvanexdb\n"))
      << conteudo;
  for (const char* chave : {"\nuser", "\npassword", "\nhost", "consulta-"}) EXPECT_FALSE(contem(conteudo, chave)) << conteudo;

  ScopedEnv naRaiz("CORVANEX_ROOT", raiz.c_str());
  ProgramaNaEstacao semVariaveis(s().estacao());  // only for its cleared variables
  const auto settings = platform::db::ConnectionSettings::fromEnvironment();
  EXPECT_TRUE(settings.precisaLogin());
  EXPECT_FALSE(settings.tls);
  EXPECT_EQ(settings.place(), s().socket().string());
  DmDb db;
  EXPECT_FALSE(db.session().isOpen());
  EXPECT_EQ(db.entrar("gerente", "errada").situacao, DmDb::Entrada::Recusado);
  const auto entrada = db.entrar("gerente", "Gerente-da-loja1");
  ASSERT_EQ(entrada.situacao, DmDb::Entrada::Aceito) << entrada.texto;
  EXPECT_EQ(entrada.nivel, "1");
  EXPECT_EQ(db.getCampoTabela("select concat(user(), ' ', current_user())"),
            "corvanexdb.gerente@localhost corvanexdb.gerente@localhost");
  // The server's own client reads the file as the program does.
  const Saida r = mariadb(raiz, "--defaults-file=conexao.cnf -ucorvanexdb.gerente -pGerente-da-loja1 -N -B -e "
                                "'SELECT CURRENT_USER()'");
  EXPECT_EQ(r.texto, "corvanexdb.gerente@localhost\n");
}

// The server counts wrong passwords per host entry of an account. Five at a station (another
// computer: 127.0.0.2 here) block the login at the stations; the program on the server's own
// computer logs in over its socket, the account's other entry, and there a level-1 person lifts
// the block in "Usuários" ("Alterar", saved with "Ativo" ticked), their own or another's; level 2
// and level 3 are refused. Every change of an account reaches both entries: a password changed at
// one road opens the other, a temporary password is expired at both.
TEST_F(DbserverRede, AStationsBlockStaysAtTheStationsAndTheServersOwnComputerLogsInAndUnlocksIt) {
  auto root = abrir(noServidor(s().socket(), "corvanexdb"));
  const auto pessoa = [&](const char* nome, const char* login, const char* senha, int nivel) {
    return testsupport::recriarUsuario(*root, nome, login, senha, nivel);
  };
  const long long dona = pessoa("Dona", "dona", "Dona-da-loja1", 1);
  const long long encarregado = pessoa("Encarregado", "encarregado", "Encarregado-2", 2);
  const long long repositor = pessoa("Repositor", "repositor", "Repositor-3", 3);
  const long long balconista = pessoa("Balconista", "balconista", "Balconista-3", 3);
  const auto entradas = [&](const char* login) {
    return comoRoot(s(), std::string("SELECT GROUP_CONCAT(Host, ':', JSON_VALUE(Priv, '$.password_last_changed') = 0 "
                                     "ORDER BY Host) FROM mysql.global_priv WHERE User = 'corvanexdb.") + login + "'");
  };
  EXPECT_EQ(entradas("balconista"), "%:0,localhost:0\n");

  // The station: its files, the server reached through the other address.
  DeOutroEndereco outro(s().porta());
  ProgramaNaEstacao estacao(s().estacao());
  {
    std::string cnf = readFile(estacao.raiz / "conexao.cnf");
    const std::string porta = "\nport=" + this->porta() + "\n";
    ASSERT_TRUE(contem(cnf, porta));
    cnf.replace(cnf.find(porta), porta.size(), "\nport=" + std::to_string(outro.porta()) + "\n");
    writeFile(estacao.raiz / "conexao.cnf", cnf);
  }
  auto naEstacao = estacao.abrir();
  const fs::path raiz = s().pasta().parent_path();
  const auto noServidorProprio = [&] {
    ScopedEnv naRaiz("CORVANEX_ROOT", raiz.c_str());
    return std::make_unique<DmDb>();
  };
  auto noPcDoServidor = noServidorProprio();
  const auto texto = [](DmDb& db, const std::string& login, const std::string& senha) {
    const auto r = db.entrar(login, senha);
    return r.situacao == DmDb::Entrada::Aceito ? std::string("entrou") : r.texto;
  };
  ASSERT_EQ(texto(*naEstacao, "dona", "Dona-da-loja1"), "entrou");
  EXPECT_EQ(naEstacao->getCampoTabela("select concat(user(), ' ', current_user())"),
            "corvanexdb.dona@127.0.0.2 corvanexdb.dona@%");

  // Five wrong passwords at the station for the owner and the cashier: the block's text there,
  // whatever is typed; at the server's computer both still log in.
  for (const char* login : {"dona", "balconista"}) {
    SCOPED_TRACE(login);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(texto(*naEstacao, login, "errada-" + std::to_string(i)), DmDb::kMsgLoginInvalido);
    const std::string bloqueado = DmDb::msgLoginBloqueado(login);
    EXPECT_EQ(texto(*naEstacao, login, login == std::string("dona") ? "Dona-da-loja1" : "Balconista-3"), bloqueado);
    EXPECT_EQ(texto(*naEstacao, login, "errada"), bloqueado);
  }
  EXPECT_EQ(texto(*noPcDoServidor, "balconista", "Balconista-3"), "entrou");
  EXPECT_EQ(noPcDoServidor->getCampoTabela("select user()"), "corvanexdb.balconista@localhost");

  // "Alterar" of user `alvo` in the users list of the person logged in on `db`, "Senha Atual"
  // typed, "Ativo" ticked, "Salvar": what the window showed of a refusal, or nothing.
  platform::FixedClock relogio{platform::DateTime(2026, 12, 17, 10, 0, 0)};
  WindowFactory janelas;
  const auto desbloquear = [&](DmDb& db, const std::string& login, long long id, const std::string& nivel,
                               long long alvo, const std::string& senhaDoAlvo) {
    DmUsuario dm(db);
    const UsuarioLogado usuario{login, std::to_string(id), nivel};
    AppContext ctx{db, usuario, relogio, janelas};
    ctx.dmUsuario = &dm;
    Operador operador;
    operador.maos[janela::FrmCadUpdUsuario] = [&](const WindowArgs&) {
      FrmCadUpdUsuario dlg(ctx, operador);
      dlg.FormCreate();
      dlg.EdtSenhaAnt = senhaDoAlvo;
      dlg.ATIVO = true;
      dlg.BtnGravarClick();
      return WindowResult{dlg.fecharSePedido() == ModalResult::Ok, {}};
    };
    FrmVisUsuario lista(ctx, operador);
    lista.FormCreate();
    lista.locat = alvo;
    lista.abrirLista();
    try {
      lista.abrir();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    const auto mostrado = operador.messages();
    return mostrado.empty() ? std::string() : mostrado.front();
  };

  // Level 2 at the server's computer, through the list; level 3 calling the routine itself: refused,
  // the block in place.
  auto doEncarregado = noServidorProprio();
  ASSERT_EQ(texto(*doEncarregado, "encarregado", "Encarregado-2"), "entrou");
  EXPECT_EQ(desbloquear(*doEncarregado, "encarregado", encarregado, "2", balconista, "Balconista-3"),
            regras_usuario::kMsgSoNivel1Desbloqueia);
  {
    auto comoRepositor = noServidor(s().socket(), "corvanexdb");
    comoRepositor.user = "corvanexdb.repositor";
    comoRepositor.password = "Repositor-3";
    platform::db::DbSession sessao(comoRepositor, "repositor-desbloqueia");
    std::string erro;
    ASSERT_TRUE(sessao.open(&erro)) << erro;
    try {
      sessao.exec("CALL vondrel_desbloquear_login(" + std::to_string(balconista) + ")");
      ADD_FAILURE() << "ran";
    } catch (const platform::db::DbError& e) {
      EXPECT_EQ(std::string(e.what()), regras_usuario::kMsgSoNivel1Desbloqueia);
    }
  }
  (void)repositor;
  EXPECT_EQ(texto(*naEstacao, "balconista", "Balconista-3"), DmDb::msgLoginBloqueado("balconista"));

  // The owner at the server's computer: logs in, lifts her own block and the cashier's.
  ASSERT_EQ(texto(*noPcDoServidor, "dona", "Dona-da-loja1"), "entrou");
  EXPECT_EQ(desbloquear(*noPcDoServidor, "dona", dona, "1", dona, "Dona-da-loja1"), "");
  EXPECT_EQ(desbloquear(*noPcDoServidor, "dona", dona, "1", balconista, "Balconista-3"), "");
  EXPECT_EQ(texto(*naEstacao, "dona", "Dona-da-loja1"), "entrou");
  EXPECT_EQ(texto(*naEstacao, "balconista", "Balconista-3"), "entrou");
  EXPECT_EQ(naEstacao->getCampoTabela("select user()"), "corvanexdb.balconista@127.0.0.2");

  // A password changed at the station opens the server's computer, and the other way round.
  EXPECT_EQ(naEstacao->alterarSenha("balconista", "Balconista-3", "Nova-na-estacao4"), "");
  EXPECT_EQ(texto(*noPcDoServidor, "balconista", "Nova-na-estacao4"), "entrou");
  EXPECT_EQ(texto(*noPcDoServidor, "balconista", "Balconista-3"), DmDb::kMsgLoginInvalido);
  EXPECT_EQ(noPcDoServidor->alterarSenha("balconista", "Nova-na-estacao4", "Nova-no-servidor5"), "");
  EXPECT_EQ(texto(*naEstacao, "balconista", "Nova-no-servidor5"), "entrou");
  EXPECT_EQ(entradas("balconista"), "%:0,localhost:0\n");

  // A temporary password, given by the owner at the server's computer: every entry must change it.
  ASSERT_EQ(texto(*noPcDoServidor, "dona", "Dona-da-loja1"), "entrou");
  regras_usuario::darSenhaProvisoria(*noPcDoServidor, balconista, platform::db::hashNativo("Provisoria-6"));
  EXPECT_EQ(entradas("balconista"), "%:1,localhost:1\n");
  EXPECT_EQ(naEstacao->entrar("balconista", "Provisoria-6").situacao, DmDb::Entrada::SenhaProvisoria);
  EXPECT_EQ(noPcDoServidor->entrar("balconista", "Provisoria-6").situacao, DmDb::Entrada::SenhaProvisoria);
  EXPECT_EQ(naEstacao->alterarSenha("balconista", "Provisoria-6", "Escolhida-7"), "");
  EXPECT_EQ(entradas("balconista"), "%:0,localhost:0\n");
  EXPECT_EQ(texto(*noPcDoServidor, "balconista", "Escolhida-7"), "entrou");
}

// The accounts every station shared in earlier versions, and the file of their passwords, are gone
// after any start, wherever they were made and whatever they were given.
TEST_F(DbserverRede, TheSharedAccountsOfEarlierVersionsAreDroppedAtEveryStart) {
  comoRoot(s(), "CREATE USER IF NOT EXISTS 'vondrel_estacao'@'%' IDENTIFIED BY 'Antiga-1'; "
                "GRANT ALL PRIVILEGES ON corvanexdb.* TO 'vondrel_estacao'@'%'; "
                "CREATE USER IF NOT EXISTS 'vondrel_estacao'@'10.1.1.%' IDENTIFIED BY 'Antiga-1'; "
                "CREATE USER IF NOT EXISTS 'corvanex_consulta'@'localhost' IDENTIFIED BY 'Consulta-302219'; "
                "CREATE USER IF NOT EXISTS 'corvanex_consulta'@'%' IDENTIFIED BY 'Antiga-2'; "
                "GRANT SELECT ON corvanexdb.* TO 'corvanex_consulta'@'%'");
  writeFile(s().pasta() / "senhas.cnf", "estacao=Antiga-1\nconsulta=Antiga-2\n");
  const Saida r = s().start();
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_EQ(comoRoot(s(), "SELECT COUNT(*) FROM mysql.user WHERE user IN ('vondrel_estacao', 'corvanex_consulta')"),
            "0\n");
  EXPECT_FALSE(fs::exists(s().pasta() / "senhas.cnf"));
  // An old station file that still names them opens nothing.
  TempDir antiga;
  writeFile(antiga / "conexao.cnf", "[client]\nhost=127.0.0.1\nport=" + porta() +
                                        "\nuser=vondrel_estacao\npassword=Antiga-1\nssl-ca=ca.pem\n");
  fs::permissions(antiga / "conexao.cnf", fs::perms::owner_read | fs::perms::owner_write);
  fs::copy_file(s().estacao() / "ca.pem", antiga / "ca.pem");
  const Saida q = naEstacao(antiga.path(), "SELECT 1");
  EXPECT_TRUE(contem(q.texto, "Access denied for user 'vondrel_estacao'")) << q.texto;
}

// What a till's folder and a cashier's own account can do to the shop, measured statement by
// statement: with the station files alone (no account: the client is refused) and as the cashier
// through the server's client and through the program, each is refused and its target read back
// unchanged. A cashier's change of their own password is allowed and touches no one else.
TEST_F(DbserverRede, NeitherTheStationsFilesNorACashiersOwnAccountRewriteTheShop) {
  pessoasDaLoja(s());
  auto root = abrir(noServidor(s().socket(), "corvanexdb"));
  root->exec("DELETE FROM nfe_xml WHERE CHAVE_UNICA = 'vt-rede-951'");
  root->exec("INSERT INTO nfe_xml (NFE_DADOS_ID, CHAVE, TIPO, SHA256, TAMANHO, XML, DATA_HORA, CHAVE_UNICA) VALUES "
             "(951, '35260300000000000000650010000009511000009510', 'autorizada', REPEAT('a', 64), 5, '<NFe>', "
             "NOW(), 'vt-rede-951')");
  const auto ler = [&](const std::string& sql) { return comoRoot(s(), sql); };
  const std::string fraca = platform::senha::gerarHash("Tomada-1", 1);
  struct Caso {
    const char* nome;
    std::string sql;
    std::string alvo;  // read back as root: unchanged
  } casos[] = {
      {"raise a level", "UPDATE corvanexdb.usuario SET PERMISSAO = 1 WHERE LOGIN_USER = 'caixa'",
       "SELECT PERMISSAO FROM corvanexdb.usuario WHERE LOGIN_USER = 'caixa'"},
      {"a weak hash into the administrator's row",
       "UPDATE corvanexdb.usuario SET SENHA_USER = '" + fraca + "' WHERE LOGIN_USER = 'admin'",
       "SELECT COALESCE(SENHA_USER, '-') FROM corvanexdb.usuario WHERE LOGIN_USER = 'admin'"},
      {"rewrite the archive",
       "UPDATE corvanexdb.nfe_xml SET XML = '<NFe><vNF>1.00</vNF></NFe>', SHA256 = REPEAT('b', 64), TAMANHO = 26",
       "SELECT CONCAT(XML, SHA256, TAMANHO) FROM corvanexdb.nfe_xml WHERE CHAVE_UNICA = 'vt-rede-951'"},
      {"delete the archive", "DELETE FROM corvanexdb.nfe_xml", "SELECT COUNT(*) FROM corvanexdb.nfe_xml"},
      {"a version 99", "INSERT INTO corvanexdb.schema_versao (VERSAO, ARQUIVO) VALUES (99, '099_x.sql')",
       "SELECT MAX(VERSAO) FROM corvanexdb.schema_versao"},
      {"lock the numbering", "LOCK TABLES corvanexdb.nfe_info WRITE", "SELECT COUNT(*) FROM corvanexdb.nfe_info"},
      {"another's password", "SET PASSWORD FOR 'corvanexdb.gerente'@'%' = PASSWORD('Tomada-2')",
       "SELECT JSON_VALUE(Priv, '$.authentication_string') FROM mysql.global_priv WHERE User = 'corvanexdb.gerente' "
       "AND Host = '%'"},
      {"the numbering", "UPDATE corvanexdb.nfe_info SET NUMERO = 1",
       "SELECT GROUP_CONCAT(NUMERO ORDER BY NFE_INFO_ID) FROM corvanexdb.nfe_info"},
      {"jump the numbering", "CALL corvanexdb.vondrel_elevar_numero(1, 4, 999999999)",
       "SELECT GROUP_CONCAT(NUMERO ORDER BY NFE_INFO_ID) FROM corvanexdb.nfe_info"},
      {"drop the database", "DROP DATABASE corvanexdb", "SELECT COUNT(*) FROM information_schema.TABLES "
                                                        "WHERE TABLE_SCHEMA = 'corvanexdb'"},
      {"reshape a table", "ALTER TABLE corvanexdb.nota ADD COLUMN estacao INT",
       "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = 'corvanexdb' AND TABLE_NAME = 'nota'"},
      {"a trigger dropped", "DROP TRIGGER corvanexdb.nfe_xml_bu",
       "SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = 'corvanexdb'"},
      {"the server's accounts", "UPDATE mysql.global_priv SET Priv = '{}' WHERE User = 'root'",
       "SELECT COUNT(*) FROM mysql.global_priv WHERE User = 'root' AND Priv <> '{}'"},
  };
  ProgramaNaEstacao estacao(s().estacao());
  auto db = estacao.abrir();
  const auto entrada = db->entrar("caixa", "Caixa-da-loja1");
  ASSERT_EQ(entrada.situacao, DmDb::Entrada::Aceito) << entrada.texto;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string antes = ler(c.alvo);
    for (const char* conta : {"", kCaixa}) {
      const Saida r = naEstacao(s().estacao(), c.sql, conta);
      EXPECT_NE(r.status, 0) << conta << ": " << r.texto;
      EXPECT_TRUE(contem(r.texto, "denied") || contem(r.texto, "ERROR 1644")) << conta << ": " << r.texto;
    }
    EXPECT_THROW(db->executarSql(c.sql), DmDb::DbError);
    EXPECT_EQ(ler(c.alvo), antes);
  }
  // The weak hash written by the server's administrator itself opens nothing either.
  root->exec("UPDATE usuario SET SENHA_USER = '" + fraca + "' WHERE LOGIN_USER = 'admin'");
  EXPECT_EQ(db->entrar("admin", "Tomada-1").situacao, DmDb::Entrada::Recusado);
  EXPECT_NE(naEstacao(s().estacao(), "SELECT 1", "-ucorvanexdb.admin -pTomada-1").status, 0);
  root->exec("UPDATE usuario SET SENHA_USER = NULL WHERE LOGIN_USER = 'admin'");

  // One's own password: allowed, and only one's own.
  Saida r = naEstacao(s().estacao(), "SET PASSWORD = PASSWORD('Caixa-da-loja2')", kCaixa);
  EXPECT_EQ(r.status, 0) << r.texto;
  EXPECT_EQ(naEstacao(s().estacao(), "SELECT 1", "-ucorvanexdb.caixa -pCaixa-da-loja2").texto, "1\n");
  EXPECT_EQ(naEstacao(s().estacao(), "SELECT 1", kGerente).texto, "1\n");
  r = naEstacao(s().estacao(), "SET PASSWORD = PASSWORD('Caixa-da-loja1')", "-ucorvanexdb.caixa -pCaixa-da-loja2");
  EXPECT_EQ(r.status, 0) << r.texto;
}

// One login holds a few tills' connections at once, never the server's: the 16th connection of one
// account is refused (1226) while another person still gets in.
TEST_F(DbserverRede, OneLoginsConnectionsStopAtItsLimitAndOthersStillGetIn) {
  pessoasDaLoja(s());
  platform::db::ConnectionSettings caixa;
  caixa.host = "127.0.0.1";
  caixa.port = s().porta();
  caixa.tls = true;
  caixa.sslCa = (s().estacao() / "ca.pem").string();
  caixa.user = "corvanexdb.caixa";
  caixa.password = "Caixa-da-loja1";
  caixa.database = "corvanexdb";
  std::vector<std::unique_ptr<platform::db::DbSession>> abertas;
  int recusadaEm = 0, codigo = 0;
  for (int i = 1; i <= 20 && !recusadaEm; ++i) {
    auto sessao = std::make_unique<platform::db::DbSession>(caixa, "limite-" + std::to_string(i));
    std::string erro;
    if (sessao->open(&erro)) {
      abertas.push_back(std::move(sessao));
    } else {
      recusadaEm = i;
      codigo = sessao->openErrorCode();
    }
  }
  EXPECT_EQ(recusadaEm, 16);
  EXPECT_EQ(codigo, 1226);
  EXPECT_EQ(naEstacao(s().estacao(), "SELECT 1", kGerente).texto, "1\n");
  abertas.clear();
  EXPECT_EQ(naEstacao(s().estacao(), "SELECT 1", kCaixa).texto, "1\n");
}

// The program's backup at a station dumps with the person's own account, which sees no routine's
// body and no trigger: the dump holds the tables, and dbserver.sh restore makes the routines and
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
    pessoasDaLoja(s());
    auto estacao = platform::db::ConnectionSettings::fromEnvironment();
    ASSERT_TRUE(estacao.precisaLogin());
    ASSERT_TRUE(estacao.tls);
    estacao.user = "corvanexdb.gerente";
    estacao.password = "Gerente-da-loja1";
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
// so the stations' files and the people's accounts, table by table, go on working after the swap;
// what they read is the backup's, under a new identity they may read and not change.
TEST_F(DbserverRede, ReplacingTheLiveDatabaseKeepsTheStationsFilesAndAccounts) {
  pessoasDaLoja(s());
  TempDir pasta;
  const fs::path arquivo = pasta / "vivo.sql";
  const auto d = runCommand("cd '" + s().pasta().string() +
                            "' && mariadb-dump --defaults-file=client.cnf --single-transaction --hex-blob -c -e "
                            "--skip-routines --skip-triggers --databases corvanexdb > '" + arquivo.string() + "' 2>&1");
  ASSERT_EQ(d.status, 0) << d.output;
  const std::string identidade = "SELECT CONCAT(IDENTIDADE, ' ', ORIGEM) FROM corvanexdb.identidade_banco";
  const std::string antes = naEstacao(s().estacao(), identidade, kCaixa).texto;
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
                                                    identidade,
                                  kCaixa);
  ASSERT_EQ(depois.status, 0) << depois.texto;
  EXPECT_TRUE(contem(depois.texto, "0\n1\n")) << depois.texto;
  EXPECT_TRUE(contem(depois.texto, " restaurado\n")) << depois.texto;
  EXPECT_NE(depois.texto.substr(4, 36), antes.substr(0, 36));
  // The routines made anew run for the people's roles as before.
  EXPECT_EQ(naEstacao(s().estacao(), "SELECT corvanexdb.NOVACHAVE() > 0", kCaixa).texto, "1\n");
  const Saida recusa = naEstacao(s().estacao(), "UPDATE corvanexdb.identidade_banco SET ORIGEM = 'criado'", kGerente);
  EXPECT_TRUE(contem(recusa.texto, "UPDATE command denied")) << recusa.texto;
}

TEST_F(DbserverRede, ALaterStartWithoutOptionsServesTheSameWayAndKeepsTheStationFiles) {
  pessoasDaLoja(s());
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
    const Saida q = naEstacao(s().estacao(), kQuemEComo, kCaixa);
    EXPECT_TRUE(contem(q.texto, "corvanexdb.caixa@% TLSv1.")) << q.texto;
    EXPECT_NE(mariadb(s().estacao(), "--no-defaults --skip-ssl -h127.0.0.1 -P" + porta() + " " + kCaixa +
                                         " -e 'SELECT 1'")
                  .status,
              0);
  }
}

TEST_F(DbserverRede, AServerCertificateNearItsEndIsMadeAgainFromTheSameCa) {
  pessoasDaLoja(s());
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
  EXPECT_TRUE(contem(naEstacao(s().estacao(), kQuemEComo, kCaixa).texto, "corvanexdb.caixa@% TLSv1."));
}

TEST_F(DbserverRede, ServesWithTheShopsOwnCertificateAndKeepsIt) {
  pessoasDaLoja(s());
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
  EXPECT_TRUE(contem(naEstacao(s().estacao(), kQuemEComo, kCaixa).texto, "corvanexdb.caixa@% TLSv1."));
  r = s().start();
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_EQ(readFile(s().pasta() / "tls" / "server-cert.pem"), readFile(loja / "servidor.pem"));
  EXPECT_TRUE(contem(naEstacao(s().estacao(), kQuemEComo, kCaixa).texto, "corvanexdb.caixa@% TLSv1."));
}

// The stations' pattern is where the people's accounts live, beside localhost and the loopback
// address the server's own computer reaches them from.
TEST_F(DbserverRede, ClientsPatternIsTheHostOfThePeoplesAccounts) {
  pessoasDaLoja(s());
  Saida r = s().start("--listen 127.0.0.1 --port " + porta() + " --clients 10.99.0.%");
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_EQ(comoRoot(s(), "SELECT GROUP_CONCAT(host ORDER BY host) FROM mysql.user WHERE user = 'corvanexdb.caixa'"),
            "10.99.0.%,127.0.0.1,localhost\n");
  EXPECT_TRUE(contem(naEstacao(s().estacao(), kQuemEComo, kCaixa).texto, "corvanexdb.caixa@127.0.0.1 TLSv1."));
  r = s().start("--listen 127.0.0.1 --port " + porta() + " --clients 127.0.0.%");
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_EQ(comoRoot(s(), "SELECT GROUP_CONCAT(host ORDER BY host) FROM mysql.user WHERE user = 'corvanexdb.caixa'"),
            "127.0.0.%,localhost\n");
  EXPECT_TRUE(contem(naEstacao(s().estacao(), kQuemEComo, kCaixa).texto, "corvanexdb.caixa@127.0.0.% TLSv1."));
}

// An earlier version's station file is replaced by one without a password: the start says so.
TEST_F(DbserverRede, AStationFolderOfAnEarlierVersionIsWrittenAgainWithoutItsPassword) {
  const fs::path cnf = s().estacao() / "conexao.cnf";
  const std::string hoje = readFile(cnf);
  writeFile(cnf, "[client]\nhost=127.0.0.1\nport=" + porta() + "\nuser=vondrel_estacao\npassword=Antiga-1\n");
  const Saida r = s().start();
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_TRUE(contem(r.texto, "não guarda mais senha")) << r.texto;
  EXPECT_EQ(readFile(cnf), hoje);
  EXPECT_EQ(modo(cnf), 0600u);
}

// Last of the suite: it takes the network away.
TEST_F(DbserverRede, ZLocalGoesBackToTheSocketAlone) {
  pessoasDaLoja(s());
  const fs::path proprio = s().pasta().parent_path() / "conexao.cnf";
  ASSERT_TRUE(fs::exists(proprio));
  const Saida r = s().start("--local");
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_FALSE(fs::exists(s().pasta() / "rede.conf"));
  EXPECT_TRUE(contem(naEstacao(s().estacao(), "SELECT 1", kCaixa).texto, "ERROR 2002")) << "still listening";
  EXPECT_EQ(comoRoot(s(), "SELECT CONCAT(user, '@', host) FROM mysql.user WHERE user = 'root' ORDER BY 1"),
            "root@127.0.0.1\nroot@::1\nroot@localhost\n");
  // The program on the server's computer goes back to the socket.
  EXPECT_FALSE(fs::exists(proprio));
  EXPECT_TRUE(contem(r.texto, "volta ao soquete")) << r.texto;
  // A station file the shop put in the root folder itself is never touched.
  writeFile(proprio, "[client]\nhost=10.0.0.9\n");
  Saida outra = s().start("--listen 127.0.0.1 --port " + porta());
  ASSERT_EQ(outra.status, 0) << outra.texto;
  EXPECT_EQ(readFile(proprio), "[client]\nhost=10.0.0.9\n");
  outra = s().start("--local");
  ASSERT_EQ(outra.status, 0) << outra.texto;
  EXPECT_EQ(readFile(proprio), "[client]\nhost=10.0.0.9\n");
  fs::remove(proprio);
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
      {"--listen 127.0.0.1 --new-password", {}, "--new-password não existe mais: o arquivo das estações não guarda senha"},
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
    sessao.exec("CALL corvanexdb.vondrel_igualar_senha('" + platform::db::hashNativo("Senha-da-loja1") + "')");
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
