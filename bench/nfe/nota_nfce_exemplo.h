#pragma once
// The notes the printing benches print: the built-in realistic note as an authorised NFC-e (model 65
// in the key, a QR code and a protocol), or a note read from its XML file.

#include <string>

#include "fiscal/nfe/nfe.h"

namespace bench {

fiscal::nfe::NFe NotaNFCeExemplo(int itens);

// Raises "Arquivo não encontrado: <arquivo>" when the file cannot be opened.
fiscal::nfe::NFe LerNotaDoArquivo(const std::string& arquivo);

}  // namespace bench
