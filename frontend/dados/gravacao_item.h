#pragma once
// The one writer of the item rows of a note (`nfe_produto_nota`): every road that records an item
// (the NF-e window's save, the point of sale's F9, the re-record of an authorised document, the
// recording of an issued note from its XML) hands it an ItemNota, so an item row means the same
// whichever window wrote it. The taxes a built document declares are written back here too.
//
// The row keeps the line's discount beside the gross total (quantity × price), every amount in
// cents, the rates as given, and the codes as the product editor's lists keep them.

#include <QSqlRecord>

#include <optional>
#include <string>
#include <vector>

#include "app/dm_db.h"
#include "fiscal/nfe/nfe.h"
#include "frontend/dados/item_nota.h"

namespace frontend {

// Inserts the item row of note `idnfe`; with `id` under that key, else under the database's own
// (safe however many stations save at once). Returns the row's id. Throws the database's message.
long long gravarItem(DmDb& db, long long idnfe, const ItemNota& item, std::optional<long long> id = std::nullopt);
// Inserts the item rows of note `idnfe` in document order, many rows per statement, so a note of
// hundreds of items is recorded in a few round trips. The rows' ids are the database's own.
void gravarItens(DmDb& db, long long idnfe, const std::vector<ItemNota>& itens);

// The item rows and the note row take the taxes the built note declares, in cents: each item's
// ICMS (base, rate, value, base reduction), its PIS and COFINS (situation, base, rate, value), its
// ICMSUFDest group (NULL for an item without one) and its approximate taxes (TOT_TRIB); the note's
// ICMS base and value, its PIS and COFINS totals and the totals of the destination state's share. So the Sintegra file, the reports
// and a note reopened later agree with the document, on both models. `linhas` are the rows `nota`
// was built from (qryNfeEnvia), in its item order. An authorised or cancelled note ('S', 'C') is
// not written: its rows keep what it declared when it was issued.
void gravarTributosDeclarados(DmDb& db, int idnfe, const std::vector<QSqlRecord>& linhas,
                              const fiscal::nfe::NFe& nota);

// The taxes a built note declares, as its rows keep them: per item, in document order, its ICMS
// (base, rate, value, base reduction), PIS and COFINS (situation, base, rate, value), its
// ICMSUFDest group (NULLs for an item without one) and its approximate taxes; the note's ICMS base
// and value, its PIS and COFINS totals and the destination state's share (FCP, ICMS, the issuer's).
struct TributosDeclarados {
  std::vector<std::vector<QVariant>> itens;
  std::vector<QVariant> nota;
  bool operator==(const TributosDeclarados& o) const;
};
TributosDeclarados tributosDeclarados(const fiscal::nfe::NFe& nota);
// `item` takes the declared values `valores` (one entry of TributosDeclarados::itens) where its
// row keeps them, so its insert already carries what its document declares. False, `item` left
// as it was, for an item that declares the destination state's share (only the update writes it).
bool declararNaLinha(ItemNota& item, const std::vector<QVariant>& valores);
// The note row's columns of the declared totals, with their values.
DmDb::Row totaisDaNota(const TributosDeclarados& t);

// --- Codes between a document and its rows -----------------------------------------------------
// The layout's member as the item row keeps it: the ordinal of the product editor's list (CST 20
// is 2; CSOSN 102 is "2", none "0"), the origin and base mode as their ordinals.
int ordinalCst(fiscal::TpcnCSTIcms cst);
std::string ordinalCsosn(fiscal::TpcnCSOSNIcms csosn);

// The item a document declares, as the issuing windows would have kept it: quantity, price, the
// line's gross value and discount, the ICMS (codes, base, reduction,
// rate as the document carries it, value), PIS and COFINS (situation, base, rate, value), the
// CFOP, the approximate taxes, the purchase order, and the product `produto` (0: none of the shop's). Throws for a CFOP
// that is no number, naming the item.
ItemNota itemDoDocumento(const fiscal::nfe::DetCollectionItem& det, int produto);

}  // namespace frontend
