#pragma once
// Base64 (RFC 4648, "+" and "/", "=" padding) as the "<bmp>" tag takes pictures inline.
// Could move to platform when another area needs it.

#include <optional>
#include <string>
#include <string_view>

namespace fiscal::printing {

// True for a length that is a whole multiple of 4 and above 0, at most two "=" at the end and
// every other character a letter, a digit, "+" or "/".
bool ehBase64(std::string_view texto);
// The decoded bytes; nothing when the text is not Base64 as above.
std::optional<std::string> decodificarBase64(std::string_view texto);
std::string codificarBase64(std::string_view bytes);

}  // namespace fiscal::printing
