#include "fiscal/printing/posprinter/pos_code_page.h"

#include "platform/codepage.h"

namespace fiscal::printing {

namespace {

using namespace std::string_view_literals;

// Base letters of U+00C0..U+00FF (the accented Latin-1 letters); '\0' keeps the character.
constexpr std::string_view kBaseLatin1 =
    "AAAAAA\0CEEEEIIII\0NOOOOO\0\0UUUUY\0\0"
    "aaaaaa\0ceeeeiiii\0nooooo\0\0uuuuy\0y"sv;
static_assert(kBaseLatin1.size() == 64);

const char* nomeIconv(FyxoPosPaginaCodigo pagina) {
  switch (pagina) {
    case pc437: return "CP437";
    case pc850: return "CP850";
    case pc852: return "CP852";
    case pc860: return "CP860";
    default: return "CP1252";
  }
}

}  // namespace

std::string RemoverAcentos(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == 0xC3 && i + 1 < s.size()) {
      const auto d = static_cast<unsigned char>(s[i + 1]);
      if (d >= 0x80 && d <= 0xBF) {
        const char base = kBaseLatin1[d - 0x80];
        if (base != '\0') {
          out += base;
          ++i;
          continue;
        }
      }
    }
    out += s[i];
  }
  return out;
}

std::string ConverterPaginaCodigo(std::string_view utf8, FyxoPosPaginaCodigo pagina) {
  if (pagina == pcUTF8) return std::string(utf8);
  if (pagina == pcNone) return platform::convertCodePage(RemoverAcentos(utf8), "UTF-8", "CP1252");
  return platform::convertCodePage(utf8, "UTF-8", nomeIconv(pagina));
}

}  // namespace fiscal::printing
