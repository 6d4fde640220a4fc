#pragma once
// One item of the note (det): product, taxes, returned goods and the item's observations.

#include "fiscal/nfe/nfe_imposto.h"
#include "fiscal/nfe/nfe_prod.h"

namespace fiscal::nfe {

struct obsItem {  // obsCont / obsFisco of an item
  std::string xCampo;
  std::string xTexto;
};

struct DetCollectionItem {
  nfe::Prod Prod;
  nfe::Imposto Imposto;
  Currency pDevol;     // impostoDevol: returned-goods percentage
  Currency vIPIDevol;  // and the returned IPI value
  std::string infAdProd;
  obsItem obsCont;
  obsItem obsFisco;
};
using DetCollection = FyxoObjectList<DetCollectionItem>;

}  // namespace fiscal::nfe
