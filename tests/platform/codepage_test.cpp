#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>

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
  EXPECT_TRUE(isValidUtf8("\xF4\x8F\xBF\xBF"));  // U+10FFFF, the last code point
  // Byte sequences shaped like UTF-8 that encode nothing: a file holding them is not UTF-8 and
  // must go through the code-page conversion instead of entering the program as broken text.
  for (const char* falso : {"\xC0\xAF",                     // overlong '/'
                            "\xE0\x80\xAF",                 // overlong, three bytes
                            "\xED\xA0\x80",                 // a UTF-16 surrogate
                            "\xF4\x90\x80\x80",             // past U+10FFFF
                            "\xF8\x88\x80\x80\x80"}) {      // five-byte form
    EXPECT_FALSE(isValidUtf8(std::string("a") + falso + "b")) << falso;
  }
}

struct MixedCase {
  std::string bytes;
  std::string utf8;
};

class MixedUtf8AndCp1252 : public testing::TestWithParam<MixedCase> {};

TEST_P(MixedUtf8AndCp1252, KeepsUtf8SequencesAndReadsOnlyTheOtherBytesAsCp1252) {
  EXPECT_EQ(utf8OrCp1252ToUtf8(GetParam().bytes), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MixedUtf8AndCp1252,
    testing::Values(
        MixedCase{"ação 😀 €", "ação 😀 €"},                   // plain UTF-8 unchanged
        MixedCase{"a\xE7\xE3o \x80", "ação €"},                // plain CP1252
        MixedCase{"VENDA\xA0" "DE PE\xC3\x87" "AS", "VENDA\u00A0DE PEÇAS"},
        MixedCase{"\x93" "aspas\x94 e a\xC3\xA7\xC3\xA3o", "\u201Caspas\u201D e ação"},
        MixedCase{"x\xC3", "xÃ"},                              // a sequence cut at the end
        MixedCase{"\xE2\x82" "b", "â‚b"},                      // ... or in the middle
        MixedCase{"\xC0\x80", "À€"},                           // an overlong form
        MixedCase{"\xED\xA0\x80", "í\u00A0€"},                 // a surrogate
        MixedCase{"\xF4\x90\x80\x80", "ô?€€"},                 // past U+10FFFF
        MixedCase{"\x81\x8D\x8F\x90\x9D", "?????"},            // bytes CP1252 leaves undefined
        MixedCase{"", ""}));

TEST(Utf8OrCp1252, ReadsEveryByteThatIsNotUtf8AsTheCodePageConversionDoes) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(utf8OrCp1252ToUtf8("a" + byte + "b"), cp1252ToUtf8("a" + byte + "b")) << b;
  }
}
