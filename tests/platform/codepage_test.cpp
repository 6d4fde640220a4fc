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
  // Broken input: each stray byte becomes one '?' and the text after it survives.
  EXPECT_EQ(convertCodePage(std::string("abc\xFF" "defgh"), "UTF-8", "CP850"), "abc?defgh");
  EXPECT_EQ(convertCodePage(std::string("a\xE2\x82" "b"), "UTF-8", "CP1252"), "a?b");
  EXPECT_EQ(utf8ToCp1252(std::string("x\xC3")), "x?");
}

TEST(CodePage, RecognisesUtf8) {
  EXPECT_TRUE(isValidUtf8("ação"));
  EXPECT_TRUE(isValidUtf8(""));
  EXPECT_FALSE(isValidUtf8(std::string("a\xE7\xE3o")));
  EXPECT_FALSE(isValidUtf8(std::string("\xC3")));
}
