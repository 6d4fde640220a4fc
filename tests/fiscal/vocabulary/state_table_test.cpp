/*
 * Checks the conversion between state abbreviations and numeric codes, which sit in two parallel
 * arrays where one index stands for the same state in both. Walking the arrays through both
 * converters shows that the converters agree with the table. A wrong pair in the table would pass
 * that walk, so a list of literal pairs checks the content itself. A lookup that finds nothing
 * gives -1 or an empty text.
 */
#include "fiscal/vocabulary/state_table.h"

#include <gtest/gtest.h>

#include <set>

namespace fiscal {
namespace {

TEST(StateTable, HoldsTheTwentySevenStatesWithUniqueCodes) {
  // A set drops repeats, so 27 elements mean 27 distinct values; a repeated code would leave
  // CUFtoUF with two candidate states.
  std::set<std::string_view> siglas(DFeUF.begin(), DFeUF.end());
  std::set<int32_t> codigos(DFeUFCodigo.begin(), DFeUFCodigo.end());
  EXPECT_EQ(siglas.size(), 27u);
  EXPECT_EQ(codigos.size(), 27u);
  EXPECT_EQ(DFeUF[24], "SP");
  EXPECT_EQ(DFeUFCodigo[24], 35);
}

TEST(StateTable, ConvertsEveryStateBothWays) {
  for (size_t i = 0; i < DFeUF.size(); ++i) {
    EXPECT_EQ(UFtoCUF(DFeUF[i]), DFeUFCodigo[i]) << DFeUF[i];
    EXPECT_EQ(CUFtoUF(DFeUFCodigo[i]), DFeUF[i]) << DFeUFCodigo[i];
  }
}

TEST(StateTable, KnownPairsFromTheIbgeList) {
  EXPECT_EQ(UFtoCUF("SP"), 35);
  EXPECT_EQ(UFtoCUF("RO"), 11);
  EXPECT_EQ(UFtoCUF("TO"), 17);
  EXPECT_EQ(CUFtoUF(53), "DF");
  EXPECT_EQ(CUFtoUF(43), "RS");
  EXPECT_EQ(CUFtoUF(31), "MG");
}

TEST(StateTable, EveryStateAsPublished) {
  // Abbreviation, IBGE code, in the table's order.
  const struct {
    const char* uf;
    int32_t codigo;
  } estados[] = {{"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23},
                 {"DF", 53}, {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50},
                 {"MG", 31}, {"PA", 15}, {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22},
                 {"RJ", 33}, {"RN", 24}, {"RS", 43}, {"RO", 11}, {"RR", 14}, {"SC", 42},
                 {"SP", 35}, {"SE", 28}, {"TO", 17}};
  // Stops the test on a length mismatch, since the loop indexes the table by positions in this
  // list.
  ASSERT_EQ(std::size(estados), DFeUF.size());
  for (size_t i = 0; i < std::size(estados); ++i) {
    EXPECT_EQ(DFeUF[i], estados[i].uf) << i;
    EXPECT_EQ(DFeUFCodigo[i], estados[i].codigo) << i;
    EXPECT_EQ(UFtoCUF(estados[i].uf), estados[i].codigo);
    EXPECT_EQ(CUFtoUF(estados[i].codigo), estados[i].uf);
  }
}

TEST(StateTable, UnknownOrWrongCaseGivesMinusOneOrEmpty) {
  EXPECT_EQ(UFtoCUF("sp"), -1);
  // EX is no row here, although the docUF check of FyxoValidador accepts it.
  EXPECT_EQ(UFtoCUF("EX"), -1);
  EXPECT_EQ(UFtoCUF(""), -1);
  EXPECT_EQ(UFtoCUF(" SP"), -1);
  EXPECT_EQ(CUFtoUF(99), "");
  EXPECT_EQ(CUFtoUF(0), "");
  EXPECT_EQ(CUFtoUF(-1), "");
}

}  // namespace
}  // namespace fiscal
