#pragma once
// Base64 (RFC 4648 alphabet, "=" padding) for digests, signatures and certificates.

#include <optional>
#include <string>
#include <string_view>

namespace fiscal::webservices {

// One line, no breaks.
std::string CodificarBase64(std::string_view bytes);
// Blanks and line breaks between the characters are skipped (signers wrap long values); anything
// else outside the alphabet, or a wrong length, gives nothing.
std::optional<std::string> DecodificarBase64(std::string_view texto);
// Two upper-case hexadecimal digits per byte.
std::string ParaHexa(std::string_view bytes);

}  // namespace fiscal::webservices
