#pragma once
// Reading a received note's XML file into a fiscal component, as the imports of XML files do.

#include <string>

namespace fiscal {
class FyxoNFe;
namespace nfe {
class NFe;
}
}  // namespace fiscal

namespace importacao {

// Clears the component's notes and loads the file; returns its first note. A file that holds no
// note is refused (nothing stays loaded): one the reader cannot read as a note with kNaoENFe and
// the file's name.
const fiscal::nfe::NFe& carregarArquivoNFe(fiscal::FyxoNFe& componente, const std::string& arquivo);
inline constexpr const char* kNaoENFe = "O arquivo não é uma NF-e: ";

}  // namespace importacao
