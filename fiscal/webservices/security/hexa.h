#pragma once
// Digests and serial numbers shown as text.

#include <string>
#include <string_view>

namespace fiscal::webservices {

// Two upper-case hexadecimal digits per byte.
std::string ParaHexa(std::string_view bytes);

}  // namespace fiscal::webservices
