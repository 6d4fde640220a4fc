#pragma once
// Reply bodies that arrive compressed without saying so in their headers (a gzip file, a zlib
// stream or a ZIP archive served as the body): recognised by their first bytes and inflated.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/net/http_client.h"

namespace fiscal {

// gzip (1F 8B), zlib (a deflate header whose check bits fit) or ZIP (the first entry of the
// archive) is inflated; any other body is returned unchanged. A damaged gzip or ZIP body raises
// EFyxoHTTPException; a body that only looks like a zlib stream and does not inflate is kept.
// Inflated data longer than `limite` bytes (by default the transport's limit on a decoded body)
// raises EFyxoHTTPException "Resposta maior que o limite de <limite> bytes".
std::string UnZipHttpDoc(std::string_view corpo, size_t limite = platform::net::kMaxDecodedBodyBytes);

}  // namespace fiscal
