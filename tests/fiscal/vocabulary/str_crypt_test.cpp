/*
 * Tests the keyed byte scrambling and the Base64 conversion. The scrambling XORs text bytes with
 * key bytes, starting the key over when it runs out, and the same call with the same key restores
 * the cases here. Base64 is checked both ways for each padding length, then with texts it must
 * refuse.
 */
#include <gtest/gtest.h>

#include "fiscal/vocabulary/base64_dfe.h"
#include "fiscal/vocabulary/str_crypt.h"
#include "tests/support/case_name.h"

namespace fiscal {
namespace {

struct CasoStrCrypt {
  const char* nome;
  std::string texto;
  std::string chave;
  std::string esperado;
};

// The third byte shows the key starting over: 0x03 ^ 0x10 = 0x13. In aXa only X changes, 0x58 ^
// 0x61 = 0x39; each a would XOR to zero and stays as it is instead. That literal is split because
// the hex escape would otherwise take in the following a.
const CasoStrCrypt casosStrCrypt[] = {
    {"empty text", "", "abc", ""},
    {"empty key", "segredo", "", "segredo"},
    {"key repeated from its start", std::string("\x01\x02\x03\x04", 4), std::string("\x10\x20", 2),
     std::string("\x11\x22\x13\x24", 4)},
    {"a byte equal to its key byte stays", "aXa", "aaa", std::string("a\x39" "a", 3)},
    {"key longer than the text", "A", "BCD", std::string("\x03", 1)},
};

class StrCryptTest : public testing::TestWithParam<CasoStrCrypt> {};

TEST_P(StrCryptTest, ScramblesByteByByteAndRestoresWhenAppliedTwice) {
  const auto& c = GetParam();
  const std::string embaralhado = StrCrypt(c.texto, c.chave);
  EXPECT_EQ(embaralhado, c.esperado);
  EXPECT_EQ(StrCrypt(embaralhado, c.chave), c.texto);
}

INSTANTIATE_TEST_SUITE_P(StrCrypt, StrCryptTest, testing::ValuesIn(casosStrCrypt),
                         [](const auto& caso) { return testsupport::nomeDoCaso(caso); });

TEST(Base64Test, EncodesAndDecodesEveryPaddingLength) {
  const std::pair<std::string, std::string> casos[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\0\xff\x10", 3), "AP8Q"}};
  for (const auto& [bytes, texto] : casos) {
    EXPECT_EQ(EncodeBase64(bytes), texto);
    EXPECT_EQ(DecodeBase64(texto), bytes) << texto;
  }
  EXPECT_EQ(DecodeBase64("Zm9v\r\nYmFy"), "foobar");
}

TEST(Base64Test, RefusesTextThatIsNotBase64) {
  // In turn: a length that is no multiple of four, data after padding, three padding signs, a
  // foreign character, non-ASCII text.
  for (const char* texto : {"Zm9", "Zm=v", "Z===", "Zm9v!A==", "não é"}) EXPECT_FALSE(DecodeBase64(texto)) << texto;
}

}  // namespace
}  // namespace fiscal
