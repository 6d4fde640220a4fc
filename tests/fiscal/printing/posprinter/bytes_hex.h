#pragma once
// Byte strings written and compared as hex text ("1B 21 08 58"), so a failing test shows bytes.

#include <string>
#include <string_view>

namespace printing_test {

std::string hex(std::string_view bytes);
// "1B 21 08" -> the three bytes; text between single quotes is taken as its characters
// ("1B 'abc' 0A").
std::string bytes(std::string_view hexText);

}  // namespace printing_test
