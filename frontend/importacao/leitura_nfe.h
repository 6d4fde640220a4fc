#pragma once
// Reading a received note's XML file into a fiscal component, as the imports of XML files do: the
// component's loading, and the note reader on the whole file when the component finds no note in
// it (notes whose elements carry a namespace prefix, "<nfe:NFe>", as some issuing programs write
// them).

#include <string>

namespace fiscal {
class FyxoNFe;
namespace nfe {
class NFe;
}
}  // namespace fiscal

namespace importacao {

// Clears the component's notes and reads the file; returns its first note. Raises the reader's
// error for a file that is no note (nothing stays loaded).
const fiscal::nfe::NFe& carregarArquivoNFe(fiscal::FyxoNFe& componente, const std::string& arquivo);

}  // namespace importacao
