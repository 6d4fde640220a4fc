// The interstate ICMS rate of a pair of states and an origin (one table of the two regions), and
// the reading of the shop's states' rates.

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "frontend/dados/aliquota_interestadual.h"
#include "platform/text.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/info/aliquotas_guardadas.h"

using frontend::aliquotaInterestadual;

namespace {

TEST(AliquotaInterestadual, PairsOfStatesAndOriginsTakeTheLawsRate) {
  const struct Caso {
    const char* origem;
    const char* destino;
    int orig;
    double aliquota;
  } casos[] = {
      // Between the South and Southeast states: 12.
      {"SP", "MG", 0, 12},
      {"SP", "RJ", 0, 12},
      {"MG", "SP", 0, 12},
      {"SC", "PR", 0, 12},
      {"RS", "RJ", 0, 12},
      // From them to the North, Northeast, Centre-West and ES: 7.
      {"SP", "BA", 0, 7},
      {"SP", "ES", 0, 7},
      {"RJ", "AM", 0, 7},
      {"MG", "TO", 0, 7},
      {"PR", "DF", 0, 7},
      {"RS", "AC", 0, 7},
      {"SC", "GO", 0, 7},
      {"SP", "RR", 0, 7},
      {"RJ", "SE", 0, 7},
      // ES is no South/Southeast origin of the 7 %, and the other regions pay 12 everywhere.
      {"ES", "BA", 0, 12},
      {"ES", "SP", 0, 12},
      {"BA", "SP", 0, 12},
      {"BA", "PE", 0, 12},
      {"DF", "GO", 0, 12},
      {"AM", "RS", 0, 12},
      {"PE", "ES", 0, 12},
      // Imported origins (1, 2, 3, 8): 4 whatever the pair.
      {"SP", "MG", 1, 4},
      {"SP", "MG", 2, 4},
      {"SP", "MG", 3, 4},
      {"SP", "MG", 8, 4},
      {"SP", "BA", 1, 4},
      {"SP", "ES", 8, 4},
      {"BA", "SP", 3, 4},
      {"ES", "RJ", 2, 4},
      // The national origins (0, 4, 5, 6, 7) follow the regions.
      {"SP", "BA", 4, 7},
      {"SP", "BA", 5, 7},
      {"SP", "BA", 6, 7},
      {"SP", "BA", 7, 7},
      {"SP", "MG", 5, 12},
      {"SP", "RJ", 7, 12},
      // The letters in any case.
      {"sp", "ba", 0, 7},
      {"Rj", "mg", 0, 12},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.origem) + " -> " + c.destino + " origem " + std::to_string(c.orig));
    EXPECT_EQ(aliquotaInterestadual(c.origem, c.destino, c.orig), c.aliquota);
  }
}

TEST(AliquotaInterestadual, EverySaleBetweenTwoStatesIsFourSevenOrTwelve) {
  const auto& ufs = frontend::ufsDoBrasil();
  ASSERT_EQ(ufs.size(), 27u);
  int sete = 0;
  std::map<std::string, int> setePorOrigem;
  for (const auto& de : ufs)
    for (const auto& para : ufs) {
      if (de == para) continue;
      for (int orig : {1, 2, 3, 8}) EXPECT_EQ(aliquotaInterestadual(de, para, orig), 4) << de << para << orig;
      const double r = aliquotaInterestadual(de, para, 0);
      EXPECT_TRUE(r == 7 || r == 12) << de << para;
      if (r == 7) {
        ++sete;
        ++setePorOrigem[de];
        EXPECT_EQ(aliquotaInterestadual(para, de, 0), 12) << "no pair pays 7 both ways: " << de << para;
      }
    }
  // Six origins, each to the 21 states of the other region.
  EXPECT_EQ(sete, 6 * 21);
  EXPECT_EQ(setePorOrigem,
            (std::map<std::string, int>{{"MG", 21}, {"PR", 21}, {"RJ", 21}, {"RS", 21}, {"SC", 21}, {"SP", 21}}));
}

class AliquotaDaUFTest : public FiscalFixture {};

TEST_F(AliquotaDaUFTest, ReadsAStatesRowAndRefusesAStateWithoutAnInternalRate) {
  AliquotasGuardadas guardadas(*db);
  EXPECT_EQ(frontend::aliquotasPorUF(*db).size(), 27u);
  const auto rj = frontend::aliquotaDaUF(*db, "rj");
  ASSERT_TRUE(rj);
  EXPECT_EQ(rj->uf, "RJ");
  EXPECT_EQ(rj->interna, 20);
  EXPECT_EQ(rj->fcp, 2);
  EXPECT_EQ(frontend::aliquotaCadastrada(*db, "BA").interna, 20.5);

  db->executarSql("delete from aliquota_uf where UF = 'RR'");
  db->executarSql("update aliquota_uf set ALIQ_INTERNA = 0 where UF = 'AP'");
  EXPECT_FALSE(frontend::aliquotaDaUF(*db, "RR"));
  EXPECT_FALSE(frontend::aliquotaDaUF(*db, "XX"));
  for (const char* uf : {"RR", "ap"}) {
    try {
      frontend::aliquotaCadastrada(*db, uf);
      ADD_FAILURE() << uf;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "Alíquota interna de " + platform::upper(uf) +
                                           " não cadastrada: Informações da NF-e → Alíquotas por UF");
    }
  }
  EXPECT_EQ(frontend::msgAliquotaNaoCadastrada("MG"),
            "Alíquota interna de MG não cadastrada: Informações da NF-e → Alíquotas por UF");
}

}  // namespace
