#pragma once
// A small file that holds a secret (a password) and is read whole: one that other users of the
// machine may read or change is refused, as is anything but a regular file or a file past a size
// no such file reaches.

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform {

// The file cannot be used; the text names the file and what to do.
class ArquivoPrivadoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file's bytes. Throws ArquivoPrivadoError when it cannot be opened or read, is not a regular
// file, may be read or written by the group or others, or holds more than `limite` bytes. The
// checks are made on the opened file, so a file swapped for another after the check is not read.
std::string lerArquivoPrivado(const std::filesystem::path& arquivo, std::size_t limite = 64 * 1024);

// "O arquivo <arquivo> guarda uma senha e pode ser lido por outros usuários; use chmod 600."
std::string msgSenhaLegivelPorOutros(const std::filesystem::path& arquivo);
// "O arquivo <arquivo> guarda uma senha e pode ser alterado por outros usuários; use chmod 600."
std::string msgSenhaAlteravelPorOutros(const std::filesystem::path& arquivo);

}  // namespace platform
