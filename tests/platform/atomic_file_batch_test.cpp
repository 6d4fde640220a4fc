/*
 * Checks a batch that takes the new content of several files and puts it under their names only at
 * commit. Each test works in a temporary folder, adds files, then commits or lets the batch go,
 * and compares both contents and the exact set of names left. Comparing whole sets is what exposes
 * a forgotten temporary. A commit is not all-or-nothing: files are put in place in the order
 * added, and a failure stops it midway.
 */
#include "platform/atomic_file_batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// A set makes the comparison independent of the order in which the folder is listed. The listing
// does not go into subfolders, so "eventos" shows up as a name and its content needs a call of its
// own.
std::set<std::string> nomesNaPasta(const fs::path& pasta) {
  std::set<std::string> nomes;
  for (const auto& e : fs::directory_iterator(pasta)) nomes.insert(e.path().filename().string());
  return nomes;
}

TEST(AtomicFileBatch, EveryFileAppearsWholeInItsFolderOnlyAtCommit) {
  TempDir dir;
  fs::create_directory(dir / "eventos");
  writeFile(dir / "nota.xml", "nota anterior");
  const std::string grande(200000, 'x');  // more than the writer's buffer

  AtomicFileBatch lote;
  lote.add(dir / "nota.xml", "<nfe>nova</nfe>");
  lote.add(dir / "resumo.xml", grande);
  lote.add(dir / "eventos" / "evento.xml", "<evento/>");
  EXPECT_FALSE(lote.empty());
  // Until commit a reader still finds the old nota.xml, and the names that are new do not exist.
  EXPECT_EQ(readFile(dir / "nota.xml"), "nota anterior");
  EXPECT_FALSE(fs::exists(dir / "resumo.xml"));
  EXPECT_FALSE(fs::exists(dir / "eventos" / "evento.xml"));

  lote.commit();
  EXPECT_TRUE(lote.empty());
  EXPECT_EQ(readFile(dir / "nota.xml"), "<nfe>nova</nfe>");
  EXPECT_EQ(readFile(dir / "resumo.xml"), grande);
  EXPECT_EQ(readFile(dir / "eventos" / "evento.xml"), "<evento/>");
  EXPECT_EQ(nomesNaPasta(dir.path()), (std::set<std::string>{"eventos", "nota.xml", "resumo.xml"}));
  EXPECT_EQ(nomesNaPasta(dir / "eventos"), std::set<std::string>{"evento.xml"});
}

TEST(AtomicFileBatch, ABatchNeverCommittedLeavesTheOldFilesAndNoTemporaryBehind) {
  TempDir dir;
  writeFile(dir / "nota.xml", "nota anterior");
  {
    // The inner block ends the batch's life with no commit, so its destructor has run before the
    // checks below.
    AtomicFileBatch lote;
    lote.add(dir / "nota.xml", "<nfe>nova</nfe>");
    lote.add(dir / "resumo.xml", "<resNFe/>");
  }
  EXPECT_EQ(readFile(dir / "nota.xml"), "nota anterior");
  EXPECT_EQ(nomesNaPasta(dir.path()), std::set<std::string>{"nota.xml"});
}

TEST(AtomicFileBatch, AFileThatCannotBeWrittenFailsAloneAndTheOthersAreStillCommitted) {
  TempDir dir;
  AtomicFileBatch lote;
  lote.add(dir / "a.xml", "a");
  try {
    lote.add(dir / "nao-existe" / "b.xml", "b");
    FAIL() << "no error";
  } catch (const std::system_error& e) {
    // The code is compared with a portable condition, so the system's own error number for a
    // missing folder matches.
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    EXPECT_NE(std::string(e.what()).find("b.xml"), std::string::npos) << e.what();
  }
  lote.add(dir / "c.xml", "c");
  lote.commit();
  EXPECT_EQ(nomesNaPasta(dir.path()), (std::set<std::string>{"a.xml", "c.xml"}));
  EXPECT_EQ(readFile(dir / "c.xml"), "c");
}

TEST(AtomicFileBatch, ARenameThatFailsKeepsTheFilesBeforeItAndRemovesTheRest) {
  TempDir dir;
  fs::create_directory(dir / "pasta");
  writeFile(dir / "pasta" / "dentro.xml", "x");
  writeFile(dir / "c.xml", "c anterior");

  AtomicFileBatch lote;
  // The order of these adds is the test: a.xml comes before the target that fails and c.xml after
  // it.
  lote.add(dir / "a.xml", "a");
  lote.add(dir / "pasta", "não cabe sobre uma pasta");
  lote.add(dir / "c.xml", "c novo");
  EXPECT_THROW(lote.commit(), std::system_error);
  // A failed commit empties the batch too, so committing it again would not retry the files that
  // were left out.
  EXPECT_TRUE(lote.empty());

  EXPECT_EQ(readFile(dir / "a.xml"), "a");
  EXPECT_TRUE(fs::is_directory(dir / "pasta"));
  // c.xml was never reached, so its old content stays.
  EXPECT_EQ(readFile(dir / "c.xml"), "c anterior");
  EXPECT_EQ(nomesNaPasta(dir.path()), (std::set<std::string>{"a.xml", "c.xml", "pasta"}));
}

}  // namespace
}  // namespace platform
