#pragma once
// The family's byte-wise scrambler for secrets held in memory (certificate passwords, PINs): each
// byte is XOR-ed with the key byte at its position, cycling through the key. Applying it twice with
// the same key gives the text back.

#include <string>
#include <string_view>

namespace fiscal {

// S unchanged when S or K is empty. Byte i (from 1) meets key byte i mod length(K), the last one
// when the remainder is 0; a byte equal to its key byte stays as it is, so no zero byte appears.
std::string StrCrypt(std::string_view S, std::string_view K);

}  // namespace fiscal
