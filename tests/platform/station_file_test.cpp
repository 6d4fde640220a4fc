// The station file (<root>/conexao.cnf) in the choice of the server: the variables, then the file,
// then the private server, then the fixed settings; its refusals name the file and the line.
#include "platform/db/station_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

#include "platform/db/connection_settings.h"
#include "platform/paths.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using platform::db::ConnectionSettings;
using platform::db::StationFile;
using platform::db::StationFileError;
using testsupport::ScopedEnv;

namespace {

// A station file of an earlier version: it still named the shared accounts and their passwords.
const char* const kArquivoDaEstacao =
    "# made by dbserver.sh\n"
    "[client]\n"
    "host=caixa1.loja\n"
    "port=3307\n"
    "user=vondrel_estacao\n"
    "password=\"s3nh@#com;aspas\\\"\"\n"
    "ssl-ca=ca.pem\n"
    "ssl-verify-server-cert\n"
    "default-character-set=utf8mb4\n"
    "\n"
    "[vondrel]\n"
    "database=lojadb\n"
    "consulta-user=vondrel_consulta\n"
    "consulta-password=Consulta-xyz\n";

// The mode is set explicitly, by default to reading and writing by the owner alone, because a
// station file open to the group or to others is refused. Without it the umask of the process
// could make a test about contents stop at the permission check.
void escrever(const fs::path& p, const std::string& texto, fs::perms modo = fs::perms::owner_read | fs::perms::owner_write) {
  testsupport::writeFile(p, texto);
  fs::permissions(p, modo);
}

// Every variable of the connection unset, and the root folder without a station file or a
// private server, for the length of a test.
class Limpo {
 public:
  // The members below are initialised before this body runs, so the variables are already unset
  // when the paths are asked for. Clearing first as well as last keeps what an interrupted run
  // left behind out of the test.
  Limpo() {
    fs::remove(ConnectionSettings::stationFilePath());
    fs::remove_all(ConnectionSettings::privateServerFolder());
  }
  // This body runs before the ScopedEnv members are destroyed, so the files go while the test's
  // variables are still in force.
  ~Limpo() {
    fs::remove(ConnectionSettings::stationFilePath());
    fs::remove_all(ConnectionSettings::privateServerFolder());
  }

 private:
  ScopedEnv socket_{"CORVANEX_DB_SOCKET", nullptr}, host_{"CORVANEX_DB_HOST", nullptr},
      port_{"CORVANEX_DB_PORT", nullptr}, user_{"CORVANEX_DB_USER", nullptr},
      password_{"CORVANEX_DB_PASSWORD", nullptr}, name_{"CORVANEX_DB_NAME", nullptr};
};

// Turns both outcomes into text, the refusal's message or "(accepted)", so that one column of a
// table can hold either. Only std::invalid_argument is caught; an exception of another type leaves
// the helper and fails the test.
std::string erroDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "(accepted)";
}

}  // namespace

// Each row states the whole connection expected, not just the part its name speaks of, so a value
// that leaks in from a lower source shows up. The server and the database are chosen separately:
// with the file present, a port variable of 3310 sets aside the file's host, TLS and CA, yet the
// database is still the file's lojadb.
TEST(StationFile, TheVariablesThenTheFileThenThePrivateServerThenTheFixedSettingsChooseTheConnection) {
  Limpo limpo;
  const std::string arquivo = ConnectionSettings::stationFilePath().string();
  // The file gives a relative ssl-ca, which is resolved against the folder the file lies in, here
  // the root.
  const std::string ca = (platform::paths::root() / "ca.pem").string();
  const std::string socketProprio = ConnectionSettings::privateServerSocket().string();
  // The two flags say what lies in the root folder, and the six pointers are the values of the
  // variables, null for one that is unset. Fields are filled by position, so a new one has to be
  // added to each row at the same place.
  struct Caso {
    const char* nome;
    bool comArquivo, comServidorProprio;
    const char *socket, *host, *port, *user, *password, *banco;
    // The connection chosen.
    std::string esperadoSocket, esperadoHost;
    int esperadoPort;
    std::string esperadoUser, esperadoPassword, esperadoBanco;
    // In these rows TLS goes with the file's server: it is on when the file's host is used, even
    // if a variable names that host, and off for the fixed settings, the private server and any
    // other server the variables choose.
    bool esperadoTls;
    std::string esperadoCa;
    bool esperadoPrivado;
  } casos[] = {
      {"the fixed settings", false, false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "", "localhost",
       3306, "root", "302219", "corvanexdb", false, "", false},
      {"the private server", false, true, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, socketProprio,
       "localhost", 3306, "root", "302219", "corvanexdb", false, "", true},
      {"the station file wins over the private server", true, true, nullptr, nullptr, nullptr, nullptr, nullptr,
       nullptr, "", "caixa1.loja", 3307, "", "", "lojadb", true, ca, false},
      {"the account's variables win over the file's", true, false, nullptr, nullptr, nullptr, "outro", "errada",
       "outrodb", "", "caixa1.loja", 3307, "outro", "errada", "outrodb", true, ca, false},
      {"the socket replaces the file's server", true, true, "/srv/db/mysqld.sock", nullptr, nullptr, nullptr,
       nullptr, nullptr, "/srv/db/mysqld.sock", "localhost", 3306, "", "", "lojadb",
       false, "", false},
      {"a port alone replaces the file's server with the loopback", true, false, nullptr, nullptr, "3310", nullptr,
       nullptr, nullptr, "", "127.0.0.1", 3310, "", "", "lojadb", false, "", false},
      {"another host replaces the file's server", true, false, nullptr, "db.outra", nullptr, nullptr, nullptr,
       nullptr, "", "db.outra", 3306, "", "", "lojadb", false, "", false},
      // The file's host reached through the variables is still the file's server: TLS and its CA.
      {"the file's host named by the variable keeps TLS", true, false, nullptr, "caixa1.loja", "3399", nullptr,
       nullptr, nullptr, "", "caixa1.loja", 3399, "", "", "lojadb", true, ca, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The rows share one root folder, so what the row before left there has to go first.
    fs::remove(arquivo);
    fs::remove_all(ConnectionSettings::privateServerFolder());
    if (c.comArquivo) escrever(arquivo, kArquivoDaEstacao);
    // An empty folder is enough for the private server to be chosen; no server has to run in it.
    if (c.comServidorProprio) fs::create_directories(ConnectionSettings::privateServerFolder());
    // Declared inside the loop, so the values of one row end with it and do not reach the next.
    ScopedEnv socket("CORVANEX_DB_SOCKET", c.socket), host("CORVANEX_DB_HOST", c.host),
        port("CORVANEX_DB_PORT", c.port), user("CORVANEX_DB_USER", c.user),
        password("CORVANEX_DB_PASSWORD", c.password), banco("CORVANEX_DB_NAME", c.banco);
    const ConnectionSettings s = ConnectionSettings::fromEnvironment();
    EXPECT_EQ(s.socket, c.esperadoSocket);
    EXPECT_EQ(s.host, c.esperadoHost);
    EXPECT_EQ(s.port, c.esperadoPort);
    // The file names an account and a password, but the rows that use the file without account
    // variables expect both empty: neither the file's account nor the fixed one is taken.
    EXPECT_EQ(s.user, c.esperadoUser);
    EXPECT_EQ(s.password, c.esperadoPassword);
    EXPECT_EQ(s.database, c.esperadoBanco);
    EXPECT_EQ(s.tls, c.esperadoTls);
    EXPECT_EQ(s.sslCa, c.esperadoCa);
    EXPECT_EQ(s.privateServer, c.esperadoPrivado);
  }
}

// Who opens the session: the person's own login wherever the server is reached over TCP and no
// account was given, a station file of an earlier version that still names the shared account and
// its password included (it only points at the server); the server's administrator on the
// program's own socket.
TEST(StationFile, TheSessionWaitsForThePersonsLoginWhereverNoAccountIsGiven) {
  Limpo limpo;
  // Names the server but no account. The rows with this text and the row with the older file,
  // which does name one, expect the same empty user and the same need for a login.
  const std::string semConta = "[client]\nhost=caixa1.loja\nport=3307\nssl-ca=ca.pem\n[vondrel]\ndatabase=lojadb\n";
  struct Caso {
    const char* nome;
    std::string arquivo;  // empty: no station file
    const char* socket;
    const char* host;
    const char* port;
    const char* user;
    bool privado;  // the root folder holds the program's own server
    // The value expected of precisaLogin(). It cannot be told from an empty user: with only the
    // host variable set, the user is still the fixed one and a login is needed all the same.
    bool precisa;
    const char* usuario;
    const char* senha;
  } casos[] = {
      {"a file without an account", semConta, nullptr, nullptr, nullptr, nullptr, false, true, "", ""},
      {"a file without an account, beside a private server", semConta, nullptr, nullptr, nullptr, nullptr, true, true,
       "", ""},
      {"a file of an earlier version", kArquivoDaEstacao, nullptr, nullptr, nullptr, nullptr, false, true, "", ""},
      {"the host variable", "", nullptr, "10.0.0.5", nullptr, nullptr, false, true, "root", "302219"},
      {"the port variable", "", nullptr, nullptr, "3310", nullptr, false, true, "root", "302219"},
      {"the host variable with an account", "", nullptr, "10.0.0.5", nullptr, "gerente", false, false, "gerente",
       "302219"},
      {"a file without an account and the account's variable", semConta, nullptr, nullptr, nullptr, "gerente", false,
       false, "gerente", ""},
      {"the socket variable", "", "/tmp/x.sock", nullptr, nullptr, nullptr, false, false, "root", "302219"},
      {"the private server", "", nullptr, nullptr, nullptr, nullptr, true, false, "root", "302219"},
      {"the fixed settings", "", nullptr, nullptr, nullptr, nullptr, false, false, "root", "302219"},
  };
  // No row sets the password variable, so the user variable alone counts as an account given and
  // no login is asked for. The password then stays the fixed one, or empty when the server comes
  // from the file.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    fs::remove(ConnectionSettings::stationFilePath());
    fs::remove_all(ConnectionSettings::privateServerFolder());
    if (!c.arquivo.empty()) escrever(ConnectionSettings::stationFilePath(), c.arquivo);
    if (c.privado) fs::create_directories(ConnectionSettings::privateServerFolder());
    ScopedEnv socket("CORVANEX_DB_SOCKET", c.socket), host("CORVANEX_DB_HOST", c.host),
        port("CORVANEX_DB_PORT", c.port), user("CORVANEX_DB_USER", c.user);
    const ConnectionSettings s = ConnectionSettings::fromEnvironment();
    EXPECT_EQ(s.precisaLogin(), c.precisa);
    EXPECT_EQ(s.user, c.usuario);
    EXPECT_EQ(s.password, c.senha);
  }
}

TEST(StationFile, TheSettingsFilesServerKeysNeverRedirectTheConnection) {
  Limpo limpo;
  // The values differ from the fixed settings, so a server, port, user or database taken from here
  // would show in the checks below.
  testsupport::writeFile(platform::paths::windowsFolder() / "corvanex.ini",
                         "[vondrel]\r\nSERVIDOR=10.9.9.9\r\nBANCO=outrodb\r\nSENHA=x\r\nPORTA=3399\r\nUSERDB=admin\r\n");
  const ConnectionSettings s = ConnectionSettings::fromEnvironment();
  // Limpo clears only the station file and the private server's folder, so this file has to be
  // removed here or later tests would find it. The settings have already been worked out by now.
  fs::remove(platform::paths::windowsFolder() / "corvanex.ini");
  EXPECT_EQ(s.host, "localhost");
  EXPECT_EQ(s.port, 3306);
  EXPECT_EQ(s.user, "root");
  EXPECT_EQ(s.database, "corvanexdb");
  EXPECT_FALSE(s.tls);
}

TEST(StationFile, ARelativeSslCaIsTakenFromTheFilesFolderAndAnAbsoluteOneAsItIs) {
  // StationFile::read is given its path, so this test works in a folder of its own and needs
  // neither the root folder nor Limpo.
  testsupport::TempDir dir;
  const fs::path arquivo = dir / "conexao.cnf";
  escrever(arquivo, "[client]\nhost=10.0.0.2\nuser=u\nssl-ca=tls/ca.pem\n");
  EXPECT_EQ(StationFile::read(arquivo).sslCaPath(), dir / "tls/ca.pem");
  // Also covers the spelling with an underscore, blanks around the equals sign, single quotes and
  // a comment after the value: none of them may end up in the path.
  escrever(arquivo, "[client]\nhost=10.0.0.2\nuser=u\nssl_ca = '/etc/loja/ca.pem'  # the shop's CA\n");
  EXPECT_EQ(StationFile::read(arquivo).sslCaPath(), fs::path("/etc/loja/ca.pem"));
}

TEST(StationFile, AnotherMachineWithoutSslCaIsRefusedAndTheLoopbackStillGoesOverTls) {
  Limpo limpo;
  const std::string arquivo = ConnectionSettings::stationFilePath().string();
  // The mode is right and the host is well formed, so the missing ssl-ca is the only thing left to
  // refuse.
  escrever(arquivo, "[client]\nhost=192.168.0.10\nuser=vondrel_estacao\npassword=x\n");
  EXPECT_EQ(erroDe([] { ConnectionSettings::fromEnvironment(); }),
            "O arquivo " + arquivo +
                " indica o servidor 192.168.0.10, em outro computador, sem ssl-ca: a conexão não poderia conferir "
                "o servidor. Copie o ca.pem do servidor para a pasta do arquivo e acrescente ssl-ca=ca.pem ao "
                "grupo [client].");
  // The whole 127 block counts as loopback, not just its first address, and so does the IPv6 one.
  // A CA is not demanded there, but TLS stays on with sslCa empty.
  for (const char* loopback : {"127.0.0.1", "127.0.0.5", "::1"}) {
    SCOPED_TRACE(loopback);
    escrever(arquivo, std::string("[client]\nhost=") + loopback + "\nuser=vondrel_estacao\n");
    const auto s = ConnectionSettings::fromEnvironment();
    EXPECT_TRUE(s.tls);
    EXPECT_EQ(s.sslCa, "");
  }
  // Near misses: the block next to 127, a 127 in the second place instead of the first, the IPv6
  // address after the loopback, and a name.
  for (const char* fora : {"128.0.0.1", "10.127.0.1", "::2", "caixa.local"}) EXPECT_FALSE(ConnectionSettings::isLoopback(fora)) << fora;
}

TEST(StationFile, AFileOthersCanReadOrChangeIsRefusedBeforeItIsRead) {
  Limpo limpo;
  const fs::path arquivo = ConnectionSettings::stationFilePath();
  using P = fs::perms;
  const std::string lido = "O arquivo " + arquivo.string() +
                           " indica o servidor do banco de dados e pode ser lido por outros usuários; use chmod 600.";
  const std::string alterado =
      "O arquivo " + arquivo.string() +
      " indica o servidor do banco de dados e pode ser alterado por outros usuários; use chmod 600.";
  // The text written is the same valid file in each row, so the mode alone decides the outcome.
  const P rw = P::owner_read | P::owner_write;
  // Where others can both read and change the file, the message about reading is the one expected;
  // the one about changing appears in the rows that give write access alone.
  struct Caso {
    P modo;
    std::string esperado;
  } casos[] = {{rw, "(accepted)"},
               {P::owner_read, "(accepted)"},
               {rw | P::group_read, lido},
               {rw | P::others_read, lido},
               {rw | P::group_read | P::others_read, lido},
               {rw | P::others_write, alterado},  // 602: another user may point the till elsewhere
               {rw | P::group_write, alterado},
               {rw | P::group_write | P::others_write, alterado},
               {rw | P::others_read | P::others_write, lido}};
  for (const auto& c : casos) {
    // The trace prints the mode in decimal: 602 in octal shows as 386.
    SCOPED_TRACE(static_cast<int>(c.modo));
    escrever(arquivo, kArquivoDaEstacao, c.modo);
    EXPECT_EQ(erroDe([] { ConnectionSettings::fromEnvironment(); }), c.esperado);
  }
}

TEST(StationFile, HostLocalhostIsRefusedBeforeConnectingWhileTheLoopbackAddressesGoOverTls) {
  Limpo limpo;
  const std::string arquivo = ConnectionSettings::stationFilePath().string();
  const std::string recusa = "O arquivo " + arquivo +
                             " diz host=localhost, que conecta pelo soquete local, sem TLS; use host=127.0.0.1 ou o "
                             "nome do servidor.";
  // Case is ignored and quotes are taken off before the comparison, but the whole name has to
  // match: localhost.loja is an ordinary host name and passes.
  struct Caso {
    const char* host;
    std::string esperado;
  } casos[] = {
      {"localhost", recusa},
      {"LocalHost", recusa},
      {"\"localhost\"", recusa},
      {"127.0.0.1", "(accepted)"},
      {"localhost.loja", "(accepted)"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.host);
    // ssl-ca is given so that localhost.loja, which is not a loopback address, is not refused for
    // the lack of it.
    escrever(arquivo, std::string("[client]\nhost=") + c.host + "\nuser=vondrel_estacao\nssl-ca=ca.pem\n");
    EXPECT_EQ(erroDe([] { ConnectionSettings::fromEnvironment(); }), c.esperado);
  }
  // Refused even where the variables would send the connection elsewhere: the file itself is wrong.
  escrever(arquivo, "[client]\nhost=localhost\nuser=vondrel_estacao\n");
  // By itself this variable would set the file's server aside, as in the first table, so the
  // refusal shows that the file is checked before that choice can hide it.
  ScopedEnv porta("CORVANEX_DB_PORT", "3310");
  EXPECT_EQ(erroDe([] { ConnectionSettings::fromEnvironment(); }), recusa);
}

// The file the server's script keeps on the server's own computer names the server's socket: the
// program there logs in as the person over it, without TLS; a file naming a host too, or a socket
// that is not an absolute path, is refused.
TEST(StationFile, TheServersOwnComputersFileNamesTheSocketAndThePersonLogsInOverIt) {
  Limpo limpo;
  const std::string arquivo = ConnectionSettings::stationFilePath().string();
  escrever(arquivo, "[client]\nsocket=\"/srv/loja/mysql/mysql.sock\"\ndefault-character-set=utf8mb4\n\n"
                    "[vondrel]\ndatabase=lojadb\n");
  const auto s = ConnectionSettings::fromEnvironment();
  EXPECT_EQ(s.socket, "/srv/loja/mysql/mysql.sock");
  // place() is the socket's path when there is a socket, and host:port otherwise.
  EXPECT_EQ(s.place(), "/srv/loja/mysql/mysql.sock");
  EXPECT_FALSE(s.tls);
  // A socket named by the file needs a login, unlike one named by the variable, for which the
  // table of the login test expects none.
  EXPECT_TRUE(s.precisaLogin());
  EXPECT_TRUE(s.servidorDoArquivo);
  EXPECT_EQ(s.database, "lojadb");
  // Read again before a reconnect: a file that names a host now sends it there, over TLS.
  auto relida = s;
  escrever(arquivo, "[client]\nhost=10.0.0.5\nport=3310\nssl-ca=ca.pem\n");
  // The settings passed in are changed in place. The assertion ends the test on failure, since the
  // checks after it would only look at the old values.
  ASSERT_TRUE(ConnectionSettings::releDoArquivo(relida));
  EXPECT_EQ(relida.place(), "10.0.0.5:3310");
  EXPECT_TRUE(relida.tls);
  escrever(arquivo, "[client]\nsocket=/srv/loja/mysql/mysql.sock\n");
  // The way back matters too: the host and the TLS of the previous reading must not survive once
  // the file names a socket again.
  ASSERT_TRUE(ConnectionSettings::releDoArquivo(relida));
  EXPECT_EQ(relida.place(), "/srv/loja/mysql/mysql.sock");
  EXPECT_FALSE(relida.tls);

  // With ssl-ca present, the only thing wrong is that host and socket stand together.
  escrever(arquivo, "[client]\nhost=10.0.0.5\nsocket=/srv/loja/mysql/mysql.sock\nssl-ca=ca.pem\n");
  EXPECT_EQ(erroDe([] { ConnectionSettings::fromEnvironment(); }), StationFile::msgHostESoquete(arquivo));
  escrever(arquivo, "[client]\nsocket=mysql.sock\n");
  EXPECT_NE(erroDe([] { ConnectionSettings::fromEnvironment(); }).find("socket não é um caminho absoluto: mysql.sock"),
            std::string::npos);
}

TEST(StationFile, AFileThatCannotBeReadOrParsedNamesTheFileAndTheLine) {
  testsupport::TempDir dir;
  const fs::path arquivo = dir / "conexao.cnf";
  const std::string nome = arquivo.string();
  auto linha = [&](int n, const std::string& motivo) {
    return "O arquivo " + nome + " não pôde ser lido: linha " + std::to_string(n) + ": " + motivo + ".";
  };
  // In the port rows, 33O6 holds a letter O and 70000 lies above 65535, the highest port. The text
  // with a null character is built with its length of 18, because a string made from the literal
  // alone would stop at the null. The last row is 71680 bytes of a single comment line, so nothing
  // but its size can be refused. Errors about the file as a whole name no line.
  struct Caso {
    std::string texto, erro;
  } casos[] = {
      {"host=a\n", linha(1, "opção fora de um grupo ([client])")},
      {"[client]\nhost=a\nport=33O6\n", linha(3, "port não é um número de porta: 33O6")},
      {"[client]\r\nhost=a\r\nport=70000\r\n", linha(3, "port não é um número de porta: 70000")},
      {"[client\nhost=a\n", linha(1, "grupo sem ']'")},
      {"[client]\nhost=a\npassword=\"aberta\n", linha(3, "aspas sem fechamento")},
      {"[client]\n\n\nhost\n", linha(4, "host sem valor")},
      {"[client]\nhost=a\n!include /etc/mysql/my.cnf\n", linha(3, "diretivas !include e !includedir não são aceitas aqui")},
      {"[client]\nhost a b\n", linha(2, "não é uma opção (nome=valor)")},
      {"[client]\nhost=caf\xe9\n", linha(2, "o texto não está em UTF-8")},
      {std::string("[client]\nuser=a\0b\n", 18), linha(2, "caractere nulo")},
      {"[client]\nuser=u\n", "O arquivo " + nome + " não indica o servidor (host no grupo [client])."},
      {"[mysql]\nhost=a\nuser=u\n", "O arquivo " + nome + " não indica o servidor (host no grupo [client])."},
      {std::string(70 * 1024, '#'), "O arquivo " + nome + " é grande demais para um arquivo de conexão."},
  };
  for (const auto& c : casos) {
    // Cut to 60 characters so that the row with the oversized file does not flood the output.
    SCOPED_TRACE(c.texto.substr(0, 60));
    escrever(arquivo, c.texto);
    EXPECT_EQ(erroDe([&] { StationFile::read(arquivo); }), c.erro);
  }
  // From here on the path itself is at fault: first nothing is there, then a directory has the
  // file's name, which is why the file must be gone before it is created.
  fs::remove(arquivo);
  EXPECT_EQ(erroDe([&] { StationFile::read(arquivo); }),
            "Não foi possível ler o arquivo " + nome + ": No such file or directory.");
  fs::create_directory(arquivo);
  EXPECT_EQ(erroDe([&] { StationFile::read(arquivo); }), "O arquivo " + nome + " não é um arquivo comum.");
}

TEST(StationFile, ValuesAreReadAsTheDatabaseClientReadsThem) {
  testsupport::TempDir dir;
  const fs::path arquivo = dir / "conexao.cnf";
  // After the C++ escapes, the ssl_ca line holds a backslash with s, read as a blank, and a double
  // backslash, read as one. An unquoted # ends the value even with no blank before it, while the
  // one inside the quotes of loja#1 stays. Group names ignore case.
  escrever(arquivo,
           "[mysqld]\nport=1\n"
           "[CLIENT]\n  host = 10.0.0.7   # the back office\n"
           "user='dono da loja'\n"
           "password=abc\\sdef\\\\g#not the password\n"
           "ssl_ca=tls/abc\\sdef\\\\g.pem#not the path\n"
           "[vondrel]\nconsulta_password=\"p;q#r\"\ndatabase=\"loja#1\"  # the shop's\n");
  const StationFile f = StationFile::read(arquivo);
  EXPECT_EQ(f.host, "10.0.0.7");
  // The only port in the text belongs to [mysqld], the server's own group, so the option stays
  // without a value instead of becoming 1.
  EXPECT_FALSE(f.port.has_value());
  EXPECT_EQ(f.sslCa, "tls/abc def\\g.pem");
  EXPECT_EQ(f.database, "loja#1");
  // An account and its passwords in the file are read past: they open nothing.
  EXPECT_EQ(f.user, "");
  EXPECT_FALSE(f.password.has_value());
  EXPECT_FALSE(f.queryUser.has_value());
  EXPECT_FALSE(f.queryPassword.has_value());
}
