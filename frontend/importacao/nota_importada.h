#pragma once
// A supplier's note as the import tables keep it: the header, instalment and item rows built from
// the note read from its XML, every value as text in the program's number and date forms.

#include <optional>
#include <string>
#include <vector>

#include "frontend/importacao/linha_importada.h"
#include "platform/currency.h"

namespace fiscal::nfe {
class NFe;
}

namespace importacao {

// Number forms of the import tables (decimal comma, no thousands separator):
// an amount as its shortest text ("10,5", "3");
std::string dinheiro(platform::Currency v);
// a line value, base, rate or tax value with two decimals ("10,50");
std::string duasCasas(double v);
// a quantity with its decimals, up to four, at least two ("0,345", "3,00");
std::string quantidade(double v);
// a unit value with its decimals, up to ten, at least two ("10,2345", "10,00").
std::string valorUnitario(double v);
// A number of these forms read back; 0 for empty or unreadable text.
double numero(const std::string& texto);

// The items' sale price (`VALORVENDA`), the one number column of the import tables, keeps the
// number's plain decimal text with a point ("15.5", "0.15", "1000000"): the suggestion of itens()
// and textoValorVenda write it, the import data module reads the column back in it, and valorVenda
// reads it (0 for an empty text; nothing for any other form).
std::string textoValorVenda(double v);
std::optional<double> valorVenda(const std::string& texto);

// The access key: the protocol's when the file carries one, else the digits of the note's Id.
std::string chaveDaNota(const fiscal::nfe::NFe& nfe);

// `import_nfe_dados`: one row per note.
Linha cabecalho(const std::string& chave, const fiscal::nfe::NFe& nfe);
// `import_nfe_dup`: one row per instalment of the invoice, in order. An instalment without a due
// date falls due on the note's issue date.
std::vector<Linha> duplicatas(const std::string& chave, const fiscal::nfe::NFe& nfe);
// `import_nfe_det`: one row per item, in order; not yet taken in, with the suggested short name
// and sale price.
std::vector<Linha> itens(const std::string& chave, const fiscal::nfe::NFe& nfe);

// The values the product editor and the issuing windows keep in `produto` for an item's layout
// codes, by the one table of tax codes (CST 60 is "9", CSOSN 500 "9", origin 8 "8") for the CST,
// the CSOSN and the origin; empty for an empty code or one the table does not hold.
std::string ordinalCST(const std::string& codigo);
std::string ordinalCSOSN(const std::string& codigo);
std::string ordinalOrigem(const std::string& codigo);
std::string ordinalModBC(const std::string& codigo);

}  // namespace importacao
