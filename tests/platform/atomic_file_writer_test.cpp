#include "platform/atomic_file_writer.h"
#include "platform/background_sync.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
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

// A copy that replaces a file of its name: the new bytes under the name, the old file gone from the
// folder (a reader that had it open still reads it whole), nothing temporary left; a name taken
// by a folder fails as a plain commit does and the folder stays; a link is replaced, not followed.
TEST(AtomicFileWriter, ACommitSyncingLaterReplacesAFileOfItsNameAndNothingElse) {
  struct Caso {
    const char* nome;
    std::function<void(const fs::path&, const fs::path&)> preparar;  // (pasta, alvo)
    bool substitui;
    const char* lidoPeloLeitor;  // what a reader that opened the name before reads to its end
  };
  const Caso casos[] = {
      {"a file", [](const fs::path&, const fs::path& alvo) { writeFile(alvo, "antigo"); }, true, "antigo"},
      {"an empty folder", [](const fs::path&, const fs::path& alvo) { fs::create_directory(alvo); }, false, nullptr},
      {"a folder with a file",
       [](const fs::path&, const fs::path& alvo) {
         fs::create_directory(alvo);
         writeFile(alvo / "dentro.txt", "x");
       },
       false, nullptr},
      {"a link to a file",
       [](const fs::path& pasta, const fs::path& alvo) {
         writeFile(pasta / "apontado.txt", "apontado");
         fs::create_symlink(pasta / "apontado.txt", alvo);
       },
       true, "apontado"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TempDir dir;
    const fs::path alvo = dir / "1-pro-lot.xml";
    c.preparar(dir.path(), alvo);
    std::ifstream antigo(alvo, std::ios::binary);
    const size_t antes = arquivosNaPasta(dir.path());
    {
      AtomicFileWriter w(alvo);
      w.write("<retEnviNFe/>");
      if (c.substitui) {
        w.commitSyncingLater();
      } else {
        EXPECT_THROW(w.commitSyncingLater(), std::system_error);
      }
    }
    flushPendingSyncs();
    EXPECT_EQ(arquivosNaPasta(dir.path()), antes);
    if (c.substitui) {
      EXPECT_FALSE(fs::is_symlink(alvo));
      EXPECT_EQ(readFile(alvo), "<retEnviNFe/>");
    } else {
      EXPECT_TRUE(fs::is_directory(alvo));
    }
    if (c.lidoPeloLeitor) {
      const std::string lido((std::istreambuf_iterator<char>(antigo)), std::istreambuf_iterator<char>());
      EXPECT_EQ(lido, c.lidoPeloLeitor);
    }
    if (fs::exists(dir / "apontado.txt")) {
      EXPECT_EQ(readFile(dir / "apontado.txt"), "apontado");
    }
  }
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
