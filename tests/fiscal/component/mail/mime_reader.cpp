/*
 * Parses message bytes into a tree of parts that tests can query. Header lines are unfolded and
 * stored first, because the media type and boundary read from them decide whether the body is
 * split, and each piece then goes through the same parser. The query methods work on the stored
 * fields and parts, and decoding happens only on request.
 */
#include "mime_reader.h"

#include <algorithm>
#include <cctype>

namespace testsupport {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Strips blanks and tabs only. Text made up of nothing else gives an empty string.
std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

ReadPart readPart(const std::string& bytes) {
  ReadPart p;
  // The first empty line ends the header. Without one, all bytes count as header and the body
  // stays empty.
  size_t end = bytes.find("\r\n\r\n");
  std::string head = end == std::string::npos ? bytes : bytes.substr(0, end);
  p.body = end == std::string::npos ? "" : bytes.substr(end + 4);
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos <= head.size() && !head.empty()) {
    size_t eol = head.find("\r\n", pos);
    std::string line = head.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty())
      lines.back() += line;  // folded
    else
      lines.push_back(line);
    if (eol == std::string::npos) break;
    pos = eol + 2;
  }
  for (const auto& l : lines) {
    size_t colon = l.find(':');
    if (colon == std::string::npos) continue;
    p.fields.emplace_back(lower(l.substr(0, colon)), trim(l.substr(colon + 1)));
  }
  // type() and param() read p.fields, so this has to follow the loop that fills them.
  if (p.type().rfind("multipart/", 0) == 0) {
    std::string boundary = p.param("content-type", "boundary");
    std::string delim = "--" + boundary;
    // Text before the first boundary line is skipped.
    size_t at = p.body.find(delim);
    while (at != std::string::npos) {
      size_t start = at + delim.size();
      // Two dashes right after the delimiter mark the closing boundary.
      if (p.body.compare(start, 2, "--") == 0) break;
      start += 2;  // CR LF after the boundary line
      // The CR LF before a boundary belongs to the boundary, so it is left out of the part. A last
      // piece with no boundary after it is not added.
      size_t next = p.body.find("\r\n" + delim, start);
      if (next == std::string::npos) break;
      p.parts.push_back(readPart(p.body.substr(start, next - start)));
      // Skips that CR LF so that at points to the dashes of the next delimiter, as on the first
      // pass.
      at = next + 2;
    }
  }
  return p;
}

}  // namespace

std::string ReadPart::field(const std::string& lowerName) const {
  for (const auto& [k, v] : fields)
    if (k == lowerName) return v;
  return {};
}

std::string ReadPart::type() const {
  std::string ct = field("content-type");
  return lower(trim(ct.substr(0, ct.find(';'))));
}

std::string ReadPart::param(const std::string& lowerName, const std::string& name) const {
  std::string v = field(lowerName);
  size_t pos = 0;
  // Starting after the first semicolon passes over the main value, such as the media type. The
  // wanted name must be given in lower case, because only the name found is lowered.
  while ((pos = v.find(';', pos)) != std::string::npos) {
    ++pos;
    size_t eq = v.find('=', pos);
    if (eq == std::string::npos) break;
    if (lower(trim(v.substr(pos, eq - pos))) == name) {
      size_t endp = v.find(';', eq);
      std::string value = trim(v.substr(eq + 1, endp == std::string::npos ? std::string::npos : endp - eq - 1));
      if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
      return value;
    }
  }
  return {};
}

std::string ReadPart::decoded() const {
  // Other encodings, quoted-printable included, come back as the raw body.
  if (lower(field("content-transfer-encoding")) != "base64") return body;
  std::string compact;
  for (char c : body)
    if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
  return decodeBase64(compact);
}

std::string ReadPart::shape() const {
  std::string s = type();
  if (!parts.empty()) {
    s += "[";
    for (size_t i = 0; i < parts.size(); ++i) s += (i ? "," : "") + parts[i].shape();
    s += "]";
  }
  return s;
}

ReadPart readMime(const std::string& bytes) { return readPart(bytes); }

std::string decodeBase64(const std::string& text) {
  static const std::string k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int bits = 0, value = 0;
  // Each character adds 6 bits, and a byte is emitted once 8 are present. For "TWE=", T and W give
  // 12 bits, so 'M' comes out and 4 remain; E makes 10, so 'a' comes out; the "=" stops the loop
  // and the 2 left over are dropped.
  for (char c : text) {
    if (c == '=') break;
    size_t i = k.find(c);
    if (i == std::string::npos) continue;
    value = (value << 6) | static_cast<int>(i);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  return out;
}

}  // namespace testsupport
