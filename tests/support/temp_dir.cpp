/*
 * Gives a test its own folder, created by the constructor and deleted by the destructor, with
 * helpers that read and write whole files as bytes.
 */
#include "tests/support/temp_dir.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  const char* base = std::getenv("CORVANEX_TEST_TMP");
  fs::path root = base && *base ? fs::path(base) : fs::temp_directory_path() / "vondrel-tests";
  // The process id separates test programs running together; the counter separates objects within
  // one.
  path_ = root / (std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  // Passing an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const fs::path& p, const std::string& bytes) {
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace testsupport
