#pragma once
// The printer's code page, applied once at the edge: the program's UTF-8 text becomes the bytes of
// the printer's character table. Characters a table cannot hold become "?".

#include <string>
#include <string_view>

#include "fiscal/printing/posprinter/pos_printer_types.h"

namespace fiscal::printing {

// pcUTF8 keeps the text; pcNone takes the accents off the letters ("ação" -> "acao") and writes the
// rest in Windows-1252.
std::string ConverterPaginaCodigo(std::string_view utf8, FyxoPosPaginaCodigo pagina);

// The letters without their accents; other characters unchanged (UTF-8 in, UTF-8 out).
std::string RemoverAcentos(std::string_view utf8);

}  // namespace fiscal::printing
