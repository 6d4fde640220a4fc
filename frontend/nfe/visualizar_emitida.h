#pragma once
// "Visualizar" of an issued NF-e: the DANFE of the document the authority authorised, found as every
// reader finds it (frontend/dados/documento_da_nota.h), never one rebuilt from the rows.

#include <string>

class DmDb;
class Ui;
namespace fiscal {
class FyxoNFe;
}

namespace frontend {

// "Visualizar" of an issued NF-e (row `id`): when the row is authorised or cancelled ('S', 'C')
// with a key, the DANFE of its authorised document found as the reprints find it (cancelled marks
// for a cancelled row), never one rebuilt from the rows; with no document anywhere the operator is
// told and nothing is printed. Returns false, printing nothing, for any other row (the caller's
// own preview applies). `protocolo` receives the printed document's protocol. A station copy found
// is stored as the reprints store it.
bool visualizarEmitida(DmDb& db, fiscal::FyxoNFe& nfe, Ui& ui, long long id, const std::string& pastaSalvar,
                       const std::string& arquivoCA, std::string& protocolo);

}  // namespace frontend
