#include "tests/app/admin/admin_fixture.h"

#include <fstream>
#include <sstream>

#include "platform/paths.h"

std::string AdminFixture::trace() {
  std::ifstream in(platform::paths::installFolder() / DmDb::kTraceFileName, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
