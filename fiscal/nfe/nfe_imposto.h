/*
 * Stores the tax figures of one item, gathered in Imposto, which each DetCollectionItem embeds by
 * value. Every tax object therefore exists in every item, and whether a tax applies has to be
 * judged from its contents. No amount is derived: setting vBC to 100 and pICMS to 18 leaves vICMS
 * as it was. Enumerations and integers need their initialisers, without which a new object could
 * hold indeterminate values.
 */
#pragma once
// The taxes of an item (imposto): one ICMS object for every ICMS and ICMSSN variant (CST or CSOSN
// selects what the writer emits), IPI, II, PIS, PIS-ST, COFINS, COFINS-ST, ISSQN and the
// interstate ICMS share.

#include "fiscal/nfe/nfe_tipos.h"

namespace fiscal::nfe {

struct ICMS {
  TpcnOrigemMercadoria orig = oeNacional;
  TpcnCSTIcms CST = cst00;
  // Starts empty while CST starts at cst00, so a new object carries a CST but no CSOSN.
  TpcnCSOSNIcms CSOSN = csosnVazio;
  TpcnDeterminacaoBaseIcms modBC = dbiMargemValorAgregado;
  Currency pRedBC;
  Currency vBC;
  Currency pICMS;
  Currency vICMS;
  TpcnDeterminacaoBaseIcmsST modBCST = dbisPrecoTabelado;
  Currency pMVAST;
  Currency pRedBCST;
  Currency vBCST;
  Currency pICMSST;
  Currency vICMSST;
  std::string UFST;
  Currency pBCOp;
  Currency vBCSTRet;
  Currency vICMSSTRet;
  // Already mdiTaxi in a new object, as is motDesICMSST, so the reason alone does not show that it
  // was filled in.
  TpcnMotivoDesoneracaoICMS motDesICMS = mdiTaxi;
  Currency pCredSN;
  Currency vCredICMSSN;
  Currency vBCSTDest;
  Currency vICMSSTDest;
  Currency vICMSDeson;
  Currency vICMSOp;
  Currency pDif;
  Currency vICMSDif;
  Currency vBCFCP;
  Currency pFCP;
  Currency vFCP;
  Currency vBCFCPST;
  Currency pFCPST;
  Currency vFCPST;
  Currency vBCFCPSTRet;
  Currency pFCPSTRet;
  Currency vFCPSTRet;
  Currency pST;
  Currency pRedBCEfet;
  Currency vBCEfet;
  Currency pICMSEfet;
  Currency vICMSEfet;
  Currency vICMSSubstituto;
  Currency vICMSSTDeson;
  TpcnMotivoDesoneracaoICMS motDesICMSST = mdiTaxi;
  Currency pFCPDif;
  Currency vFCPDif;
  Currency vFCPEfet;
  Currency adRemICMS;
  Currency vICMSMono;
  Currency qBCMono;
  Currency adRemICMSReten;
  Currency vICMSMonoReten;
  Currency qBCMonoReten;
  Currency pRedAdRem;
  TmotRedAdRem motRedAdRem = motTranspColetivo;
  Currency vICMSMonoOp;
  Currency vICMSMonoDif;
  Currency adRemICMSRet;
  Currency vICMSMonoRet;
  Currency qBCMonoRet;
  TIndicadorEx indDeduzDeson = tieNenhum;
  std::string cBenefRBC;
};

struct IPI {
  std::string clEnq;
  std::string CNPJProd;
  std::string cSelo;
  int32_t qSelo = 0;
  std::string cEnq;
  TpcnCstIpi CST = ipi00;
  Currency vBC;
  Currency qUnid;
  Currency vUnid;
  Currency pIPI;
  Currency vIPI;
};

struct II {  // import tax
  Currency vBc;
  Currency vDespAdu;
  Currency vII;
  Currency vIOF;
};

// Has room for a percentage (pPIS on vBC) and for an amount per unit (vAliqProd on qBCProd);
// filling one pair does not clear the other.
struct PIS {
  TpcnCstPis CST = pis01;
  Currency vBC;
  Currency pPIS;
  Currency vPIS;
  Currency qBCProd;
  Currency vAliqProd;
};

struct PISST {
  // Spelled vBc as in II, while PIS, IPI and COFINS have vBC; C++ treats the two as different
  // names.
  Currency vBc;
  Currency pPis;
  Currency qBCProd;
  Currency vAliqProd;
  Currency vPIS;
  TIndSomaPISST indSomaPISST = ispNenhum;
};

struct COFINS {
  TpcnCstCofins CST = cof01;
  Currency vBC;
  Currency pCOFINS;
  Currency vCOFINS;
  Currency vBCProd;
  Currency vAliqProd;
  Currency qBCProd;
};

struct COFINSST {
  Currency vBC;
  Currency pCOFINS;
  Currency qBCProd;
  Currency vAliqProd;
  Currency vCOFINS;
  TIndSomaCOFINSST indSomaCOFINSST = iscNenhum;
};

struct ISSQN {
  Currency vBC;
  Currency vAliq;
  Currency vISSQN;
  int32_t cMunFG = 0;
  std::string cListServ;
  TpcnISSQNcSitTrib cSitTrib = ISSQNcSitTribVazio;
  Currency vDeducao;
  Currency vOutro;
  Currency vDescIncond;
  Currency vDescCond;
  // Starts as yes, like indIncentivo below, so code filling an ISSQN must set both when the answer
  // is no.
  TpcnindISSRet indISSRet = iirSim;
  Currency vISSRet;
  TpcnindISS indISS = iiExigivel;
  std::string cServico;
  int32_t cMun = 0;
  int32_t cPais = 0;
  std::string nProcesso;
  TpcnindIncentivo indIncentivo = iiSim;
};

struct ICMSUFDest {
  Currency vBCUFDest;
  Currency vBCFCPUFDest;
  Currency pFCPUFDest;
  Currency pICMSUFDest;
  Currency pICMSInter;
  Currency pICMSInterPart;
  Currency vFCPUFDest;
  Currency vICMSUFDest;
  Currency vICMSUFRemet;
};

struct Imposto {  // imposto
  Currency vTotTrib;
  // The nfe:: prefix is needed because the member takes the type's own name and hides it inside
  // the struct.
  nfe::ICMS ICMS;
  nfe::IPI IPI;
  nfe::II II;
  nfe::PIS PIS;
  nfe::PISST PISST;
  nfe::COFINS COFINS;
  nfe::COFINSST COFINSST;
  nfe::ISSQN ISSQN;
  nfe::ICMSUFDest ICMSUFDest;
};

}  // namespace fiscal::nfe
