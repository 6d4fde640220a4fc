#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/temp_dir.h"

namespace paths = platform::paths;

TEST(Paths, MapTheWindowsPlacesUnderTheRoot) {
  std::filesystem::path root = std::getenv("CORVANEX_ROOT");
  EXPECT_EQ(paths::root(), root);
  const std::pair<const char*, std::filesystem::path> casos[] = {
      {"C:\\Corvanex\\Docs\\a-nfe.xml", root / "Docs" / "a-nfe.xml"},
      {"c:\\corvanex\\qry.txt", root / "qry.txt"},
      {"C:\\CORVANEX", root},
      {"C:/Corvanex/Aplicativo/Backup", root / "Aplicativo" / "Backup"},
      {"C:\\Corvanex\\\\Docs\\", root / "Docs"},  // repeated and trailing separators
      {"C:\\Users\\Public\\Documents\\ppla.txt", root / "Public" / "ppla.txt"},
      {"c:\\users\\PUBLIC\\documents", root / "Public"},
      {"C:\\Windows\\corvanex.ini", root / "corvanex.ini"},
      // A name that only begins like a program folder is a folder of its own.
      {"C:\\CorvanexBackup\\x.sql", root / "CorvanexBackup" / "x.sql"},
      {"C:\\Corvanex2\\Docs", root / "Corvanex2" / "Docs"},
      {"C:\\Users\\Public\\DocumentsOld\\a.txt", root / "Users" / "Public" / "DocumentsOld" / "a.txt"},
      {"C:\\Users\\PublicX\\Documents\\a.txt", root / "Users" / "PublicX" / "Documents" / "a.txt"},
      {"C:\\WindowsApps\\a.ini", root / "WindowsApps" / "a.ini"},
      // Another drive is not drive C.
      {"D:\\Corvanex\\x.sql", root / "Corvanex" / "x.sql"},
      {"D:\\Backup\\x.sql", root / "Backup" / "x.sql"},
      {"/tmp/x", "/tmp/x"},
      {"Docs\\a.xml", "Docs/a.xml"},
  };
  for (const auto& [windows, aqui] : casos) {
    SCOPED_TRACE(windows);
    EXPECT_EQ(paths::fromWindows(windows), aqui);
  }
}

TEST(Paths, NameFilesAfterTheExecutable) {
  paths::setExecutablePathForTesting("/opt/vondrel/bin/vondrel");
  EXPECT_EQ(paths::executableName(), "vondrel");
  EXPECT_EQ(paths::executableSibling("script.sql"), std::filesystem::path("/opt/vondrel/bin/vondrelscript.sql"));
  paths::setExecutablePathForTesting("/w/Corvanex.exe");
  EXPECT_EQ(paths::executableName(), "Corvanex");
  paths::setExecutablePathForTesting({});
}

TEST(Paths, FindFilesWithoutRegardToLetterCase) {
  testsupport::TempDir d;
  std::filesystem::create_directories(d / "Imagens");
  testsupport::writeFile(d / "Imagens" / "logo.bmp", "x");
  testsupport::writeFile(d / "Imagens" / "PRO12.JPG", "y");
  const std::pair<std::filesystem::path, std::filesystem::path> casos[] = {
      {d / "Imagens" / "logo.bmp", d / "Imagens" / "logo.bmp"},
      {d / "Imagens" / "Logo.bmp", d / "Imagens" / "logo.bmp"},
      {d / "imagens" / "LOGO.BMP", d / "Imagens" / "logo.bmp"},
      {d / "IMAGENS" / "pro12.jpg", d / "Imagens" / "PRO12.JPG"},
      // Nothing matches: the rest as given.
      {d / "imagens" / "outro.bmp", d / "Imagens" / "outro.bmp"},
      {d / "Fotos" / "a.jpg", d / "Fotos" / "a.jpg"},
  };
  for (const auto& [pedido, achado] : casos) EXPECT_EQ(paths::findAnyCase(pedido), achado) << pedido;
}
