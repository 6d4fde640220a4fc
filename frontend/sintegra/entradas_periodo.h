#pragma once
// The period's purchases: the supplier NF-e (model 55) the import window took in ("Salvar" records
// the day, import_nfe_dados.DATA_ENTRADA), read from the import tables in two statements (the
// notes, then all their items) and declared as documents issued by a third party ("T"): one
// register 50 per entry CFOP and ICMS rate, one 54 per item, the 75 of the codes used.
//
// The entry CFOP of a shop buying goods for resale: 1102 from a supplier of its own state, 2102
// from another state, 3102 from abroad; goods under tax substitution (a supplier's item of CST 10,
// 60 or 70, or CSOSN 201, 202, 203 or 500) 1403 within the state and 2403 from another.
//
// Left out: a note only read and never taken in (no date of entry), a note whose key is one of the
// shop's own notes or whose issuer is the shop (those are declared as the shop issued them), and
// a second row of a note already read (one key, one note). A note without items or with an amount
// that cannot be read is named in a warning line and left out; the rest of the file is written.

#include <string>
#include <vector>

#include "platform/datetime.h"

class DmDb;

namespace sintegra {

// An item as the import stored it: codes and the note's amounts as text.
struct ItemEntrada {
  std::string nItem, cProd, xProd, NCM, uCom, orig, CST, CSOSN;
  std::string qCom, vProd, vDesc, vFrete, vSeg, vOutro, vIPI, vBC, pICMS, vICMS, vBCST, vICMSST;
};

struct NotaEntrada {
  std::string chave, cnpj, ie, uf, pais, serie, numero;
  platform::Date entrada;
  std::vector<ItemEntrada> itens;
};

// Whether the supplier's item came under tax substitution (its ICMS charged before the shop).
bool itemComSubstituicao(const std::string& cst, const std::string& csosn);
// The shop's entry CFOP for an item bought for resale from a supplier of `ufFornecedor` (country
// code `paisFornecedor`, empty for Brazil).
std::string cfopDeEntrada(const std::string& ufEmpresa, const std::string& ufFornecedor,
                          const std::string& paisFornecedor, bool substituicao);

// The issuer's purchases taken in within [inicial, final], in order of entry day and key.
// `cnpjEmpresa`: the shop's own CNPJ, whose notes are not purchases. Raises on a database error.
std::vector<NotaEntrada> lerEntradas(DmDb& db, platform::Date inicial, platform::Date final,
                                     const std::string& cnpjEmpresa);

}  // namespace sintegra
