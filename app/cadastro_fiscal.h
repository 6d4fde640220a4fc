#pragma once
// Whether a product's tax record can be sold as it stands, under the issuer's regime: the one
// reading of the record that the product editor's "Salvar", the sale roads (the NF-e window, the
// point of sale, the documents built from stored rows) and the list of records to correct share.
// It reads every column once, parses every rate as a pt-BR number, and answers either the record's
// taxes or its first fault, naming the column of the box to correct with the text the editor shows.
//
// The codes are read through the one table (app/codigos_fiscais.h). The bar codes are checked by
// the business rules' own check, handed in by the caller (the rules live in the fiscal layer, which
// this layer does not reach).

#include <functional>
#include <optional>
#include <string>
#include <vector>

class DmDb;
class QSqlRecord;

namespace cadastro_fiscal {

// The texts of a product's tax record, as the editor holds them (numbers in pt-BR form).
struct CadastroFiscal {
  std::string DESCRICAO, xProd, uCom, uTrib, PRECO;
  std::string ICMS_CSON, ICMS_CST, ICMS_orig, ICMS_modBC, ICMS_pICMS, ICMS_pRedBC;
  std::string ICMS_pDif;  // CST 51: "% Diferimento"
  std::string PIS_CST, PIS_pPIS, COFINSNT_CST, COFINS_pCOFINS, IPI_pIPI;
  std::string NCM, CEST, cEAN, cEANTrib;

  // The columns of a `produto` row (the price, stored as a number, in pt-BR form).
  static CadastroFiscal doProduto(const QSqlRecord& produto);
};

// Where the record is read. The price belongs to the record only at "Salvar" (and in the list of
// records to correct): the sale roads take the price typed or their own item limits. The sale roads
// refuse the substitution and credit codes in their own words (the NF-e window and the NFC-e each
// name what the document would lack), so the reading at the sale leaves those to them.
enum class Momento { salvar, venda };

// What kind of fault, so a sale road can keep the text it has always shown for it.
enum class Motivo {
  semDescricao,         // xProd or DESCRICAO empty
  semUnidade,           // uCom or uTrib empty
  preco,                // PRECO not a number, 0 or less
  semSituacao,          // no CST, CSOSN ("Vazio"), origin, or PIS/COFINS situation (CRT 2, 3)
  situacaoInvalida,     // a stored value that is no entry of the table (a hand-edited row)
  cstForaDoLeiaute,     // CST 45, 80 or 81: layout 4.00 has no group for them
  substituicao,         // CST 10, 30, 70, CSOSN 201–203: the record holds no MVA nor ST rate
  credito,              // CSOSN 101: the record holds no credit rate
  taxaNaoNumero,        // a rate that is no pt-BR number
  taxaForaDoIntervalo,  // a rate below 0 or above 100
  taxaExigida,          // no rate (or 0) where the code charges
  reducaoExigida,       // CST 20, 70 without a reduction between 0 and 100 (both excluded)
  cest,                 // a CEST of the wrong size, or none on a substitution item
  ncm,                  // no NCM, not 8 digits, no goods' NCM, no such chapter
  gtin,                 // a bar code the business rules refuse
};

struct Falha {
  std::string coluna;  // the column of the box, as the editor names it ("ICMS_pICMS")
  std::string texto;   // the editor's text ("Aliquota (ICMS): valor inválido: '1.65'.")
  Motivo motivo;
  std::string valor;  // the text found, as stored
};

// The record's taxes as every document declares them.
struct Tributos {
  // The stored ordinals (an item row keeps them): CST (CRT 2, 3; -1 under CRT 1), CSOSN (CRT 1;
  // 0 under CRT 2, 3), origin 0–8, base mode 0–3.
  int cst = -1, csosn = 0, origem = 0, modbc = 0;
  double pICMS = 0, pRedBC = 0, pPIS = 0, pCOFINS = 0, pIPI = 0;
  // The share of the operation's ICMS a CST 51 item defers, 0 to 100 (0 under any other code).
  double pDif = 0;
  // PIS and COFINS situations: 1, 2, 4–9, 49, 99. Under CRT 1 an empty list reads as 01.
  int cstPIS = 1, cstCOFINS = 1;
  // The codes as the record stores them: the NCM and CEST without the dots of their printed
  // forms, the bar codes trimmed ("sem gtin" read as "SEM GTIN").
  std::string NCM, CEST, cEAN, cEANTrib;
  // Each rate as the record stores it: its value in pt-BR form ("18", "1,65"), empty when none
  // was typed.
  std::string textoPICMS, textoPRedBC, textoPPIS, textoPCOFINS, textoPIPI, textoPDif;
};

struct Conferencia {
  std::optional<Falha> falha;  // the first fault; nothing when the record can be sold
  Tributos tributos;           // meaningful without a fault
  explicit operator bool() const { return !falha; }
};

// The business rules' bar-code check: empty when the code passes, else what fails ("dígito
// verificador", "só zeros", …).
using ConferirGTIN = std::function<std::string(const std::string& gtin)>;

// Reads `produto` for an issuer of regime `crt` (emitente.CRT: 1 declares by CSOSN, 2 and 3 by
// CST). `conferirGTIN` is asked of every bar code other than "SEM GTIN" and empty; without it a
// record holding one throws std::logic_error (no bar code goes unchecked).
Conferencia cadastroVendavel(const CadastroFiscal& produto, int crt, Momento momento,
                             const ConferirGTIN& conferirGTIN);

// The editor's texts that name the product (the ones it has always shown).
// `codigo` as the clerk reads it: "CST 10", "CSOSN 201".
std::string msgSemST(const std::string& descricao, const std::string& codigo);
std::string msgCredito(const std::string& descricao);  // CSOSN 101
std::string msgSemCest(const std::string& descricao, const std::string& codigo);
std::string msgCestInvalido(const std::string& texto);  // "CEST inválido: '<texto>' (são 7 dígitos)."
std::string msgGtinInvalido(const std::string& codigo, const std::string& falha);

// A fault as a sale road shows it: "O produto DESCRICAO não pode ser vendido como está cadastrado:
// <the editor's text> Corrija o cadastro do produto."
std::string msgNaVenda(const std::string& descricao, const Falha& falha);

// The records the shop has to correct: every active product past the reserved ids (in id order),
// read as "Salvar" reads it under the issuer's regime (emitente 1's CRT), each listed with its
// first fault.
struct ProdutoACorrigir {
  long long produto_id = 0;
  std::string DESCRICAO;
  Falha falha;
};
struct ConferenciaDosCadastros {
  long long conferidos = 0;
  std::vector<ProdutoACorrigir> aCorrigir;
};
ConferenciaDosCadastros conferirCadastros(DmDb& db, const ConferirGTIN& conferirGTIN);

}  // namespace cadastro_fiscal
