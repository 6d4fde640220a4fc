#pragma once
// The reprints' reading of a note's authorised document, the part that may ask the operator: the
// finding itself (the archive, then this station's copies) is frontend/dados/documento_da_nota.h;
// here the protocol query's repair and, last, the file dialog are added, and what went wrong is
// told.

#include <functional>
#include <string>

class DmDb;
class Ui;
namespace fiscal {
class FyxoNFe;
}

namespace frontend::documento_guardado {

// The file dialog of the reprints, the last resort: the picked file loaded into `nfe`, which must
// hold the note of `chave` (another note's file is refused with the reason shown, the component
// left empty). False when the operator cancels or the file is refused.
bool carregarDoDialogo(fiscal::FyxoNFe& nfe, Ui& ui, const std::string& chave, const std::string& pastaDialogo);

// The reprints' reading of the row's note into `nfe`: the archive, then this station's files; for
// an authorised row (`autorizada`) found in neither, the protocol query's repair is tried; the file
// dialog (starting in `pastaSalvar`) is the last resort. A corrupted row of the archive is told
// before anything else is tried. A processed copy of this station found for a note the archive lacks
// is stored in it through the import's checks (`arquivoCA`: the CA file trusted besides the
// system's store), so every station reads it from then on. False when nothing was loaded
// (cancelled, refused).
bool carregarParaReimpressao(DmDb& db, fiscal::FyxoNFe& nfe, Ui& ui, const std::string& chave, bool autorizada,
                             const std::string& pastaSalvar, const std::string& arquivoCA);

// Runs `ler` and writes "tempo leitura_ms=<ms>" on standard error: the reprints' reading alone.
// Returns what `ler` returned; `ms` receives the time, also when `ler` raises.
bool cronometrarLeitura(double& ms, const std::function<bool()>& ler);

}  // namespace frontend::documento_guardado
