#pragma once
// The authorised document of a note as every reader of this station finds it: the shop's archive
// in the database first (shared by every computer), then this station's own copies of it
// ("<key>-nfe.xml" in the documents folder, then in the settings' save folder). A row of the
// archive that fails its checks is never used: its text is kept for the operator and a valid file
// copy, when there is one, stands in for it.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class DmDb;
class Ui;
namespace fiscal {
class FyxoNFe;
}

namespace frontend::documento_guardado {

enum class Origem { Nenhuma, Banco, Arquivo };

struct Documento {
  Origem origem = Origem::Nenhuma;
  std::string xml;                // the document's bytes
  std::filesystem::path arquivo;  // Origem::Arquivo: the file they came from
  // The archive's row failed its checks: "O XML guardado da nota <chave> está corrompido (<motivo>)."
  std::string corrompido;
  // Whether the bytes hold the authority's protocol (an nfeProc); a file copy may be a signed
  // version only.
  bool processada = false;
  explicit operator bool() const { return origem != Origem::Nenhuma; }
};

// This station's "<key>-nfe.xml" files that hold the note of `chave` (its Id inside), in the order
// they are tried: the documents folder, then each of `pastas` (found in any letter case).
std::vector<std::filesystem::path> arquivosDaChave(const std::string& chave,
                                                   const std::vector<std::filesystem::path>& pastas = {});

// The authorised document of a note: the archive's, then this station's files (a processed copy
// before a signed one). Nothing (origem Nenhuma) when neither holds it; `corrompido` set when the
// archive's row could not be trusted. Database errors are raised.
Documento autorizadaDaNota(DmDb& db, const std::string& chave, const std::vector<std::filesystem::path>& pastas = {});

// "O XML autorizado da nota <chave> não está guardado no banco de dados nem nesta estação."
std::string mensagemSemDocumento(const std::string& chave);

// The file dialog of the reprints, the last resort: the picked file loaded into `nfe`, which must
// hold the note of `chave` (another note's file is refused with the reason shown, the component
// left empty). False when the operator cancels or the file is refused.
bool carregarDoDialogo(fiscal::FyxoNFe& nfe, Ui& ui, const std::string& chave, const std::string& pastaDialogo);

// Loads the document into `nfe`, its notes cleared first.
void carregar(fiscal::FyxoNFe& nfe, const Documento& documento);

// The reprints' reading of the row's note into `nfe`: the archive, then this station's files; for
// an authorised row (`autorizada`) found in neither, the protocol query's repair is tried; the file
// dialog (starting in `pastaSalvar`) is the last resort. A corrupted row of the archive is told
// before anything else is tried. A processed copy of this station found for a note the archive lacks
// is stored in it through the import's checks (`arquivoCA`: the CA file trusted besides the
// system's store), so every station reads it from then on. False when nothing was loaded
// (cancelled, refused).
bool carregarParaReimpressao(DmDb& db, fiscal::FyxoNFe& nfe, Ui& ui, const std::string& chave, bool autorizada,
                             const std::string& pastaSalvar, const std::string& arquivoCA);

// "Visualizar" of an issued NF-e (row `id`): when the row is authorised or cancelled ('S', 'C')
// with a key, the DANFE of its authorised document found as the reprints find it (cancelled marks
// for a cancelled row), never one rebuilt from the rows; with no document anywhere the operator is
// told and nothing is printed. Returns false, printing nothing, for any other row (the caller's
// own preview applies). `protocolo` receives the printed document's protocol. A station copy found
// is stored as the reprints store it.
bool visualizarEmitida(DmDb& db, fiscal::FyxoNFe& nfe, Ui& ui, long long id, const std::string& pastaSalvar,
                       const std::string& arquivoCA, std::string& protocolo);

// Runs `ler` and writes "tempo leitura_ms=<ms>" on standard error: the reprints' reading alone.
// Returns what `ler` returned; `ms` receives the time, also when `ler` raises.
bool cronometrarLeitura(double& ms, const std::function<bool()>& ler);

}  // namespace frontend::documento_guardado
