/*
 * Checks how the database server is chosen from three environment variables and from the presence
 * of a mysql folder under the program's root. A table sets the variables and the folder for each
 * case, then compares the whole connection chosen; a second test covers port values that must be
 * refused. Both tests change state shared by the process, the environment and the root folder, so
 * every variable is set through a scoped object.
 */
#include "platform/db/connection_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "platform/paths.h"
#include "tests/support/scoped_env.h"

namespace fs = std::filesystem;
using platform::db::ConnectionSettings;
using testsupport::ScopedEnv;

namespace {

// The root folder holds the program's own server (the folder scripts/dbserver.sh makes), or not.
void privateServerFolder(bool present) {
  // Only the folder is made, with no socket file in it, because its presence alone decides.
  // remove_all deletes it with all its content, so the root must be one the tests may change.
  fs::path folder = platform::paths::root() / "mysql";
  if (present)
    fs::create_directories(folder);
  else
    fs::remove_all(folder);
}

}  // namespace

// A socket given wins over the private server, and so does a host or a port. The private server is
// chosen only when all three variables are unset or empty.
TEST(ConnectionSettings, TheEnvironmentOrTheRootFolderChoosesTheServer) {
  const std::string privateSocket = (platform::paths::root() / "mysql" / "mysql.sock").string();
  struct Caso {
    const char* nome;
    const char* socket;  // CORVANEX_DB_SOCKET, CORVANEX_DB_HOST, CORVANEX_DB_PORT
    const char* host;
    const char* port;
    bool servidorProprio;  // the root folder holds the program's own server
    // The connection chosen.
    std::string esperadoSocket;
    // Stays "localhost" when a socket is used; only a host given or a port alone changes it.
    std::string esperadoHost;
    int esperadoPort;
    bool esperadoPrivado;
  } casos[] = {
      // The private server's socket is chosen even when the server is stopped (no socket file).
      {"private server, nothing set", nullptr, nullptr, nullptr, true, privateSocket, "localhost", 3306, true},
      {"no private server, nothing set", nullptr, nullptr, nullptr, false, "", "localhost", 3306, false},
      {"socket", "/srv/db/mysqld.sock", nullptr, nullptr, true, "/srv/db/mysqld.sock", "localhost", 3306, false},
      {"socket and port", "/srv/db/mysqld.sock", nullptr, "3307", true, "/srv/db/mysqld.sock", "localhost", 3307,
       false},
      {"host", nullptr, "db.loja", nullptr, true, "", "db.loja", 3306, false},
      {"host and port", nullptr, "db.loja", "3310", false, "", "db.loja", 3310, false},
      {"localhost named", nullptr, "localhost", nullptr, true, "", "localhost", 3306, false},
      // A port alone is TCP on this machine, never the default socket.
      {"port alone, private server", nullptr, nullptr, "3307", true, "", "127.0.0.1", 3307, false},
      {"port alone", nullptr, nullptr, "3307", false, "", "127.0.0.1", 3307, false},
      // Empty variables count as unset.
      {"empty variables", "", "", "", true, privateSocket, "localhost", 3306, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // These three live for one turn of the loop and must be in place before fromEnvironment reads
    // the variables.
    ScopedEnv socket("CORVANEX_DB_SOCKET", c.socket);
    ScopedEnv host("CORVANEX_DB_HOST", c.host);
    ScopedEnv port("CORVANEX_DB_PORT", c.port);
    privateServerFolder(c.servidorProprio);
    ConnectionSettings s = ConnectionSettings::fromEnvironment();
    EXPECT_EQ(s.socket, c.esperadoSocket);
    EXPECT_EQ(s.host, c.esperadoHost);
    EXPECT_EQ(s.port, c.esperadoPort);
    EXPECT_EQ(s.privateServer, c.esperadoPrivado);
  }
  // The last case leaves the folder present; removing it keeps it from deciding the server in
  // later tests.
  privateServerFolder(false);
}

TEST(ConnectionSettings, APortThatIsNotAPortNumberIsRefused) {
  // Socket and host are cleared so that settings of the surrounding test run play no part.
  ScopedEnv socket("CORVANEX_DB_SOCKET", nullptr);
  ScopedEnv host("CORVANEX_DB_HOST", nullptr);
  // "33O6" has a letter O among its digits, 65536 is one past the largest port, and the last value
  // does not fit even a 64-bit integer.
  for (const char* valor : {"abc", "33O6", "0", "-1", "65536", "99999999999999999999"}) {
    SCOPED_TRACE(valor);
    ScopedEnv port("CORVANEX_DB_PORT", valor);
    try {
      ConnectionSettings::fromEnvironment();
      FAIL() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), std::string("CORVANEX_DB_PORT não é um número de porta: ") + valor);
    }
  }
  // The upper limit itself is accepted.
  ScopedEnv port("CORVANEX_DB_PORT", "65535");
  EXPECT_EQ(ConnectionSettings::fromEnvironment().port, 65535);
}
