#pragma once
// Reading a fiscal XML or text file into the program's UTF-8 text. A byte-order mark (UTF-8 or
// UTF-16) decides; without one, an XML declaration naming another encoding is honoured; otherwise
// the file is UTF-8, and each byte of it that is not part of well-formed UTF-8 is read as
// Windows-1252 (old files saved by single-byte programs, or a field pasted from one).

#include <string>
#include <string_view>

namespace fiscal::nfe {

// The file's text as UTF-8, byte-order mark removed. Raises EFyxoException when the file cannot be read.
std::string CarregarArquivoTexto(const std::string& caminho);
// The same conversion for bytes already in memory.
std::string TextoParaUtf8(std::string_view bytes);

}  // namespace fiscal::nfe
