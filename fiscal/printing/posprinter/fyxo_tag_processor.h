#pragma once
// The tag parser: finds tags in a byte string, cuts block tags out with their content, and asks its
// handlers for the translation of each. It knows nothing of printers.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/printing/posprinter/fyxo_tags.h"

namespace fiscal::printing {

// Where the next tag stands: the first "<" from `de` that a ">" follows (the last "<" before that
// ">" when several stand between), up to the ">" inclusive.
struct PosicaoTag {
  size_t Inicio;
  size_t Tamanho;
  size_t Fim() const { return Inicio + Tamanho; }
};
std::optional<PosicaoTag> AcharProximaTag(std::string_view texto, size_t de);

class FyxoTagProcessor {
 public:
  using TraduzirTagEvent = std::function<void(std::string_view tag, std::string& tagTraduzida)>;
  using TraduzirTagBlocoEvent =
      std::function<void(std::string_view tag, std::string_view conteudoBloco, std::string& blocoTraduzido)>;
  using AdicionarBlocoRespostaEvent = std::function<void(std::string_view conteudoBloco)>;

  FyxoTags Tags;
  bool TraduzirTags = true;  // false: text passes unchanged, tags included
  bool IgnorarTags = false;  // true: tags are cut out but not translated

  TraduzirTagEvent OnTraduzirTag;
  TraduzirTagBlocoEvent OnTraduzirTagBloco;
  // Each piece of output appended at the outermost level, in order.
  AdicionarBlocoRespostaEvent OnAdicionarBlocoResposta;

  // Registers each name with the help text of the same index, when there is one.
  void AddTags(std::span<const std::string_view> nomes, std::span<const std::string_view> ajudas, bool bloco);

  std::string DecodificarTagsFormatacao(std::string_view texto);
  std::string TraduzirTag(std::string_view tag);
  std::string TraduzirTagBloco(std::string_view tag, std::string_view conteudoBloco);

  // One line per registered tag; with help: name, " - Bloco" for a block tag, " - " and the help.
  void RetornarTags(std::vector<std::string>& lista, bool comAjuda) const;

 private:
  void emitir(std::string& saida, std::string_view pedaco) const;

  int profundidade_ = 0;  // decodings running, the outermost counting 1
};

}  // namespace fiscal::printing
