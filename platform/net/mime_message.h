#pragma once
// A MIME message: its header fields and a tree of parts, encoded by libcurl's MIME writer into the
// exact bytes an SMTP transfer of it sends. libcurl only writes a MIME tree during a transfer, so
// encode() runs one against an in-process responder on a local socket and keeps the data it gets.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::net {

struct MimeField {
  std::string name;
  std::string value;  // as it goes on the wire: encode non-ASCII words with encodeHeaderWords
};

struct MimePart {
  // Full media type with its parameters, "text/plain; charset=UTF-8"; a multipart part's boundary
  // is added by the writer.
  std::string contentType;
  // Further part header fields, in order (Content-Disposition, Content-Description, Content-ID).
  std::vector<MimeField> fields;
  // "base64", "quoted-printable", "7bit", "8bit", "binary"; empty: none declared.
  std::string transferEncoding;
  // A leaf's content, shared so that a large attachment is not copied into the tree.
  std::shared_ptr<const std::string> content;
  std::vector<MimePart> parts;  // a multipart part's children

  bool isMultipart() const { return contentType.rfind("multipart/", 0) == 0; }
};

class MimeMessage {
 public:
  std::vector<MimeField> header;  // top-level fields before MIME-Version and Content-Type
  MimePart root;                  // a multipart part: the message body

  // The encoded message, header and body, ending in CR LF. Throws std::runtime_error when libcurl
  // fails to write it.
  std::string encode() const;
};

// RFC 2047: text with characters outside printable ASCII (or a line break) becomes one or more
// "=?charset?B?...?=" words, each at most 75 characters and never splitting a UTF-8 character;
// plain text comes back as it is. `text` is already in `charset`.
std::string encodeHeaderWords(std::string_view text, std::string_view charset);
// True when the text needs encodeHeaderWords (a byte outside printable ASCII and blank).
bool needsHeaderEncoding(std::string_view text);

std::string base64Encode(std::string_view bytes);

}  // namespace platform::net
