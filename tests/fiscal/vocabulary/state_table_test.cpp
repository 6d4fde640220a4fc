#include "fiscal/vocabulary/state_table.h"

#include <gtest/gtest.h>

#include <set>

namespace fiscal {
namespace {

TEST(StateTable, HoldsTheTwentySevenStatesWithUniqueCodes) {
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

TEST(StateTable, UnknownOrWrongCaseGivesMinusOneOrEmpty) {
  EXPECT_EQ(UFtoCUF("sp"), -1);
  EXPECT_EQ(UFtoCUF("EX"), -1);
  EXPECT_EQ(UFtoCUF(""), -1);
  EXPECT_EQ(UFtoCUF(" SP"), -1);
  EXPECT_EQ(CUFtoUF(99), "");
  EXPECT_EQ(CUFtoUF(0), "");
  EXPECT_EQ(CUFtoUF(-1), "");
}

}  // namespace
}  // namespace fiscal
