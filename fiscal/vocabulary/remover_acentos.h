#pragma once
// Accented Latin letters of UTF-8 text replaced by their plain letters ("São Paulo" -> "Sao
// Paulo"), for name searches and URLs that must not carry accents. General enough for platform.

#include <string>
#include <string_view>

namespace fiscal {

std::string TiraAcentos(std::string_view texto);

}  // namespace fiscal
