#pragma once
// What names a recorded item's goods (code, description, NCM, units) as the authority received it.
//
// An item row (nfe_produto_nota) keeps the product's id but not its description, code, NCM or
// units: the reads join the product for them. A note already authorised has its document in the
// shop's archive (arquivo_xml.h), and that document, not today's product row, says what was sold:
// a product renamed, reclassified or deleted since, or a rescued note's item of a product the shop
// does not have (product 0), still reads as it went out. A note without an authorised document
// reads its products as they stand, and an item whose product is gone reads with its own columns
// and an empty description; no item is ever dropped for want of a product row.

#include <QSqlRecord>

#include <optional>
#include <string>
#include <vector>

#include "frontend/dados/item_nota.h"

class DmDb;

namespace frontend {

struct IdentificacaoVendida {
  std::string cProd, xProd, NCM, uCom, uTrib;
};

// The items of the authorised document the archive keeps under `chave`, in document order;
// nothing when the archive holds none for the key, or its document cannot be read (a row the
// archive's reader refuses is never shown: the live product stands in).
std::optional<std::vector<IdentificacaoVendida>> identificacaoDoDocumento(DmDb& db, const std::string& chave);

// The same for note row `idnfe`, through its CHAVENFE; nothing for a note never authorised
// (EMITIDA other than 'S' or 'C') or without a key.
std::optional<std::vector<IdentificacaoVendida>> identificacaoDaNota(DmDb& db, long long idnfe);

// Gives the note's items, read in the order of their rows (one per det of its document, as every
// road writes them), the description, code, NCM and units of its authorised document; leaves them
// as read when there is none or when the document's items do not match the rows one to one.
void identificarPeloDocumento(DmDb& db, long long idnfe, std::vector<ItemNota>& itens);
// The same over rows of the fiscal data module's qryNfeEnvia (prod_desc, prod_cod, prod_ncm,
// prod_ucom, prod_utrib), with the note's status and key read from the rows themselves.
void identificarPeloDocumento(DmDb& db, std::vector<QSqlRecord>& linhas);

}  // namespace frontend
