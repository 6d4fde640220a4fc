#pragma once
// An NF-e found authorised (by the sending, or by the protocol query of a stored key) is recorded
// as the authority holds it: the note's rows are made to say what the authorised document says.
// The document may differ from the rows when the note was changed and saved after a send whose
// answer never came (a change that keeps the key does not ask the authority): the rows then follow
// the document, never the other way round.

#include "frontend/config/envio_nota.h"
#include "platform/datetime.h"

class DmDb;
namespace fiscal::nfe {
class NFe;
}

namespace frontend {

// Writes, inside the caller's transaction, the authorised document `doc` over note `id`'s rows: the
// header's totals, direction, purpose, nature and emission date; the recipient (the person whose
// CPF/CNPJ is the document's, the row's own when it is one of them; unchanged when none is); and,
// when the items differ from the document's (product, quantity, unit value, discount, CFOP), the
// item rows and their stock movements made again from the document (dated `hoje`), so the stock
// holds what the authorised note moved. Items whose product code names no product keep the product
// of the row at their position. A row already authorised or cancelled ('S', 'C') is left as it is.
void gravarNFeDoAutorizado(DmDb& db, long long id, const fiscal::nfe::NFe& doc, const platform::Date& hoje);

// The sending options of note `id` whose authorisation records the note from its document, as
// above (`hoje` read when it lands).
OpcoesEnvio opcoesNFeAutorizada(DmDb& db, long long id, std::function<platform::Date()> hoje);

}  // namespace frontend
