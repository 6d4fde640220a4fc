/*
 * Checks how Windows paths become local ones, how files are named and found from the running
 * program, and how names are matched without case. The root folder comes from the environment,
 * while the executable's path can be replaced for the whole process. Tests that replace it give it
 * back at their end, since the test of the build's data folder needs the real one.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/atomic_file_writer.h"
#include "tests/support/temp_dir.h"

namespace paths = platform::paths;

TEST(Paths, MapTheWindowsPlacesUnderTheRoot) {
  // CORVANEX_ROOT has to be set before this test runs: getenv returns null for an unset variable,
  // and no path can be built from that.
  std::filesystem::path root = std::getenv("CORVANEX_ROOT");
  EXPECT_EQ(paths::root(), root);
  // Folder names are compared whole and without case, and both kinds of slash separate them.
  // Public\Documents shrinks to Public, and C:\Windows to the root itself. On drive D nothing is
  // shortened, so Corvanex stays as a folder under the root. Paths without a drive letter only
  // have their separators turned.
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
  // The name is joined straight onto the executable's path with no separator: "vondrel" and
  // "script.sql" give "vondrelscript.sql".
  EXPECT_EQ(paths::executableSibling("script.sql"), std::filesystem::path("/opt/vondrel/bin/vondrelscript.sql"));
  paths::setExecutablePathForTesting("/w/Corvanex.exe");
  EXPECT_EQ(paths::executableName(), "Corvanex");
  // An empty path takes the replacement away; left in place, it would reach the tests that run
  // after this one.
  paths::setExecutablePathForTesting({});
}

TEST(Paths, TheProgramsDataFolderIsFoundFromTheRunningProgram) {
  testsupport::TempDir d;
  // Creates the data folder and returns its path. The table below calls it while being filled, so
  // the folders exist before the first look-up.
  const auto dados = [&](const std::string& pasta) {
    std::filesystem::create_directories(d / pasta / "share" / "vondrel");
    return d / pasta / "share" / "vondrel";
  };
  // The search climbs from the program's own folder. From build/tests/frontend/x it passes
  // frontend and tests and finds build/share/vondrel at the third step; from build/a/b/c/d the
  // build folder would be the fourth, and the answer is an empty path.
  const struct Caso {
    const char* nome;
    std::filesystem::path programa;
    std::filesystem::path esperada;
  } casos[] = {
      {"installed: <prefix>/bin beside <prefix>/share", d / "prefixo" / "bin" / "vondrel", dados("prefixo")},
      {"a program of the build folder", d / "build" / "app" / "vondrel", dados("build")},
      {"a test three levels down", d / "build" / "tests" / "frontend" / "x" / "frontend_tests", dados("build")},
      {"four levels down is too far", d / "build" / "a" / "b" / "c" / "d" / "programa", {}},
      {"none anywhere", d / "solto" / "bin" / "vondrel", {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    paths::setExecutablePathForTesting(c.programa);
    EXPECT_EQ(paths::programDataFolder(), c.esperada);
  }
  paths::setExecutablePathForTesting({});
}

// The build keeps a copy of the program's data beside its programs, in step with the sources.
TEST(Paths, TheBuildsDataFolderHoldsTheSourcesData) {
  const std::filesystem::path dados = paths::programDataFolder();
  ASSERT_FALSE(dados.empty());
  // Were this the source folder itself, the comparisons below would hold each file against itself
  // and prove nothing.
  EXPECT_NE(dados.lexically_normal(), std::filesystem::path(VONDREL_SOURCE_ROOT).lexically_normal());
  const std::filesystem::path fonte = VONDREL_SOURCE_ROOT;
  // Every file of a source folder matching the extensions (all when none given) is in the copy,
  // byte for byte, and the copy holds nothing else.
  const auto mesmaPasta = [&](const std::filesystem::path& de, const std::filesystem::path& copia,
                              std::initializer_list<const char*> extensoes) {
    SCOPED_TRACE(copia.string());
    std::set<std::string> esperados, achados;
    // With an error code, a folder that cannot be opened lists as empty instead of throwing, and a
    // missing copy then shows up as a difference in names.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(de, ec)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file()) continue;
      if (extensoes.size() && std::find(extensoes.begin(), extensoes.end(), ext) == extensoes.end()) continue;
      esperados.insert(e.path().filename().string());
      EXPECT_EQ(testsupport::readFile(copia / e.path().filename()), testsupport::readFile(e.path())) << e.path();
    }
    for (const auto& e : std::filesystem::directory_iterator(copia, ec))
      if (e.is_regular_file()) achados.insert(e.path().filename().string());
    // Comparing the two sets finds files missing from the copy and also leftovers whose source is
    // gone.
    EXPECT_EQ(achados, esperados);
  };
  mesmaPasta(fonte / "schemas" / "nfe", dados / "schemas" / "nfe", {});
  // The server script reads the two waits of esperas.conf beside the schema.
  mesmaPasta(fonte / "db", dados / "db", {".sql", ".txt", ".conf"});
  mesmaPasta(fonte / "scripts" / "dbserver", dados / "dbserver", {".sh"});
  if (std::filesystem::exists(fonte / "db" / "migrations")) mesmaPasta(fonte / "db" / "migrations", dados / "db" / "migrations", {});
  // Two empty folders would compare as equal, so one known schema has to be there with content.
  EXPECT_GT(std::filesystem::file_size(dados / "schemas" / "nfe" / "nfe_v4.00.xsd"), 0u);
  EXPECT_EQ(testsupport::readFile(dados / "dbserver.sh"), testsupport::readFile(fonte / "scripts" / "dbserver.sh"));
  // Equal bytes say nothing about permissions: the copied script must also be executable.
  EXPECT_EQ(access((dados / "dbserver.sh").c_str(), X_OK), 0);
}

TEST(Paths, FindFilesWithoutRegardToLetterCase) {
  testsupport::TempDir d;
  std::filesystem::create_directories(d / "Imagens");
  testsupport::writeFile(d / "Imagens" / "logo.bmp", "x");
  testsupport::writeFile(d / "Imagens" / "PRO12.JPG", "y");
  // Each part of the path is matched by itself. For imagens/outro.bmp the folder is still
  // corrected to Imagens although the file is not found, whereas Fotos matches nothing and comes
  // back unchanged.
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

// The folder's names are kept between look-ups; whatever changes the folder afterwards (another
// program's file, this program's own atomic writes, a removal) is seen by the next look-up.
TEST(Paths, FindAnyCaseSeesEveryChangeOfAFolderItHasReadBefore) {
  testsupport::TempDir d;
  const std::filesystem::path pasta = d / "Docs";
  std::filesystem::create_directories(pasta);
  testsupport::writeFile(pasta / "A-nfe.xml", "a");
  EXPECT_EQ(paths::findAnyCase(pasta / "a-NFE.xml"), pasta / "A-nfe.xml");
  // Asking for a file before it exists matters: the next step shows that this miss is not
  // remembered once the file appears.
  EXPECT_EQ(paths::findAnyCase(pasta / "b-nfe.xml"), pasta / "b-nfe.xml");  // not there: as given

  testsupport::writeFile(pasta / "B-NFE.XML", "b");  // written by another program
  EXPECT_EQ(paths::findAnyCase(pasta / "b-nfe.xml"), pasta / "B-NFE.XML");

  // No look-up comes between the two writes, so the next one has to bring in both names.
  for (const char* nome : {"C-Nfe.xml", "D-Nfe.xml"}) {  // this program's own writes, one after another
    platform::AtomicFileWriter w(pasta / nome);
    w.write("c");
    w.commit();
  }
  EXPECT_EQ(paths::findAnyCase(pasta / "c-nfe.xml"), pasta / "C-Nfe.xml");
  EXPECT_EQ(paths::findAnyCase(pasta / "d-NFE.xml"), pasta / "D-Nfe.xml");

  std::filesystem::remove(pasta / "B-NFE.XML");
  EXPECT_EQ(paths::findAnyCase(pasta / "b-nfe.xml"), pasta / "b-nfe.xml");
  // A rename has two effects to notice: the old name is no longer found and the new one is.
  std::filesystem::rename(pasta / "A-nfe.xml", pasta / "E-NFE.xml");
  EXPECT_EQ(paths::findAnyCase(pasta / "a-nfe.xml"), pasta / "a-nfe.xml");
  EXPECT_EQ(paths::findAnyCase(pasta / "e-nfe.XML"), pasta / "E-NFE.xml");
}
