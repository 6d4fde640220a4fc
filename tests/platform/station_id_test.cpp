#include "platform/station_id.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace station = platform::station;
namespace fs = std::filesystem;

namespace {

bool hexadecimal(const std::string& s) {
  return s.size() == 32 &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::vector<std::string> nomes(const fs::path& pasta) {
  std::vector<std::string> r;
  for (const auto& e : fs::directory_iterator(pasta)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

}  // namespace

TEST(StationId, IsDrawnOnceKeptInTheRootFolderAndDiffersBetweenFolders) {
  testsupport::TempDir a, b;
  const std::string primeiro = station::id(a.path());
  EXPECT_TRUE(hexadecimal(primeiro)) << primeiro;
  EXPECT_EQ(testsupport::readFile(a / station::kArquivo), primeiro + "\n");
  EXPECT_EQ(station::id(a.path()), primeiro);  // the program started again on the folder
  EXPECT_NE(station::id(b.path()), primeiro);
  EXPECT_EQ(nomes(a.path()), std::vector<std::string>{station::kArquivo});
}

TEST(StationId, ProgramsStartingAtOnceOnOneFolderShareOneIdentifier) {
  testsupport::TempDir raiz;
  std::vector<std::string> vistos(8);
  std::vector<std::thread> ts;
  for (size_t i = 0; i < vistos.size(); ++i) ts.emplace_back([&, i] { vistos[i] = station::id(raiz.path()); });
  for (auto& t : ts) t.join();
  EXPECT_EQ(std::set<std::string>(vistos.begin(), vistos.end()).size(), 1u);
  EXPECT_EQ(station::id(raiz.path()), vistos[0]);
  EXPECT_EQ(nomes(raiz.path()), std::vector<std::string>{station::kArquivo});
}

TEST(StationId, AFileHoldingNoIdentifierIsReplacedAndAFolderThatCannotKeepOneGetsAStableOne) {
  testsupport::TempDir raiz;
  for (const std::string conteudo : {"", "não é um identificador\n", "0123456789ABCDEF0123456789ABCDEF\n"}) {
    SCOPED_TRACE(conteudo);
    testsupport::writeFile(raiz / station::kArquivo, conteudo);
    const std::string novo = station::id(raiz.path());
    EXPECT_TRUE(hexadecimal(novo)) << novo;
    EXPECT_EQ(station::id(raiz.path()), novo);
  }
  // A root folder that does not exist keeps no file: its identifier comes from its path.
  const fs::path ausente = raiz / "nao-existe", outra = raiz / "outra-ausente";
  const std::string derivado = station::id(ausente);
  EXPECT_TRUE(hexadecimal(derivado)) << derivado;
  EXPECT_EQ(station::id(ausente), derivado);
  EXPECT_NE(station::id(outra), derivado);
  EXPECT_FALSE(fs::exists(ausente));
}
