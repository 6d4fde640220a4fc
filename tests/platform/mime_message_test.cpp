/*
 * Checks how header text and whole messages are encoded for mail. Header words are decoded again
 * by a small decoder written here, so that the encoder is not judged by its own counterpart. Whole
 * messages are searched for the expected pieces, because the boundary between parts is made up by
 * encode().
 */
#include "platform/net/mime_message.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"

using namespace platform::net;

namespace {

std::string decodeWords(const std::string& encoded, const std::string& charset) {
  // Each word "=?charset?B?...?=" separated by CR LF and a blank.
  static const std::string k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  const std::string prefix = "=?" + charset + "?B?";
  size_t pos = 0;
  while ((pos = encoded.find(prefix, pos)) != std::string::npos) {
    size_t end = encoded.find("?=", pos + prefix.size());
    std::string b64 = encoded.substr(pos + prefix.size(), end - pos - prefix.size());
    // The length counts the whole word with its "=?" and "?=" marks; RFC 2047 allows 75
    // characters.
    EXPECT_LE(end + 2 - pos, 75u);
    int bits = 0, value = 0;
    std::string word;
    for (char c : b64) {
      if (c == '=') break;
      value = (value << 6) | static_cast<int>(k.find(c));
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        word += static_cast<char>((value >> bits) & 0xFF);
      }
    }
    // Each word has to be valid UTF-8 by itself. The prefix and end mark take 12 of the 75
    // characters, which leaves room for 60 base64 letters, or 45 bytes. "ção " has 6 bytes, so a
    // plain cut at 45 would fall inside an "ã". In windows-1252 a character is one byte and any
    // cut will do.
    if (charset == "UTF-8") {
      EXPECT_TRUE(platform::isValidUtf8(word)) << "a character split between words";
    }
    out += word;
    pos = end + 2;
  }
  return out;
}

TEST(MimeHeaderWords, PlainTextStaysAndOtherTextIsEncodedInWholeCharacters) {
  EXPECT_EQ(encodeHeaderWords("Nota fiscal 123", "UTF-8"), "Nota fiscal 123");
  EXPECT_EQ(encodeHeaderWords("Olá", "UTF-8"), "=?UTF-8?B?T2zDoQ==?=");
  // Pure ASCII is encoded too when it holds a line break, which would otherwise end the header
  // field early.
  EXPECT_EQ(encodeHeaderWords("a\r\nb", "UTF-8"), "=?UTF-8?B?YQ0KYg==?=");
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "ção ";
  std::string encoded = encodeHeaderWords(longText, "UTF-8");
  EXPECT_EQ(encoded.find('\n', 0) != std::string::npos, true);
  EXPECT_EQ(decodeWords(encoded, "UTF-8"), longText);
  std::string cp = platform::utf8ToCp1252(longText);
  EXPECT_EQ(decodeWords(encodeHeaderWords(cp, "windows-1252"), "windows-1252"), cp);
}

TEST(MimeMessageEncode, WritesHeaderFieldsPartsAndBase64ThroughTheWriter) {
  MimeMessage m;
  m.header = {{"From", "a@x.com"}, {"Subject", "Teste"}};
  m.root.contentType = "multipart/mixed; charset=UTF-8";
  MimePart text;
  text.contentType = "text/plain; charset=UTF-8";
  text.fields = {{"Content-Disposition", "inline"}};
  text.transferEncoding = "base64";
  text.content = std::make_shared<const std::string>(".começo\r\n.\r\n");
  // This part is never given any content, and encoding has to cope with that.
  MimePart empty;
  empty.contentType = "application/octet-stream";
  empty.transferEncoding = "base64";
  m.root.parts = {text, empty};
  std::string bytes = m.encode();
  // The search from position 0 means the message must begin with this text: the root's own type
  // with the boundary added.
  EXPECT_EQ(bytes.rfind("Content-Type: multipart/mixed; charset=UTF-8; boundary=", 0), 0u);
  EXPECT_NE(bytes.find("\r\nFrom: a@x.com\r\nSubject: Teste\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("Content-Transfer-Encoding: base64\r\nContent-Disposition: inline\r\n\r\n" +
                       base64Encode(".começo\r\n.\r\n") + "\r\n"),
            std::string::npos);
  EXPECT_EQ(bytes.substr(bytes.size() - 4), "--\r\n");
  // Only the sizes are compared, so the boundary text may differ from one call to the next.
  EXPECT_EQ(m.encode().size(), bytes.size());  // encoding again gives a message of the same form
}

TEST(MimeMessageEncode, ALargePartIsEncodedWhole) {
  MimeMessage m;
  MimePart big;
  big.contentType = "application/pdf";
  big.transferEncoding = "base64";
  // 1048576 bytes are 349525 groups of three and one byte over, so the base64 also ends in
  // padding.
  auto content = std::make_shared<std::string>(1u << 20, 'x');
  big.content = content;
  m.root.parts = {big};
  std::string bytes = m.encode();
  std::string b64 = base64Encode(*content);
  std::string body;
  size_t start = bytes.find("\r\n\r\n", bytes.find("application/pdf")) + 4;
  // Base64 has no '-', so the first one met belongs to the boundary after the part. Line breaks
  // are left out to compare with the unbroken text.
  for (size_t i = start; i < bytes.size() && bytes[i] != '-'; ++i)
    if (bytes[i] != '\r' && bytes[i] != '\n') body += bytes[i];
  EXPECT_EQ(body, b64);
}

}  // namespace
