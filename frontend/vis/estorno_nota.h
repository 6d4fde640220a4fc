#pragma once
// What an NF-e or NFC-e moved, given back when the authority confirmed its cancellation or the
// voiding of its number: every stock movement of its items gets a reversing movement and every
// receivable of an NFC-e sale a reversing entry, so the shelf counts the goods again and the cash
// box of the day shows the refund, while the sale's day keeps its own history. A note is
// reversed once, however often it is cancelled or voided afterwards.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frontend/dados/arquivo_xml.h"
#include "platform/datetime.h"

class DmDb;

namespace frontend::vis {

// The ids of the rows of `nfe_dados` with this access key (none for an empty key).
std::vector<long long> notasDaChave(DmDb& db, const std::string& chave);

// In one transaction: `marcar` (the rows' status), then the reversal of each note of `ids`. A
// database error leaves status, stock and finance as they were and raises a message that says so.
void marcarEEstornar(DmDb& db, const std::vector<long long>& ids, const std::function<void()>& marcar,
                     const platform::Date& hoje, long long usuarioId);

// The recording of a cancellation the authority registered, shared by the NF-e and NFC-e lists, in
// one transaction (marcarEEstornar): the note of `chave` turns cancelled ('C', cancelada 'S'),
// or, when `mudarSituacao` is false (its document came from outside the shop's records), only
// its cancelada flag is set; the processed event (`evento`, when any) goes to the archive; and
// when `homologado` (results 135 and 155) each note of the key gives back its goods and money.
void registrarCancelamento(DmDb& db, const std::string& chave, bool homologado, bool mudarSituacao,
                           const std::optional<arquivo::Documento>& evento, const platform::Date& hoje,
                           long long usuarioId);

}  // namespace frontend::vis
