#pragma once
// The XML archives of the month: each file stored under its bare name, compressed with Deflate.
// The archive is opened once, every file added and the archive closed once (each close rewrites
// the whole archive); an entry of the same name is replaced, so running a month again leaves one
// entry per file. A file that vanished before the close is an error, not a silent gap.

#include <filesystem>
#include <string>
#include <vector>

namespace frontend {

// Adds `arquivos` to the ZIP `arquivoZip` (created when missing) and returns how many entries it
// holds after. Throws std::runtime_error with the archive library's message; the archive on disk
// is then as it was.
int CriarZipFile(const std::filesystem::path& arquivoZip, const std::vector<std::filesystem::path>& arquivos);

// A document to archive from memory: its entry's bare name and its bytes.
struct EntradaZip {
  std::string nome;
  std::string bytes;
};
// The same for documents in memory (read from the database): each under its own name.
int CriarZipFile(const std::filesystem::path& arquivoZip, const std::vector<EntradaZip>& entradas);

}  // namespace frontend
