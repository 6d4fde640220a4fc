#pragma once
// Base64 (RFC 4648, "+" and "/", "=" padding) of byte strings, as the settings store passwords
// and certificate bytes.

#include <optional>
#include <string>
#include <string_view>

namespace fiscal {

std::string EncodeBase64(std::string_view bytes);
// The decoded bytes; line breaks and blanks are skipped. Nothing when the text is not Base64.
std::optional<std::string> DecodeBase64(std::string_view texto);

}  // namespace fiscal
