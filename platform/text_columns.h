#pragma once
// Text laid out in columns of fixed-width characters, as receipt printers print it. Widths count
// characters (code points) of the UTF-8 text, never bytes: the printer's code page is applied
// later, at the edge, where each character becomes one byte.

#include <string>
#include <string_view>

namespace platform {

// Breaks the text at blanks into lines of at most n characters joined by CR LF. Line breaks the
// text already has are kept; a word longer than a line is cut across lines. n below 1 leaves the
// text as it is.
std::string QuebraLinhas(std::string_view texto, int n);

// Lays the parts of a text separated by `separador` over exactly n characters: the blanks left
// over are shared among the separators, the first ones taking the odd blanks, so the first part
// starts the line and the last one ends it. When the parts alone do not fit, the first part is cut
// so the later ones (the values) stay whole. A text without separators is padded with blanks to n,
// or cut to n.
std::string PadSpace(std::string_view texto, int n, char separador = '|', char preenchimento = ' ');

// Filled on the right to n characters, or cut to its first n.
std::string PadRight(std::string_view texto, int n, char preenchimento = ' ');
// Filled on the left to n characters, or cut to its first n.
std::string PadLeft(std::string_view texto, int n, char preenchimento = ' ');
// Centred in n characters with the fill on both sides (the odd one on the right), or cut to n.
std::string PadCenter(std::string_view texto, int n, char preenchimento = ' ');

}  // namespace platform
