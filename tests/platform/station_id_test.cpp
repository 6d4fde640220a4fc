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

// A machine's id file, as systemd writes it.
fs::path maquina(const testsupport::TempDir& d, const std::string& nome, const std::string& id) {
  const fs::path p = d / nome;
  testsupport::writeFile(p, id + "\n");
  return p;
}

}  // namespace

TEST(StationId, IsDrawnOnceKeptInTheRootFolderWithItsMachineAndPathAndDiffersBetweenFolders) {
  testsupport::TempDir a, b, ids;
  const fs::path m = maquina(ids, "machine-id", "0f1e2d3c4b5a69788796a5b4c3d2e1f0");
  const std::string primeiro = station::id(a.path(), m);
  EXPECT_TRUE(hexadecimal(primeiro)) << primeiro;
  EXPECT_EQ(testsupport::readFile(a / station::kArquivo),
            primeiro + "\nmaquina=0f1e2d3c4b5a69788796a5b4c3d2e1f0\npasta=" + fs::canonical(a.path()).string() + "\n");
  EXPECT_EQ(station::id(a.path(), m), primeiro);  // the program started again on the folder
  EXPECT_NE(station::id(b.path(), m), primeiro);
  EXPECT_EQ(nomes(a.path()), std::vector<std::string>{station::kArquivo});
}

// A till set up by copying a configured till's folder (cp -a: the same file at another path), or a
// folder brought to another machine, is another station: it draws an identifier of its own, and the
// original folder keeps its identifier, so the marks its sales left are still asked about there and
// only there. A file of an older version (the identifier alone) was drawn where it lies: it is kept.
TEST(StationId, ACopiedFolderOrAnotherMachineDrawsANewIdentifierAndAnOldFileKeepsItsOwn) {
  testsupport::TempDir raizes, ids;
  const fs::path m1 = maquina(ids, "m1", "11111111111111111111111111111111");
  const fs::path m2 = maquina(ids, "m2", "22222222222222222222222222222222");
  const fs::path semId = ids / "ausente";
  const std::string antigo = "0123456789abcdef0123456789abcdef";
  struct Caso {
    const char* nome;
    bool arquivoAntigo;   // the original folder holds an older version's file
    bool copia;           // the program runs on a cp -a copy of the folder
    fs::path maquinaDepois;  // the machine it runs on then
    bool mesmaEstacao;
  };
  const Caso casos[] = {
      {"the same folder on the same machine", false, false, m1, true},
      {"a copied folder on the same machine", false, true, m1, false},
      {"the same folder on another machine", false, false, m2, false},
      {"a copied folder on another machine", false, true, m2, false},
      {"the folder on a machine without an id", false, false, semId, false},
      {"an old file in its folder", true, false, m1, true},
      {"an old file, then its folder copied", true, true, m1, false},
  };
  int n = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const fs::path original = raizes / ("st" + std::to_string(++n));
    const fs::path copia = raizes / ("st" + std::to_string(n) + "-copia");
    fs::create_directories(original);
    std::string id;
    if (c.arquivoAntigo) {
      testsupport::writeFile(original / station::kArquivo, antigo + "\n");
      id = station::id(original, m1);
      EXPECT_EQ(id, antigo);  // adopted: no new identifier, no question lost
      EXPECT_EQ(testsupport::readFile(original / station::kArquivo),
                antigo + "\nmaquina=11111111111111111111111111111111\npasta=" + fs::canonical(original).string() +
                    "\n");
    } else {
      id = station::id(original, m1);
    }
    fs::path onde = original;
    if (c.copia) {
      fs::copy(original, copia, fs::copy_options::recursive);
      EXPECT_EQ(testsupport::readFile(copia / station::kArquivo), testsupport::readFile(original / station::kArquivo));
      onde = copia;
    }
    const std::string depois = station::id(onde, c.maquinaDepois);
    EXPECT_TRUE(hexadecimal(depois)) << depois;
    EXPECT_EQ(depois == id, c.mesmaEstacao) << id << " " << depois;
    // Kept: the program started again there is the same station as a moment ago.
    EXPECT_EQ(station::id(onde, c.maquinaDepois), depois);
    // The original folder, on its own machine, is still the station its marks belong to.
    if (c.copia) {
      EXPECT_EQ(station::id(original, m1), id);
    }
    EXPECT_EQ(nomes(onde), std::vector<std::string>{station::kArquivo});
  }
}

// A folder's path with a line break or a backslash in it is kept whole in the file's one line: the
// station stays the same when the program starts again.
TEST(StationId, AFolderWhoseNameHoldsALineBreakOrABackslashIsTheSameStationAfterARestart) {
  testsupport::TempDir raizes, ids;
  const fs::path m = maquina(ids, "m", "33333333333333333333333333333333");
  for (const std::string nome : {"caixa\n2", "caixa\\3", "caixa 4 "}) {
    SCOPED_TRACE(nome);
    const fs::path raiz = raizes / nome;
    fs::create_directories(raiz);
    const std::string id = station::id(raiz, m);
    EXPECT_EQ(station::id(raiz, m), id);
  }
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
  // Copies of a folder started at once on the copy agree on the copy's new identifier.
  const fs::path copia = raiz / ".." / (raiz.path().filename().string() + "-copia");
  fs::copy(raiz.path(), copia, fs::copy_options::recursive);
  ts.clear();
  for (size_t i = 0; i < vistos.size(); ++i) ts.emplace_back([&, i] { vistos[i] = station::id(copia); });
  for (auto& t : ts) t.join();
  EXPECT_EQ(std::set<std::string>(vistos.begin(), vistos.end()).size(), 1u);
  EXPECT_NE(vistos[0], station::id(raiz.path()));
  EXPECT_EQ(station::id(copia), vistos[0]);
  EXPECT_EQ(nomes(copia), std::vector<std::string>{station::kArquivo});
  fs::remove_all(copia);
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
