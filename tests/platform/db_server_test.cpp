// The program's own database server (scripts/dbserver.sh), as the test fixture started it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/db/db_session.h"
#include "tests/support/test_database.h"

namespace fs = std::filesystem;

namespace {
unsigned modo(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}
}  // namespace

TEST(DbServer, ItsFolderIsPrivateToItsOwnerAndAnOlderOneIsTightenedAtStart) {
  const char* socket = std::getenv("CORVANEX_DB_SOCKET");
  ASSERT_NE(socket, nullptr);
  const fs::path pasta = fs::path(socket).parent_path();
  // The socket lets whoever reaches it log in as root: only the owner reaches the folder.
  EXPECT_EQ(modo(pasta), 0700u);

  // A folder left open by an older version, under a server that runs: a start tightens it.
  fs::permissions(pasta, fs::perms(0755));
  QProcess start;
  auto env = QProcessEnvironment::systemEnvironment();
  env.remove("CORVANEX_DB_NAME");
  env.remove("CORVANEX_DB_PORT");
  // A start gives the free query's account back exactly its reading of the program's database,
  // revoking every other grant; on this shared server the account also reads each test program's
  // own database, so this start makes an account of its own instead.
  env.insert("CORVANEX_DB_QUERY_USER", "vt_consulta_db_server_test");
  start.setProcessEnvironment(env);
  start.start(VONDREL_SOURCE_ROOT "/scripts/dbserver.sh", {"start", QString::fromStdString(pasta.string())});
  ASSERT_TRUE(start.waitForFinished(-1));
  EXPECT_EQ(start.exitCode(), 0) << start.readAllStandardError().toStdString();
  EXPECT_EQ(modo(pasta), 0700u);

  platform::db::DbSession s(testsupport::TestDatabase::settingsFor(""), "db-server-test");
  EXPECT_TRUE(s.open());
}
