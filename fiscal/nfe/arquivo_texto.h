#pragma once
// Reading a fiscal XML or text file into the program's UTF-8 text. A byte-order mark (UTF-8 or
// UTF-16) decides; without one, an XML declaration naming another encoding is honoured; otherwise
// the file is UTF-8, and each byte of it that is not part of well-formed UTF-8 is read as
// Windows-1252 (old files saved by single-byte programs, or a field pasted from one).

#include <cstddef>
#include <string>
#include <string_view>

namespace fiscal::nfe {

// Largest file read: far past any fiscal document or service reply (a note is at most a few MB).
inline constexpr size_t kTamanhoMaximoArquivo = 64u * 1024 * 1024;

// The file's text as UTF-8, byte-order mark removed. Raises EFyxoException when the file cannot be
// read or is larger than kTamanhoMaximoArquivo.
std::string CarregarArquivoTexto(const std::string& caminho);
// The same conversion for bytes already in memory.
std::string TextoParaUtf8(std::string_view bytes);

}  // namespace fiscal::nfe
