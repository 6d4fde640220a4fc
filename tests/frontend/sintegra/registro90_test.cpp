/*
 * Checks the closing lines LinhasRegistro90 builds from a prefix, a list of type, count and flag
 * entries, and a starting line count of 2. The flag decides whether an entry is printed as a
 * ten-character pair, but its count goes into the 99 total either way. Each expected line is 126
 * characters long and ends with the number of lines produced, so that number must be known before
 * any line is complete.
 */
#include "frontend/sintegra/registro90.h"

#include <gtest/gtest.h>

#include <string>

namespace sintegra {
namespace {

const std::string kInicio = "90" "12345678000190" "ISENTO        ";

std::string linha90(const std::string& pares, char quantidade) {
  std::string l = kInicio + pares;
  // The prefix takes 30 characters and nine pairs take 90, which leaves five blanks before the
  // final digit. More than 95 characters of pairs would be cut here.
  l.resize(125, ' ');
  return l + quantidade;
}

TEST(SintegraRegistro90, WithoutRegistersOnlyTheGrandTotalLineIsWritten) {
  const auto linhas = LinhasRegistro90(kInicio, {{"50", 0, false}, {"54", 0, false}}, 2);
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0], linha90("9900000003", '1'));
}

TEST(SintegraRegistro90, PairsAppearOnlyWhenInformedButEveryLineCountsInTheGrandTotal) {
  const auto linhas = LinhasRegistro90(kInicio, {{"50", 1, true}, {"61", 4, false}, {"88", 2, true}}, 2);
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_EQ(linhas[0], linha90("50000000018800000002", '2'));
  EXPECT_EQ(linhas[1], linha90("9900000011", '2'));  // 1 + 4 + 2 + 2 (10 and 11) + 2 (the 90 lines)
}

TEST(SintegraRegistro90, NinePairsFillOneLineAndTheTenthCarriesOverToAnother) {
  std::vector<TotalRegistro90> nove;
  const char* tipos[] = {"50", "51", "53", "54", "55", "56", "60", "61", "70", "71"};
  // Stops at nine so that type 71 is left for the tenth pair below.
  for (int i = 0; i < 9; ++i) nove.push_back({tipos[i], 1, true});
  auto linhas = LinhasRegistro90(kInicio, nove, 2);
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_EQ(linhas[0], linha90("5000000001" "5100000001" "5300000001" "5400000001" "5500000001" "5600000001"
                               "6000000001" "6100000001" "7000000001", '2'));
  EXPECT_EQ(linhas[1], linha90("9900000013", '2'));

  auto dez = nove;
  dez.push_back({tipos[9], 3, true});
  linhas = LinhasRegistro90(kInicio, dez, 2);
  ASSERT_EQ(linhas.size(), 3u);
  EXPECT_EQ(linhas[0].substr(30, 90), "5000000001" "5100000001" "5300000001" "5400000001" "5500000001"
                                      "5600000001" "6000000001" "6100000001" "7000000001");
  EXPECT_EQ(linhas[0].back(), '3');
  EXPECT_EQ(linhas[1], linha90("7100000003", '3'));
  EXPECT_EQ(linhas[2], linha90("9900000017", '3'));  // 9 + 3 + 2 + 3
  for (const auto& l : linhas) EXPECT_EQ(l.size(), 126u);
}

}  // namespace
}  // namespace sintegra
