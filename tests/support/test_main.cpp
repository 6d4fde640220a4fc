// Common main of the test programs: every test runs with the program's root folder moved to a
// private temporary folder, so nothing a test writes lands in the operator's real folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const char* base = std::getenv("CORVANEX_TEST_TMP");
  fs::path root = (base && *base ? fs::path(base) : fs::temp_directory_path() / "vondrel-tests") /
                  ("root-" + std::to_string(::getpid()));
  fs::create_directories(root);
  ::setenv("CORVANEX_ROOT", root.c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  std::error_code ec;
  fs::remove_all(root, ec);
  return rc;
}
