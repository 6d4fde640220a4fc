/*
 * Checks the option file that hands connection settings to the mariadb command-line client. One
 * test creates a real account for each awkward password and logs in through the client; the other
 * looks at the permissions and lifetime of the file and its folder. The first needs a running
 * server, an account allowed to create users, and mariadb on the PATH.
 */
#include "platform/db/client_option_file.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/db/db_session.h"
#include "tests/support/test_database.h"

namespace fs = std::filesystem;
using platform::db::ClientOptionFile;
using platform::db::DbSession;
using testsupport::TestDatabase;

namespace {
// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits. A failed
// stat gives 0, which cannot match the modes expected below.
unsigned modo(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// An SQL string literal.
std::string literal(const std::string& v) {
  std::string out = "'";
  for (char c : v) {
    // The server by default reads a backslash as an escape, so it is doubled just as the quote is
    // escaped: d e'f becomes 'd e\'f'.
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out + "'";
}

// Runs the client with the option file and returns what it printed, or its error.
std::string cliente(const ClientOptionFile& opcoes, const std::string& sql) {
  QProcess p;
  // The client accepts --defaults-extra-file only as its first option. -N and -B leave just the
  // bare value in the output.
  p.start("mariadb", {QString::fromStdString(opcoes.argument()), "-N", "-B", "-e", QString::fromStdString(sql)});
  if (!p.waitForFinished(-1) || p.exitCode() != 0) return "error: " + p.readAllStandardError().toStdString();
  return p.readAllStandardOutput().trimmed().toStdString();
}
}  // namespace

TEST(ClientOptionFile, PasswordsWithSpecialCharactersReachTheServer) {
  auto admin = TestDatabase::settingsFor(TestDatabase::programDatabase());
  DbSession s(admin, "option-file-admin");
  ASSERT_TRUE(s.open());
  const std::string senhas[] = {"a#b\"c\\d e'f", "; comentario", "  espacos  ", "linha\nquebrada", "ção=😀"};
  for (const auto& senha : senhas) {
    SCOPED_TRACE(senha);
    // Removes the account left by the previous password or by an interrupted run, as CREATE USER
    // would fail on it.
    s.exec("DROP USER IF EXISTS 'copia'@'localhost'");
    s.exec("CREATE USER 'copia'@'localhost' IDENTIFIED BY " + literal(senha));
    auto conexao = admin;
    conexao.user = "copia";
    conexao.password = senha;
    ClientOptionFile opcoes(conexao);
    EXPECT_EQ(cliente(opcoes, "SELECT CURRENT_USER()"), "copia@localhost");
  }
  s.exec("DROP USER 'copia'@'localhost'");
}

TEST(ClientOptionFile, IsPrivateToItsOwnerAndGoesWithTheObject) {
  // Declared outside the block so that the paths outlive the object that owns the files.
  fs::path arquivo, pasta;
  {
    ClientOptionFile opcoes(TestDatabase::settingsFor("corvanexdb"));
    arquivo = opcoes.path();
    pasta = arquivo.parent_path();
    EXPECT_EQ(modo(pasta), 0700u);
    EXPECT_EQ(modo(arquivo), 0600u);
    EXPECT_EQ(opcoes.argument(), "--defaults-extra-file=" + arquivo.string());
  }
  EXPECT_FALSE(fs::exists(pasta));
}
