// The indexes the program's statements name to the server come from one header
// (app/indices_sql.h), and each of them is on its table in the schema the migrations leave: the
// plans database is loaded as a new private server's database is, schema then every pending
// migration, and the database tests hold that schema.sql and the migrations over every kept older
// schema give one shape. A migration that renames an index the program names fails here.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QVariant>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/dm_db.h"
#include "app/indices_sql.h"
#include "platform/db/db_session.h"
#include "tests/support/planos.h"

namespace {

using IndicesDoEsquema = PlanosFixture;

// "<table>.<name>" of each index of the list that SHOW INDEX of its table does not show.
std::vector<std::string> ausentes(DmDb& db, const std::vector<indices_sql::Indice>& lista) {
  std::vector<std::string> out;
  for (const indices_sql::Indice& i : lista) {
    QSqlQuery q = db.session().execBound(std::string("SHOW INDEX FROM `") + i.tabela + "` WHERE Key_name = ?",
                                         {QString::fromUtf8(i.nome)});
    if (!q.next()) out.push_back(std::string(i.tabela) + "." + i.nome);
  }
  return out;
}

TEST_F(IndicesDoEsquema, EveryIndexTheStatementsNameIsOnItsTableAfterEveryMigration) {
  std::set<std::string> vistos;
  for (const indices_sql::Indice& i : indices_sql::todos())
    EXPECT_TRUE(vistos.insert(i.nome).second) << i.nome << " named twice in the header";
  EXPECT_FALSE(vistos.empty());
  EXPECT_EQ(ausentes(*db, indices_sql::todos()), std::vector<std::string>{});
  // An index renamed by a migration, or named on another table, is found missing.
  EXPECT_EQ(ausentes(*db, {{"produto", "idx_produto_cean_antigo"}, {"nota", "idx_produto_cean"}}),
            (std::vector<std::string>{"produto.idx_produto_cean_antigo", "nota.idx_produto_cean"}));
}

// Where a statement names an index as text of its own, a renamed index is found by no test; the
// program's sources name indexes only through the header.
TEST(IndicesNomeados, NoSourceOfTheProgramNamesAnIndexOutsideTheHeader) {
  const std::filesystem::path raiz = VONDREL_SOURCE_ROOT;
  // The hint's words, then its parenthesis, perhaps in the next piece of a literal split in two.
  const std::regex dica(R"re(\b(force|ignore|use)\s+(index|key)(\s+for\s+(order\s+by|group\s+by|join))?\s*("\s*")?\s*\()re",
                        std::regex::icase);
  std::vector<std::string> achados;
  int lidos = 0;
  for (const char* pasta : {"app", "frontend", "fiscal", "platform"}) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(raiz / pasta)) {
      const auto ext = e.path().extension();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      if (e.path() == raiz / "app" / "indices_sql.h") continue;
      std::ifstream in(e.path());
      std::stringstream texto;
      texto << in.rdbuf();
      ++lidos;
      const std::string s = texto.str();
      for (std::sregex_iterator m(s.begin(), s.end(), dica), fim; m != fim; ++m)
        achados.push_back(std::filesystem::relative(e.path(), raiz).string() + ": " + m->str());
    }
  }
  EXPECT_GT(lidos, 100);
  EXPECT_TRUE(achados.empty()) << ::testing::PrintToString(achados);
}

}  // namespace
