#include "platform/atomic_file_writer.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace platform
