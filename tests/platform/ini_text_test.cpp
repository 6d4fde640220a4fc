/*
 * Checks IniText on strings alone: parsing, look-ups without regard to case and rendering back to
 * text.
 */
#include <gtest/gtest.h>

#include "platform/ini_text.h"

namespace platform {
namespace {

TEST(IniText, NamesCompareWithoutCaseAndKeepTheirFileOrderAndSpelling) {
  IniText ini("; comment\r\n[Sec_A]\r\nzeta = 1\r\nAlfa=\"quoted; kept\"\r\nalfa=second\r\n\r\n[sec_b]\nk=v\n[SEC_A]\nnovo=2");
  EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Sec_A", "sec_b"}));
  // The closing [SEC_A] block adds "novo" to the section first met as Sec_A, and "alfa" is not
  // listed again beside "Alfa".
  EXPECT_EQ(ini.keys("sec_a"), (std::vector<std::string>{"zeta", "Alfa", "novo"}));
  EXPECT_EQ(ini.readString("SEC_A", "ALFA"), "\"quoted; kept\"");  // first value, read as written
  EXPECT_EQ(ini.readString("sec_a", "ZETA"), "1");
  // value() tells a missing key by a null pointer, where readString() gives the default.
  EXPECT_EQ(ini.value("sec_a", "missing"), nullptr);
  EXPECT_EQ(ini.value("nope", "k"), nullptr);
  EXPECT_EQ(ini.readString("nope", "k", "def"), "def");
  EXPECT_TRUE(ini.entries("nope").empty());
}

TEST(IniText, RendersItsContentAsTextThatReadsBackTheSame) {
  IniText ini("[A]\nk=v\n[B]\n[C]\nx=1\ny=\n");
  // Line ends become CR LF, a blank line parts the sections, and the empty section B is kept.
  EXPECT_EQ(ini.text(), "[A]\r\nk=v\r\n\r\n[B]\r\n\r\n[C]\r\nx=1\r\ny=\r\n");
  IniText de_novo(ini.text());
  EXPECT_EQ(de_novo.text(), ini.text());
  EXPECT_TRUE(de_novo.sectionExists("b"));
}

TEST(IniText, LinesOutsideAnySectionOrWithoutKeyAreIgnoredAndLoadingReplacesEverything) {
  IniText ini("orphan=1\n[broken\n=novalue\n[S]\nplain line\nk=v");
  EXPECT_EQ(ini.sections(), std::vector<std::string>{"S"});
  EXPECT_EQ(ini.keys("S"), std::vector<std::string>{"k"});
  ini.loadText("[T]\nx=1");
  EXPECT_FALSE(ini.sectionExists("S"));
  EXPECT_EQ(ini.readString("t", "X"), "1");
}

}  // namespace
}  // namespace platform
