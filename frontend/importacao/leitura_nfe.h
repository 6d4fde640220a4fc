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

// Clears the component's notes and loads the file; returns its first note. Raises the reader's
// error for a file that holds no note (nothing stays loaded).
const fiscal::nfe::NFe& carregarArquivoNFe(fiscal::FyxoNFe& componente, const std::string& arquivo);

}  // namespace importacao
