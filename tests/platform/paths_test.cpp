#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace paths = platform::paths;

TEST(Paths, MapTheWindowsPlacesUnderTheRoot) {
  std::filesystem::path root = std::getenv("CORVANEX_ROOT");
  EXPECT_EQ(paths::root(), root);
  EXPECT_EQ(paths::fromWindows("C:\\Corvanex\\Docs\\a-nfe.xml"), root / "Docs" / "a-nfe.xml");
  EXPECT_EQ(paths::fromWindows("c:\\corvanex\\qry.txt"), root / "qry.txt");
  EXPECT_EQ(paths::fromWindows("C:\\Users\\Public\\Documents\\ppla.txt"), root / "Public" / "ppla.txt");
  EXPECT_EQ(paths::fromWindows("D:\\Backup\\x.sql"), root / "Backup" / "x.sql");
  EXPECT_EQ(paths::fromWindows("/tmp/x"), std::filesystem::path("/tmp/x"));
}

TEST(Paths, NameFilesAfterTheExecutable) {
  paths::setExecutablePathForTesting("/opt/vondrel/bin/vondrel");
  EXPECT_EQ(paths::executableName(), "vondrel");
  EXPECT_EQ(paths::executableSibling("script.sql"), std::filesystem::path("/opt/vondrel/bin/vondrelscript.sql"));
  paths::setExecutablePathForTesting("/w/Corvanex.exe");
  EXPECT_EQ(paths::executableName(), "Corvanex");
  paths::setExecutablePathForTesting({});
}
