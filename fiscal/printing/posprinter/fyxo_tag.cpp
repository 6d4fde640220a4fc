/*
 * Brings tag names to one lower-case, bracketed form, so byte-by-byte lookups match however the
 * tag was written.
 */
#include "fiscal/printing/posprinter/fyxo_tag.h"

#include "platform/text.h"

namespace fiscal::printing {

std::string minusculasAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return out;
}

FyxoTag::FyxoTag(std::string_view nome, std::string_view ajuda, bool ehBloco) : Ajuda(ajuda), EhBloco(ehBloco) {
  SetNome(nome);
}

void FyxoTag::SetNome(std::string_view nome) {
  nome_ = minusculasAscii(platform::trim(nome));
  // "n" becomes "<n>", "</CORTE>" becomes "</corte>", and an empty name becomes "<>".
  if (!nome_.starts_with('<')) nome_.insert(0, "<");
  if (!nome_.ends_with('>')) nome_ += '>';
}

}  // namespace fiscal::printing
