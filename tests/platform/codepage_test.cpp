#include "platform/codepage.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(CodePage, ConvertsBetweenUtf8AndCp1252) {
  EXPECT_EQ(utf8ToCp1252("ação €"), std::string("a\xE7\xE3o \x80"));
  EXPECT_EQ(cp1252ToUtf8(std::string("a\xE7\xE3o \x80")), "ação €");
  // Characters the code page cannot hold become '?', one per character.
  EXPECT_EQ(utf8ToCp1252("a中b😀c"), "a?b?c");
  EXPECT_EQ(convertCodePage("ÇÃ", "UTF-8", "CP850"), std::string("\x80\xC7"));
  EXPECT_THROW(convertCodePage("x", "UTF-8", "NO-SUCH-CODEPAGE"), std::runtime_error);
}

TEST(CodePage, RecognisesUtf8) {
  EXPECT_TRUE(isValidUtf8("ação"));
  EXPECT_TRUE(isValidUtf8(""));
  EXPECT_FALSE(isValidUtf8(std::string("a\xE7\xE3o")));
  EXPECT_FALSE(isValidUtf8(std::string("\xC3")));
}
