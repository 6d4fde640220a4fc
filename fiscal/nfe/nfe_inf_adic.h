/*
 * Stores the note-level texts and the export, purchase and cane groups, each a separate member of
 * NFe. The observations are lists here, whereas an item in nfe_det.h has just one obsCont and one
 * obsFisco.
 */
#pragma once
// Additional information (infAdic with obsCont, obsFisco and procRef), export, purchase and
// sugar-cane supply.

#include "fiscal/nfe/nfe_tipos.h"

namespace fiscal::nfe {

struct obsContCollectionItem {  // a taxpayer observation
  std::string xCampo;
  std::string xTexto;
};
using obsContCollection = FyxoObjectList<obsContCollectionItem>;

// Same fields as obsContCollectionItem but a distinct type, so a list of one kind cannot be
// assigned to the other by mistake.
struct obsFiscoCollectionItem {  // a tax-office observation
  std::string xCampo;
  std::string xTexto;
};
using obsFiscoCollection = FyxoObjectList<obsFiscoCollectionItem>;

struct procRefCollectionItem {
  std::string nProc;
  TpcnIndicadorProcesso indProc = ipSEFAZ;
  TtpAto tpAto = taNenhum;
};
using procRefCollection = FyxoObjectList<procRefCollectionItem>;

struct InfAdic {
  std::string infAdFisco;
  std::string infCpl;
  obsContCollection obsCont;
  obsFiscoCollection obsFisco;
  procRefCollection procRef;
};

struct Exporta {
  std::string UFembarq;
  std::string xLocEmbarq;
  std::string UFSaidaPais;
  std::string xLocExporta;
  std::string xLocDespacho;
};

struct Compra {
  std::string xNEmp;
  std::string xPed;
  std::string xCont;
};

struct ForDiaCollectionItem {  // one daily supply
  int32_t dia = 0;
  Currency qtde;
};
using ForDiaCollection = FyxoObjectList<ForDiaCollectionItem>;

struct DeducCollectionItem {  // one deduction
  std::string xDed;
  Currency vDed;
};
using DeducCollection = FyxoObjectList<DeducCollectionItem>;

// The totals are stored, not summed from the lists: adding deductions of 10 and 5 to deduc leaves
// vTotDed unchanged, so whoever edits fordia or deduc must update them.
struct Cana {
  std::string safra;
  std::string ref;
  ForDiaCollection fordia;
  double qTotMes = 0;
  double qTotAnt = 0;
  double qTotGer = 0;
  DeducCollection deduc;
  Currency vFor;
  Currency vTotDed;
  Currency vLiqFor;
};

}  // namespace fiscal::nfe
