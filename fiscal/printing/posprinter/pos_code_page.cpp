/*
 * Turns the program's UTF-8 text into printer bytes, choosing the conversion from the configured
 * page and leaving the character work to the platform library.
 */
#include "fiscal/printing/posprinter/pos_code_page.h"

#include "platform/codepage.h"
#include "platform/text.h"

namespace fiscal::printing {

namespace {

const char* nomeIconv(FyxoPosPaginaCodigo pagina) {
  switch (pagina) {
    case pc437: return "CP437";
    case pc850: return "CP850";
    case pc852: return "CP852";
    case pc860: return "CP860";
    // Serves pc1252; ConverterPaginaCodigo handles pcUTF8 and pcNone before it asks for a name.
    default: return "CP1252";
  }
}

}  // namespace

std::string RemoverAcentos(std::string_view s) { return platform::removeAccents(s); }

std::string ConverterPaginaCodigo(std::string_view utf8, FyxoPosPaginaCodigo pagina) {
  if (pagina == pcUTF8) return std::string(utf8);
  if (pagina == pcNone) return platform::convertCodePage(RemoverAcentos(utf8), "UTF-8", "CP1252");
  return platform::convertCodePage(utf8, "UTF-8", nomeIconv(pagina));
}

}  // namespace fiscal::printing
