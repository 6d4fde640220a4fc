#pragma once
// The one writer of the stock movements of a note's items (`movimento_estoque`, origin
// OrigemLancamento::ItemNota): the point of sale's F9, the NF-e window's save and the re-record of
// an authorised document all move stock through here, by one rule:
// - an item of quantity 0 or of no product of the shop (product 0) moves nothing;
// - the quantity enters the stock on an entry note and leaves it on an exit note;
// - the movement names its item row (ORIGEM_ID the row's id) and carries the unit value as its
//   cost and sale value.
// Whether a road moves stock at all (the till's "Incrementa o Estoque") stays the road's choice.

#include <vector>

#include "platform/datetime.h"

class DmDb;

namespace frontend {

enum class SentidoEstoque { Entrada, Saida };
// The direction of a note of type `tiponf` (TIPONF: 0 an entry, anything else an exit).
SentidoEstoque sentidoDaNota(int tiponf);

// One item's movement, its quantity as the item counts it (the direction gives the sign).
struct MovimentoItem {
  long long itemId = 0;
  int produto = 0;
  double quantidade = 0;
  double valorUnit = 0;
};

// The movements of every item row note `idnfe` holds, on `dia`, made by the server from the rows
// in one statement (no id is read back, however many items).
void gravarMovimentosDaNota(DmDb& db, long long idnfe, SentidoEstoque sentido, const platform::Date& dia);
// The movements given, on `dia`, in one statement: for a save that moves only what changed since
// the last one (a changed quantity, a product swapped, an item removed).
void gravarMovimentos(DmDb& db, const std::vector<MovimentoItem>& movimentos, SentidoEstoque sentido,
                      const platform::Date& dia);
// The reversal of a cancelled or voided note, on `dia`: each item movement of note `idnfe` gets one
// opposite movement (origin OrigemLancamento::CancelamentoNfe, the same item row named), unless an
// earlier reversal of the note already wrote them.
void estornarMovimentosDaNota(DmDb& db, long long idnfe, const platform::Date& dia);
// Deletes the item movements that name these item rows.
void apagarMovimentos(DmDb& db, const std::vector<long long>& itemIds);

}  // namespace frontend
