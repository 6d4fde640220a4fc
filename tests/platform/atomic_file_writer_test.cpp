#include "platform/atomic_file_writer.h"
#include "platform/background_sync.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

size_t arquivosNaPasta(const fs::path& pasta) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(pasta)) ++n;
  return n;
}

TEST(AtomicFileWriter, TheFileAppearsWholeOnlyAtCommit) {
  TempDir dir;
  const fs::path alvo = dir / "sintegra.txt";
  writeFile(alvo, "arquivo anterior");
  {
    AtomicFileWriter w(alvo);
    w.write("linha 1\r\n");
    w.write(std::string(200000, 'x'));  // more than the buffer
    EXPECT_EQ(readFile(alvo), "arquivo anterior");
    EXPECT_TRUE(fs::exists(w.temporaryPath()));
    EXPECT_EQ(w.temporaryPath().parent_path(), alvo.parent_path());
    w.commit();
  }
  EXPECT_EQ(readFile(alvo), "linha 1\r\n" + std::string(200000, 'x'));
  EXPECT_EQ(arquivosNaPasta(dir.path()), 1u);
}

TEST(AtomicFileWriter, AnAbandonedWriteLeavesTheOldFileAndNoTemporaryBehind) {
  TempDir dir;
  const fs::path alvo = dir / "sintegra.txt";
  writeFile(alvo, "arquivo anterior");
  {
    AtomicFileWriter w(alvo);
    w.write("parcial");
  }
  EXPECT_EQ(readFile(alvo), "arquivo anterior");
  EXPECT_EQ(arquivosNaPasta(dir.path()), 1u);

  { AtomicFileWriter w(dir / "novo.txt"); }
  EXPECT_FALSE(fs::exists(dir / "novo.txt"));
}

TEST(AtomicFileWriter, AFolderThatDoesNotExistIsAnInputOutputError) {
  TempDir dir;
  try {
    AtomicFileWriter w(dir / "nao-existe" / "sintegra.txt");
    FAIL() << "no error";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    EXPECT_NE(std::string(e.what()).find("sintegra.txt"), std::string::npos) << e.what();
  }
}

TEST(AtomicFileWriter, ATargetThatIsAFolderFailsAtCommitAndLeavesNothing) {
  TempDir dir;
  fs::create_directory(dir / "pasta");
  writeFile(dir / "pasta" / "dentro.txt", "x");
  {
    AtomicFileWriter w(dir / "pasta");
    w.write("dados");
    EXPECT_THROW(w.commit(), std::system_error);
  }
  EXPECT_TRUE(fs::is_directory(dir / "pasta"));
  EXPECT_EQ(arquivosNaPasta(dir.path()), 1u);
}

// A copy committed to be synced later is whole under its name when the commit returns, and the
// worker accounts for every file handed in by the time flushPendingSyncs returns, a file removed
// before it got there included (no failure: nothing is left to lose).
TEST(AtomicFileWriter, ACommitSyncingLaterShowsTheWholeFileAtOnceAndTheWorkerSyncsEveryOne) {
  TempDir dir;
  const BackgroundSyncCounts antes = backgroundSyncCounts();
  const auto conteudo = [](int i) { return "<nfeProc>" + std::string(70000, 'x') + std::to_string(i) + "</nfeProc>"; };
  for (int i = 0; i < 20; ++i) {
    const fs::path alvo = dir / ("copia-" + std::to_string(i) + ".xml");
    AtomicFileWriter w(alvo);
    w.write(conteudo(i));
    w.commitSyncingLater();
    EXPECT_EQ(readFile(alvo), conteudo(i));
  }
  fs::remove(dir / "copia-19.xml");
  flushPendingSyncs();
  const BackgroundSyncCounts depois = backgroundSyncCounts();
  EXPECT_EQ(depois.queued - antes.queued, 20u);
  EXPECT_EQ(depois.synced - antes.synced, 20u);
  EXPECT_EQ(depois.failed, antes.failed);
  EXPECT_EQ(arquivosNaPasta(dir.path()), 19u);  // no temporary left behind
}

// The process's end waits for the worker, and a child made by fork() after the parent used it
// syncs by itself instead of waiting for a thread it does not have.
TEST(AtomicFileWriter, FilesLeftToTheWorkerAreSyncedBeforeTheProcessEndsAlsoInAForkedChild) {
  TempDir dir;
  // The parent leaves several files queued, so the fork finds its worker in the middle of one.
  for (int i = 0; i < 20; ++i) {
    AtomicFileWriter w(dir / ("pai-" + std::to_string(i) + ".xml"));
    w.write("pai");
    w.commitSyncingLater();
  }
  const pid_t filho = ::fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    for (int i = 0; i < 5; ++i) {
      AtomicFileWriter w(dir / ("filho-" + std::to_string(i) + ".xml"));
      w.write("filho");
      w.commitSyncingLater();
    }
    flushPendingSyncs();
    const BackgroundSyncCounts c = backgroundSyncCounts();
    std::exit(c.failed == 0 ? 0 : 3);  // the exit handlers run: nothing may hang there
  }
  int status = 0;
  ASSERT_EQ(::waitpid(filho, &status, 0), filho);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(readFile(dir / ("filho-" + std::to_string(i) + ".xml")), "filho");
  flushPendingSyncs();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(readFile(dir / ("pai-" + std::to_string(i) + ".xml")), "pai");
}

}  // namespace
}  // namespace platform
