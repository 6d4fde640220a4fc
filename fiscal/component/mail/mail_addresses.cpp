/*
 * Splits a typed address text into entries and turns an entry into either the bare address or its
 * header form. HeaderAddress takes its address from EnvelopeAddress, so the header and the SMTP
 * envelope name the same mailbox. The functions share no state, and an entry that is not well
 * formed is carried on as plain text.
 */
#include "fiscal/component/mail/mail_addresses.h"

#include "platform/codepage.h"
#include "platform/net/mime_message.h"
#include "platform/text.h"

namespace fiscal::mail {

std::vector<std::string> SplitAddresses(std::string_view text, std::string_view name) {
  if (!platform::trimmed(name).empty()) return {"\"" + std::string(name) + "\" <" + std::string(text) + ">"};
  std::string t = platform::trim(text);
  char delimiter = 0;
  // The order of this list decides, not the position in the text: "a,b;c" splits at ";" into "a,b"
  // and "c".
  for (char d : {';', ',', '|'})
    if (t.find(d) != std::string::npos) {
      delimiter = d;
      break;
    }
  if (!delimiter) return {t};
  std::vector<std::string> out;
  size_t i = 0;
  for (;;) {
    std::string piece;
    if (i < t.size() && t[i] == '"') {
      // A quoted piece: "" inside stands for one quote; text after the closing quote is kept.
      ++i;
      while (i < t.size()) {
        if (t[i] == '"') {
          if (i + 1 < t.size() && t[i + 1] == '"') {
            piece += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        piece += t[i++];
      }
    }
    size_t end = t.find(delimiter, i);
    // The quotes themselves are dropped: "A;B" <x>;z gives A;B <x> and z. After an unclosed quote
    // nothing is left to add here.
    piece += t.substr(i, end == std::string::npos ? std::string::npos : end - i);
    out.push_back(piece);
    if (end == std::string::npos) break;
    i = end + 1;
  }
  return out;
}

std::string EnvelopeAddress(std::string_view entry) {
  size_t open = entry.rfind('<');
  if (open != std::string_view::npos) {
    size_t close = entry.find('>', open);
    if (close != std::string_view::npos) return platform::trim(entry.substr(open + 1, close - open - 1));
  }
  return platform::trim(entry);
}

bool HasLineBreak(std::string_view text) {
  // The length 3 is given because the NUL would otherwise end the literal.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string HeaderAddress(std::string_view entry, const char* iconvCharset, const std::string& mimeCharset) {
  std::string address = EnvelopeAddress(entry);
  if (address.empty()) return {};
  size_t open = entry.rfind('<');
  std::string display = open == std::string_view::npos ? std::string() : platform::trim(entry.substr(0, open));
  // The quotes SplitAddresses puts around a name come off here, or they would be escaped as part
  // of it.
  if (display.size() >= 2 && display.front() == '"' && display.back() == '"')
    display = display.substr(1, display.size() - 2);
  if (display.empty()) return address;
  if (platform::net::needsHeaderEncoding(display)) {
    // Converted first, as the encoded words declare mimeCharset for their bytes.
    std::string converted = platform::convertCodePage(display, "UTF-8", iconvCharset);
    return platform::net::encodeHeaderWords(converted, mimeCharset) + " <" + address + ">";
  }
  std::string quoted = "\"";
  for (char ch : display) {
    if (ch == '"' || ch == '\\') quoted += '\\';
    quoted += ch;
  }
  return quoted + "\" <" + address + ">";
}

}  // namespace fiscal::mail
