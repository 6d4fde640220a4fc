#pragma once
// Writes a libxml2 document as text in one pass, byte for byte as libxml2 saves a UTF-8 document
// without indentation and with every empty element as start and end tag: the XML declaration and
// a line break, then each top-level node followed by a line break. Documents with a DTD are left to
// libxml2 (nothing: the caller saves them the slow way).

#include <optional>
#include <string>

struct _xmlDoc;

namespace fiscal::webservices {

std::optional<std::string> EscreverDocumentoUtf8(_xmlDoc* doc);

}  // namespace fiscal::webservices
