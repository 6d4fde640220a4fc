#pragma once
// The station: one root folder of the program (where its conexao.cnf and Docs live) on one machine.
// Two tills on one machine with two root folders are two stations; a till restarted on its folder
// is the same one; a folder copied to another path or another machine (a configured till cloned)
// is a new station. A station is named by an identifier drawn once at random and kept in the root
// folder with the machine and the folder it was drawn for, so that the marks a till leaves in the
// shared database are told apart from another till's of the same operator.

#include <filesystem>
#include <string>

namespace platform::station {

// The file that keeps the identifier: <root>/estacao.id. Its first line is the identifier (what
// older versions wrote and read), then "maquina=" and the machine's id, and "pasta=" and the root
// folder's absolute path, and "nome=" and the station's name when one was given.
inline constexpr const char* kArquivo = "estacao.id";
// Where the running machine's id is read (one line; systemd's machine id).
inline constexpr const char* kIdDaMaquina = "/etc/machine-id";

// The identifier of the station whose root folder is `root` (32 lower-case hexadecimal digits):
// read from its file when the file was written for this machine and this folder, otherwise drawn
// and written there. A file of an older version, holding the identifier alone, is taken as this
// machine's and this folder's: its identifier is kept and the file completed. Two programs starting
// at once on one folder end with the same identifier. A folder where the file can be neither read
// nor written gets an identifier made of the machine's name and the folder's path, which stays
// the same while both do. `idDaMaquina` names the file holding the machine's id (a machine without
// one counts as one machine of empty id).
std::string id(const std::filesystem::path& root, const std::filesystem::path& idDaMaquina = kIdDaMaquina);
// The station of the root folder the program runs on (platform::paths::root()).
std::string id();
// The name given to the station (the file's "nome="), empty when none was or the file is another
// machine's or folder's (a copied root is a new station, named anew).
std::string nome(const std::filesystem::path& root, const std::filesystem::path& idDaMaquina = kIdDaMaquina);
std::string nome();
// Keeps `nome` (one line, blanks around it dropped) as the station's name, beside its identifier;
// false when the name is empty or the folder cannot keep it.
bool gravarNome(const std::filesystem::path& root, const std::string& nome,
                const std::filesystem::path& idDaMaquina = kIdDaMaquina);
bool gravarNome(const std::string& nome);

}  // namespace platform::station
