#pragma once
// Billing (cobr: fat and dup), payments (pag with its detPag entries and the change given back) and
// the payment intermediary (infIntermed).

#include "fiscal/nfe/nfe_tipos.h"

namespace fiscal::nfe {

struct Fat {  // the invoice
  std::string nFat;
  Currency vOrig;
  Currency vDesc;
  Currency vLiq;
};

struct DupCollectionItem {  // one instalment
  std::string nDup;
  DateTime dVenc;
  Currency vDup;
};
using DupCollection = FyxoObjectList<DupCollectionItem>;

struct Cobr {
  nfe::Fat Fat;
  DupCollection Dup;
};

struct pagCollectionItem {  // detPag
  TpcnIndicadorPagamento indPag = ipNenhum;
  TpcnFormaPagamento tPag = fpDinheiro;
  std::string xPag;
  Currency vPag;
  TtpIntegra tpIntegra = tiNaoInformado;
  std::string CNPJ;
  // No brand informed: the value outside the enumeration, so the payment is written without one.
  TpcnBandeiraCartao tBand = static_cast<TpcnBandeiraCartao>(ValorNaoInformado);
  std::string cAut;
  DateTime dPag;
  std::string CNPJPag;
  std::string UFPag;
  std::string CNPJReceb;
  std::string idTermPag;
};

// The payments, with the change given back held on the list itself. Copying copies vTroco first,
// then every payment.
class pagCollection : public FyxoObjectList<pagCollectionItem> {
 public:
  Currency vTroco;

  void Assign(const pagCollection& source) {
    vTroco = source.vTroco;
    FyxoObjectList<pagCollectionItem>::Assign(source);
  }
};

struct infIntermed {
  std::string CNPJ;
  std::string idCadIntTran;
};

}  // namespace fiscal::nfe
