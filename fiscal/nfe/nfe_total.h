#pragma once
// The note's totals (total: ICMSTot, ISSQNtot, retTrib). The tree never sums the items into them:
// whoever fills the tree fills the totals.

#include "fiscal/nfe/nfe_tipos.h"

namespace fiscal::nfe {

struct ICMSTot {
  Currency vBC;
  Currency vICMS;
  Currency vICMSDeson;
  Currency vFCPUFDest;
  Currency vICMSUFDest;
  Currency vICMSUFRemet;
  Currency vFCP;
  Currency vBCST;
  Currency vST;
  Currency vFCPST;
  Currency vFCPSTRet;
  Currency vProd;
  Currency vFrete;
  Currency vSeg;
  Currency vDesc;
  Currency vII;
  Currency vIPI;
  Currency vIPIDevol;
  Currency vPIS;
  Currency vCOFINS;
  Currency vOutro;
  Currency vNF;
  Currency vTotTrib;
  Currency vICMSMono;
  Currency vICMSMonoReten;
  Currency vICMSMonoRet;
  Currency qBCMono;
  Currency qBCMonoReten;
  Currency qBCMonoRet;
};

struct ISSQNtot {
  Currency vServ;
  Currency vBC;
  Currency vISS;
  Currency vPIS;
  Currency vCOFINS;
  DateTime dCompet;
  Currency vDeducao;
  Currency vOutro;
  Currency vDescIncond;
  Currency vDescCond;
  Currency vISSRet;
  TpcnRegTribISSQN cRegTrib = RTISSMicroempresaMunicipal;
};

struct retTrib {  // retained taxes
  Currency vRetPIS;
  Currency vRetCOFINS;
  Currency vRetCSLL;
  Currency vBCIRRF;
  Currency vIRRF;
  Currency vBCRetPrev;
  Currency vRetPrev;
};

struct Total {
  nfe::ICMSTot ICMSTot;
  nfe::ISSQNtot ISSQNtot;
  nfe::retTrib retTrib;
};

}  // namespace fiscal::nfe
