#pragma once
// The tags of the receipt-printer language with their help texts, in registration order (which is
// also the order of the tag list shown to the operator).

#include <span>
#include <string>
#include <string_view>

namespace fiscal::printing {

struct PosTagDefinicao {
  std::string_view nome;
  std::string_view ajuda;
  bool bloco;
};

// Groups in registration order: font tags, font and alignment switches, line tags, commands,
// alignment blocks, bar-code blocks, then the single tags (settings, QR, pictures, page mode, logo).
std::span<const PosTagDefinicao> TagsFonte();
std::span<const PosTagDefinicao> TagsFonteAlinhamento();
std::span<const PosTagDefinicao> TagsLinhas();
std::span<const PosTagDefinicao> TagsComandos();
std::span<const PosTagDefinicao> TagsAlinhamentoBloco();
std::span<const PosTagDefinicao> TagsCodBarras();
std::span<const PosTagDefinicao> TagsAvulsas();

// The tag that prints one "<": the only character of a text the tag language would read as the
// start of a tag.
inline constexpr std::string_view kTagMenorQue = "<lt>";

// A text of data (never of tags) as the tag language prints it character for character: each "<"
// becomes kTagMenorQue and each control character a blank, but for the line breaks of a text of
// several lines when `quebrasDeLinha`.
std::string TextoLiteral(std::string_view texto, bool quebrasDeLinha = false);

}  // namespace fiscal::printing
