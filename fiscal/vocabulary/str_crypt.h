#pragma once
// The fiscal family's byte scrambler, shared by the settings (passwords held in memory and in
// their INI files) and the security facade. Settings files written by other installations of the
// program depend on these exact steps.

#include <string>
#include <string_view>

namespace fiscal {

// Each byte is XORed with the key byte at the same position, the key repeated from its start; a
// byte equal to its key byte stays as it is (so no zero byte is made). An empty text or key comes
// back unchanged. Applied twice with the same key it restores any text without a zero byte.
std::string StrCrypt(std::string_view texto, std::string_view chave);

}  // namespace fiscal
