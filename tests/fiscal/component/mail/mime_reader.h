#pragma once
// Reads an encoded message back for the tests: header fields (unfolded, names in lower case), the
// part tree split at each multipart's boundary, and base64 bodies decoded. Written apart from the
// program's writer, so a test checks the bytes rather than the writer against itself.

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct ReadPart {
  std::vector<std::pair<std::string, std::string>> fields;  // name in lower case, value unfolded
  std::string body;                                         // raw body text
  std::vector<ReadPart> parts;

  std::string field(const std::string& lowerName) const;  // first one; empty when missing
  // The media type without parameters, in lower case ("multipart/mixed").
  std::string type() const;
  // A parameter of a field ("charset" of "content-type"); empty when missing.
  std::string param(const std::string& lowerName, const std::string& param) const;
  std::string decoded() const;  // the body, base64 undone when declared
  // "multipart/mixed[text/plain,multipart/related[text/html,application/pdf]]"
  std::string shape() const;
};

ReadPart readMime(const std::string& bytes);
std::string decodeBase64(const std::string& text);

}  // namespace testsupport
