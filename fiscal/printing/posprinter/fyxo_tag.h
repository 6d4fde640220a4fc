#pragma once
// One registered tag of the receipt-printer tag language, such as "<n>" or "</corte>".

#include <string>
#include <string_view>

namespace fiscal::printing {

class FyxoTag {
 public:
  FyxoTag() = default;
  FyxoTag(std::string_view nome, std::string_view ajuda, bool ehBloco);

  const std::string& Nome() const { return nome_; }
  // Trimmed and lower-cased, with "<" put in front and ">" appended when missing.
  void SetNome(std::string_view nome);
  size_t Tamanho() const { return nome_.size(); }

  std::string Ajuda;
  bool EhBloco = false;  // a block tag takes its content up to its closing tag
  int Sequencia = 0;     // 1-based position in its list

 private:
  std::string nome_;
};

// ASCII lower case: tag texts are compared byte by byte, in whatever code page the text is.
std::string minusculasAscii(std::string_view s);

}  // namespace fiscal::printing
