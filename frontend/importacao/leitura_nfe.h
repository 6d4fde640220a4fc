#pragma once
// Reading a received note's XML file into a fiscal component, as the imports of XML files do.

#include <string>

#include "fiscal/vocabulary/fyxo_nfe_exception.h"

namespace fiscal {
class FyxoNFe;
namespace nfe {
class NFe;
}
}  // namespace fiscal

namespace importacao {

// A file refused for what the operator can be told about it (its size, a field past the layout):
// the windows show its text as it is, not as a file that is no note.
class ArquivoRecusado : public fiscal::EFyxoNFeException {
 public:
  using fiscal::EFyxoNFeException::EFyxoNFeException;
};

// Clears the component's notes and loads the file; returns its first note. A file that holds no
// note is refused (nothing stays loaded): one larger than the reader takes for a note with
// mensagemGrandeDemais, before anything of it is read; one the reader cannot read as a note with
// kNaoENFe and the file's name.
const fiscal::nfe::NFe& carregarArquivoNFe(fiscal::FyxoNFe& componente, const std::string& arquivo);
// The same for the bytes `texto` already read from the file `arquivo` (named in the messages), so
// what is read is exactly what the caller checked.
const fiscal::nfe::NFe& carregarTextoNFe(fiscal::FyxoNFe& componente, const std::string& texto,
                                         const std::string& arquivo);
inline constexpr const char* kNaoENFe = "O arquivo não é uma NF-e: ";
// "O arquivo <nome> é grande demais para uma NF-e (<tamanho> MB; o limite é de <limite> MB)."
std::string mensagemGrandeDemais(const std::string& nome, unsigned long long tamanho);

// Refuses a note read from the file `nome` whose text fields (those the imports store: the
// issuer, the items, the invoice and instalments) are longer than the NF-e layout allows, naming
// the first such field: "O arquivo <nome> tem o campo <campo> com <n> caracteres; o leiaute da
// NF-e permite <máximo>." (an item's field named as "<campo> do item <n>"). A note the authority
// authorised never holds one; the column it would go to would cut it.
void verificarLeiaute(const fiscal::nfe::NFe& nfe, const std::string& nome);

}  // namespace importacao
