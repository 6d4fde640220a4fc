/*
 * Makes printer bytes readable in a log by copying printable ASCII and bracketing the rest.
 */
#include "fiscal/printing/posprinter/pos_log_text.h"

#include <array>

namespace fiscal::printing {

namespace {
struct NomeControle {
  unsigned char byte;
  std::string_view nome;
};
constexpr NomeControle kNomes[] = {
    {0, "[NUL]"}, {1, "[SOH]"}, {2, "[STX]"},  {3, "[ETX]"},  {5, "[ENQ]"},  {6, "[ACK]"},
    {8, "[BS]"},  {9, "[TAB]"}, {10, "[LF]"},  {12, "[FF]"},  {13, "[CR]"},  {17, "[WAK]"},
    {21, "[NAK]"}, {27, "[ESC]"}, {28, "[FS]"}, {29, "[GS]"},
};
}  // namespace

std::string TraduzirNaoImprimiveis(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    // Unsigned, so a byte such as 0xC3 is written as 195 and not as a negative number.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 32 && c <= 126) {
      out += ch;
      continue;
    }
    std::string_view nome;
    for (const auto& n : kNomes)
      if (n.byte == c) nome = n.nome;
    // Bytes without a table name show their number: 4 becomes "[4]".
    if (nome.empty())
      out += "[" + std::to_string(c) + "]";
    else
      out += nome;
  }
  return out;
}

}  // namespace fiscal::printing
