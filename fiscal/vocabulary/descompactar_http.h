#pragma once
// Reply bodies that arrive compressed without saying so in their headers (a gzip file, a zlib
// stream or a ZIP archive served as the body): recognised by their first bytes and inflated.

#include <string>
#include <string_view>

namespace fiscal {

// gzip (1F 8B), zlib (a deflate header whose check bits fit) or ZIP (the first entry of the
// archive) is inflated; any other body is returned unchanged. A damaged gzip or ZIP body raises
// EFyxoHTTPException; a body that only looks like a zlib stream and does not inflate is kept.
std::string UnZipHttpDoc(std::string_view corpo);

}  // namespace fiscal
