// The stored form of the users' passwords: its shape, a fresh salt for each one stored, the exact
// check, the derivation against OpenSSL's own PBKDF2 and stored texts that are not ours.
#include "platform/senha_hash.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// Base64 without padding, as the stored text writes it.
std::string base64(const unsigned char* b, size_t n) {
  static const char* const a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  for (size_t i = 0; i < n; ++i) {
    acc = (acc << 8) | b[i];
    bits += 8;
    while (bits >= 6) out += a[(acc >> (bits -= 6)) & 0x3F];
  }
  if (bits) out += a[(acc << (6 - bits)) & 0x3F];
  return out;
}

// The stored text OpenSSL's PKCS5_PBKDF2_HMAC gives for this password, salt and rounds.
std::string textoDoOpenSsl(const std::string& senha, const std::string& sal, int rodadas) {
  unsigned char h[32];
  EXPECT_EQ(PKCS5_PBKDF2_HMAC(senha.data(), static_cast<int>(senha.size()),
                              reinterpret_cast<const unsigned char*>(sal.data()), static_cast<int>(sal.size()), rodadas,
                              EVP_sha256(), sizeof h, h),
            1);
  return std::string(platform::senha::kPrefixo) + std::to_string(rodadas) + "$" +
         base64(reinterpret_cast<const unsigned char*>(sal.data()), sal.size()) + "$" + base64(h, sizeof h);
}

}  // namespace

TEST(SenhaHash, AStoredPasswordIsTheSaltedHashWithTheFullRoundsAndNeverThePassword) {
  const std::string t = platform::senha::gerarHash("caixa123");
  // 16 bytes of salt are 22 characters, 32 of hash 43.
  EXPECT_TRUE(std::regex_match(t, std::regex(R"(\$pbkdf2-sha256\$600000\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43})"))) << t;
  EXPECT_EQ(t.find("caixa123"), std::string::npos);
  EXPECT_GE(platform::senha::kRodadas, 600000);
  EXPECT_TRUE(platform::senha::ehHash(t));
  EXPECT_TRUE(platform::senha::confere("caixa123", t));
}

TEST(SenhaHash, OnePasswordStoredTwiceGivesTwoDifferentTextsThatBothCheck) {
  const std::string a = platform::senha::gerarHash("admin"), b = platform::senha::gerarHash("admin");
  EXPECT_NE(a, b);
  EXPECT_NE(a.substr(0, a.rfind('$')), b.substr(0, b.rfind('$')));  // the salt differs
  EXPECT_TRUE(platform::senha::confere("admin", a));
  EXPECT_TRUE(platform::senha::confere("admin", b));
}

TEST(SenhaHash, OnlyTheExactPasswordChecks) {
  const std::string t = platform::senha::gerarHash("Segredo ç'\\");
  const struct {
    const char* senha;
    bool confere;
  } casos[] = {
      {"Segredo ç'\\", true}, {"segredo ç'\\", false}, {"SEGREDO Ç'\\", false}, {"Segredo ç'", false},
      {"Segredo ç'\\ ", false}, {" Segredo ç'\\", false}, {"", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.senha);
    EXPECT_EQ(platform::senha::confere(c.senha, t), c.confere);
  }
  const std::string vazia = platform::senha::gerarHash("");
  EXPECT_TRUE(platform::senha::confere("", vazia));
  EXPECT_FALSE(platform::senha::confere(" ", vazia));
}

// The same bytes as OpenSSL's PBKDF2, for passwords around the HMAC block's 64 bytes (a longer key
// is hashed first), salts of other lengths and few or many rounds; a stored text keeps its rounds.
TEST(SenhaHash, TheHashIsOpenSslsPbkdf2HmacSha256) {
  const struct {
    std::string senha, sal;
    int rodadas;
  } casos[] = {
      {"password", "salt-of-16-bytes", 1},
      {"password", "salt-of-16-bytes", 2},
      {"", "0123456789abcdef", 1000},
      {std::string(63, 'x'), "0123456789abcdef", 4096},
      {std::string(64, 'x'), "0123456789abcdef", 4096},
      {std::string(65, 'x'), "0123456789abcdef", 4096},
      {std::string(300, '\xc3'), "0123456789abcdef", 50},
      {"açaí\t'\"", "oito-oct", 3},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.senha.size()) + " bytes, " + std::to_string(c.rodadas) + " rounds");
    const std::string t = textoDoOpenSsl(c.senha, c.sal, c.rodadas);
    EXPECT_TRUE(platform::senha::confere(c.senha, t)) << t;
    EXPECT_FALSE(platform::senha::confere(c.senha + "x", t));
  }
}

TEST(SenhaHash, ATextThatIsNoStoredHashOfOursIsNeverAccepted) {
  const std::string bom = platform::senha::gerarHash("abc");
  const std::string resto = bom.substr(std::string(platform::senha::kPrefixo).size());  // rounds$salt$hash
  const std::string semHash = bom.substr(0, bom.rfind('$') + 1);
  const std::string casos[] = {
      "",
      "abc",  // a password kept in clear
      "$PBKDF2-SHA256$" + resto,
      "$pbkdf2-sha1$" + resto,
      "$pbkdf2-sha256$0600000" + resto.substr(6),
      "$pbkdf2-sha256$0" + resto.substr(6),
      "$pbkdf2-sha256$99999999999" + resto.substr(6),
      "$pbkdf2-sha256$-1" + resto.substr(6),
      "$pbkdf2-sha256$" + resto + "A",  // 33 bytes of hash
      semHash,
      semHash.substr(0, semHash.size() - 1),
      bom.substr(0, bom.size() - 1),
      bom + "=",
      bom + "\n",
      std::string(bom).replace(bom.size() - 5, 1, "*"),
      "$pbkdf2-sha256$600000$$" + bom.substr(bom.rfind('$') + 1),  // no salt
  };
  for (const std::string& t : casos) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(platform::senha::ehHash(t));
    EXPECT_FALSE(platform::senha::confere("abc", t));
  }
  EXPECT_TRUE(platform::senha::confere("abc", bom));
}
