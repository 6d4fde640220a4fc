#pragma once
// One item of a note, as every road that records one keeps it (the NF-e window, the point of sale,
// the re-record of an authorised document, the recording of an issued NFC-e) and as its
// `nfe_produto_nota` row holds it: one meaning per field, whichever window made it.

#include <string>
#include <utility>
#include <vector>

#include "frontend/dados/valor_item.h"
#include "platform/currency.h"

struct ItemNota {
  // The id an item added in a window carries until its note is saved.
  static constexpr int kIdProvisorio = 1000;

  std::string descricao;  // "Produto", 25 characters
  double quant_com = 0;   // "Quant"
  double valor_unit_com = 0;   // "Vr. Unit"
  double valor_total_com = 0;  // "Vr. Total": quantity × unit price in cents, before the discount
  std::string cfop, ucom, cean;
  int nfe_produto_nota_id = 0, nfe_dados_id = 0, produto_id = 0;
  double quant_tribut = 0;
  // The codes as the product editor's lists keep them: the CST and the CSOSN as their lists'
  // ordinals (CST 20 is 2, CSOSN 102 is "2"), the origin and the base mode as their ordinals.
  int icms_cst = 0, icms_origem = 0, icms_modbc = 0;
  double icms_valor_bc = 0, icms_aliquota = 0, icms_valor = 0, icms_predbc = 0;
  std::string cprod, ncm, utrib, ceantrib, infAdProd, icms_cson;
  // Rates in percent; only the windows turn them into text.
  double pis_ppis = 0;
  std::string pis_cst;
  double pis_valor = 0, pis_valor_bc = 0;
  double cofins_pcofins = 0;
  std::string cofinsnt_cst;
  double cofins_valor = 0, cofins_valor_bc = 0;
  // valor_desconto is the whole line's discount in money (never a unit's).
  double valor_und_tribut = 0, valor_frete = 0, valor_seguro = 0, valor_desconto = 0;
  // The approximate taxes (federal and state) its document declares, in cents; 0 until it is built.
  double tot_trib = 0;
  // NITEMPED keeps the item's number in its document (nItem) and XPED the purchase order's number;
  // only the recording of an issued document has them.
  std::string nitemped, xped;
};

namespace frontend {

// The item's line as the document carries it: vProd = quantity × price, vDesc its discount (the
// sign ignored), each in cents.
ValorItem valorDaLinha(const ItemNota& it);

// The receivables of a sale's payments (type, value), each rounded to the cent, the last taking
// what the others leave of the total, so they add up to the total exactly.
std::vector<std::pair<int, platform::Currency>> partesDoTotal(std::vector<std::pair<int, double>> pagamentos,
                                                              platform::Currency total);

}  // namespace frontend
