#pragma once
// Bytes written into the receipt printer's log: control bytes become bracketed names ("[ESC]",
// "[LF]"), other bytes outside 32..126 their decimal value in brackets ("[195]").

#include <string>
#include <string_view>

namespace fiscal::printing {

std::string TraduzirNaoImprimiveis(std::string_view bytes);

}  // namespace fiscal::printing
