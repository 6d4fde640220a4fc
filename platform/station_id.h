#pragma once
// The station: one root folder of the program (where its conexao.cnf and Docs live). Two tills on
// one machine with two root folders are two stations; a till restarted on its folder is the same
// one. A station is named by an identifier drawn once at random and kept in the root folder, so
// that the marks a till leaves in the shared database are told apart from another till's of the
// same operator.

#include <filesystem>
#include <string>

namespace platform::station {

// The file that keeps the identifier: <root>/estacao.id, one line.
inline constexpr const char* kArquivo = "estacao.id";

// The identifier of the station whose root folder is `root` (32 lower-case hexadecimal digits):
// read from its file, or drawn and written there the first time. Two programs starting at once on
// one folder end with the same identifier (the file is created whole, once). A folder where the
// file can be neither read nor written gets an identifier made of the machine's name and the
// folder's path, which stays the same while both do.
std::string id(const std::filesystem::path& root);
// The station of the root folder the program runs on (platform::paths::root()).
std::string id();

}  // namespace platform::station
