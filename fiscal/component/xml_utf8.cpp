/*
 * Gives an XML text a UTF-8 declaration. XMLComoUTF8 returns a text that already declares UTF-8
 * unchanged; otherwise it removes any old declaration, converts bytes that are not valid UTF-8 and
 * prepends the new one.
 */
#include "fiscal/component/xml_utf8.h"

#include "platform/codepage.h"
#include "platform/text.h"

namespace fiscal {

bool DeclaraUTF8(std::string_view texto) {
  // Looks at the first 50 bytes, so a mention further into the content does not count.
  const std::string inicio = platform::lower(texto.substr(0, 50));
  const size_t enc = inicio.find("encoding");
  return enc != std::string::npos && inicio.find("utf-8", enc) != std::string::npos;
}

size_t FimDaDeclaracao(std::string_view texto) {
  size_t i = 0;
  while (i < texto.size() && (texto[i] == ' ' || texto[i] == '\t' || texto[i] == '\r' || texto[i] == '\n')) ++i;
  if (texto.compare(i, 5, "<?xml") != 0) return 0;
  const size_t fim = texto.find("?>", i);
  return fim == std::string_view::npos ? 0 : fim + 2;
}

std::string XMLComoUTF8(std::string texto) {
  if (DeclaraUTF8(texto)) return texto;
  if (const size_t fim = FimDaDeclaracao(texto)) texto.erase(0, fim);
  if (!platform::isValidUtf8(texto)) texto = platform::utf8OrCp1252ToUtf8(texto);
  texto.insert(0, kDeclaracaoUTF8);
  return texto;
}

}  // namespace fiscal
