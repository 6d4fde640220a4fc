// The NF-e reader's item taxes: ICMS (every variant), the interstate share, IPI, II, PIS, PIS-ST,
// COFINS, COFINS-ST and ISSQN.

#include <string_view>

#include "fiscal/nfe/nfe_r_grupos.h"

namespace fiscal::nfe::nfer {

namespace {

// The amounts of every ICMS variant. Each tag takes its first occurrence in the ICMS element,
// whichever variant it holds; tags the variant lacks give 0.
constexpr CampoDecimal<ICMS> kDecimaisICMS[] = {
    {"pRedBC", &ICMS::pRedBC}, {"vBC", &ICMS::vBC}, {"pICMS", &ICMS::pICMS}, {"vICMSOp", &ICMS::vICMSOp},
    {"pDif", &ICMS::pDif}, {"vICMSDif", &ICMS::vICMSDif}, {"vICMS", &ICMS::vICMS}, {"vBCFCP", &ICMS::vBCFCP},
    {"pFCP", &ICMS::pFCP}, {"vFCP", &ICMS::vFCP}, {"pMVAST", &ICMS::pMVAST}, {"pRedBCST", &ICMS::pRedBCST},
    {"vBCST", &ICMS::vBCST}, {"pICMSST", &ICMS::pICMSST}, {"vICMSST", &ICMS::vICMSST},
    {"vBCFCPST", &ICMS::vBCFCPST}, {"pFCPST", &ICMS::pFCPST}, {"vFCPST", &ICMS::vFCPST},
    {"pBCOp", &ICMS::pBCOp}, {"vBCSTRet", &ICMS::vBCSTRet}, {"vICMSSTRet", &ICMS::vICMSSTRet},
    {"vICMSDeson", &ICMS::vICMSDeson}, {"vBCFCPSTRet", &ICMS::vBCFCPSTRet}, {"pFCPSTRet", &ICMS::pFCPSTRet},
    {"vFCPSTRet", &ICMS::vFCPSTRet}, {"pST", &ICMS::pST}, {"pCredSN", &ICMS::pCredSN},
    {"vCredICMSSN", &ICMS::vCredICMSSN}, {"vBCSTDest", &ICMS::vBCSTDest}, {"vICMSSTDest", &ICMS::vICMSSTDest},
    {"pRedBCEfet", &ICMS::pRedBCEfet}, {"vBCEfet", &ICMS::vBCEfet}, {"pICMSEfet", &ICMS::pICMSEfet},
    {"vICMSEfet", &ICMS::vICMSEfet}, {"vICMSSTDeson", &ICMS::vICMSSTDeson}, {"pFCPDif", &ICMS::pFCPDif},
    {"vFCPDif", &ICMS::vFCPDif}, {"vFCPEfet", &ICMS::vFCPEfet}, {"adRemICMS", &ICMS::adRemICMS},
    {"vICMSMono", &ICMS::vICMSMono}, {"adRemICMSReten", &ICMS::adRemICMSReten},
    {"vICMSMonoReten", &ICMS::vICMSMonoReten}, {"vICMSMonoDif", &ICMS::vICMSMonoDif},
    {"adRemICMSRet", &ICMS::adRemICMSRet}, {"vICMSMonoRet", &ICMS::vICMSMonoRet}, {"qBCMono", &ICMS::qBCMono},
    {"qBCMonoReten", &ICMS::qBCMonoReten}, {"pRedAdRem", &ICMS::pRedAdRem}, {"qBCMonoRet", &ICMS::qBCMonoRet},
    {"vICMSMonoOp", &ICMS::vICMSMonoOp}, {"vICMSSubstituto", &ICMS::vICMSSubstituto},
};

// Each row pairs a tag with the member it fills, and lerDecimais writes every row: a tag missing
// from the group sets its member to 0. Another amount needs only a new row, provided the member is
// a Currency.
constexpr CampoDecimal<ICMSUFDest> kDecimaisICMSUFDest[] = {
    {"vBCUFDest", &ICMSUFDest::vBCUFDest}, {"vBCFCPUFDest", &ICMSUFDest::vBCFCPUFDest},
    {"pFCPUFDest", &ICMSUFDest::pFCPUFDest}, {"pICMSUFDest", &ICMSUFDest::pICMSUFDest},
    {"pICMSInter", &ICMSUFDest::pICMSInter}, {"pICMSInterPart", &ICMSUFDest::pICMSInterPart},
    {"vFCPUFDest", &ICMSUFDest::vFCPUFDest}, {"vICMSUFDest", &ICMSUFDest::vICMSUFDest},
    {"vICMSUFRemet", &ICMSUFDest::vICMSUFRemet},
};

// Only the amounts are listed here; codes, integers and texts need other conversions and are read
// one by one in lerISSQN.
constexpr CampoDecimal<ISSQN> kDecimaisISSQN[] = {
    {"vBC", &ISSQN::vBC}, {"vAliq", &ISSQN::vAliq}, {"vISSQN", &ISSQN::vISSQN},
    {"vDeducao", &ISSQN::vDeducao}, {"vOutro", &ISSQN::vOutro}, {"vDescIncond", &ISSQN::vDescIncond},
    {"vDescCond", &ISSQN::vDescCond}, {"vISSRet", &ISSQN::vISSRet},
};

// The variant element inside ICMS is not looked up for the fields: g spans the whole ICMS element,
// so a tag is found at whatever depth it stands. Only the final CST correction asks which variant
// is present.
void lerICMS(const Grupo& g, ICMS& icms) {
  icms.orig = g.codigo(StrToOrig, "orig");
  icms.CST = g.codigo(StrToCSTICMS, "CST");
  // CST and CSOSN are both converted whichever one the note carries. The missing one gets what its
  // converter returns for an empty text (CST) or for "0" (CSOSN).
  icms.CSOSN = g.codigoNumerico(StrToCSOSNIcms, "CSOSN");
  icms.modBC = g.codigo(StrTomodBC, "modBC");
  icms.modBCST = g.codigo(StrTomodBCST, "modBCST");
  icms.UFST = g.texto("UFST");
  icms.motDesICMS = g.codigo(StrTomotDesICMS, "motDesICMS");
  icms.motDesICMSST = g.codigo(StrTomotDesICMS, "motDesICMSST");
  lerDecimais(g, icms, kDecimaisICMS);
  // The reason is read only when the reduction just filled by the table is not zero, so this must
  // stay after lerDecimais. Otherwise motRedAdRem keeps its earlier value.
  if (icms.pRedAdRem != Currency()) icms.motRedAdRem = g.codigo(StrTomotRedAdRem, "motRedAdRem");
  const std::string deduz = g.texto("indDeduzDeson");
  // Three outcomes are kept apart: "1" is yes, "0" is no, and an absent tag or any other text is
  // tieNenhum, so a note that says nothing differs from one that says no.
  icms.indDeduzDeson = deduz == "1" ? tieSim : deduz == "0" ? tieNao : tieNenhum;
  icms.cBenefRBC = g.texto("cBenefRBC");

  // The partition (ICMSPart) and the repass (ICMSST) variants share their CST codes with ICMS10,
  // ICMS90, ICMS41 and ICMS60; the group tells them apart.
  if (g.filho("ICMSPart").achado()) {
    // The CST must already be converted at this point. A code 10 inside ICMSPart becomes
    // cstPart10, while the same code inside ICMS10 stays cst10; codes other than 10 and 90 are
    // left alone.
    if (icms.CST == cst10) icms.CST = cstPart10;
    if (icms.CST == cst90) icms.CST = cstPart90;
  } else if (g.filho("ICMSST").achado()) {
    // The same correction for the repass: 41 becomes cstRep41 and 60 becomes cstRep60. It is tried
    // only when there is no ICMSPart.
    if (icms.CST == cst41) icms.CST = cstRep41;
    if (icms.CST == cst60) icms.CST = cstRep60;
  }
}

// Two groups come in: g is the IPI element, for the general fields, and imposto is the wider group
// in which IPITrib and IPINT are looked up.
void lerIPI(ContextoNFeR& c, const Grupo& imposto, const Grupo& g, IPI& ipi) {
  ipi.clEnq = g.texto("clEnq");
  ipi.CNPJProd = g.texto("CNPJProd");
  ipi.cSelo = g.texto("cSelo");
  ipi.qSelo = g.inteiro("qSelo");
  ipi.cEnq = g.texto("cEnq");
  // Without IPITrib or IPINT the CST follows the note's direction: 53 on entries, 03 on exits.
  if (c.nfe.Ide.tpNF == tnEntrada) ipi.CST = ipi53;
  // The direction comes from the note's header, so ide must have been read before the items. These
  // defaults must also precede the two lookups below, which replace them.
  if (c.nfe.Ide.tpNF == tnSaida) ipi.CST = ipi03;
  if (const Grupo trib = imposto.filho("IPITrib"); trib.achado()) {
    // Once IPITrib is present its own CST replaces the default, even when the tag is missing and
    // the converter falls back. The amounts are set only in this branch, so an item without
    // IPITrib keeps the ones it had.
    ipi.CST = trib.codigo(StrToCSTIPI, "CST");
    ipi.vBC = trib.decimal("vBC");
    ipi.qUnid = trib.decimal("qUnid");
    ipi.vUnid = trib.decimal("vUnid");
    ipi.pIPI = trib.decimal("pIPI");
    ipi.vIPI = trib.decimal("vIPI");
  }
  // Being last, IPINT decides the CST if both groups are present, while the amounts read from
  // IPITrib remain.
  if (const Grupo nt = imposto.filho("IPINT"); nt.achado()) ipi.CST = nt.codigo(StrToCSTIPI, "CST");
}

void lerISSQN(const Grupo& g, ISSQN& iss) {
  lerDecimais(g, iss, kDecimaisISSQN);
  iss.cMunFG = g.inteiro("cMunFG");
  iss.cListServ = g.texto("cListServ");
  iss.cSitTrib = g.codigo(StrToISSQNcSitTrib, "cSitTrib");
  iss.indISS = g.codigo(StrToindISS, "indISS");
  iss.cServico = g.texto("cServico");
  iss.cMun = g.inteiro("cMun");
  iss.cPais = g.inteiro("cPais");
  iss.nProcesso = g.texto("nProcesso");
  iss.indIncentivo = g.codigo(StrToindIncentivo, "indIncentivo");
}

}  // namespace

// Each tax is first narrowed to its own group, because tags such as vBC and CST repeat from one
// tax to another. Read straight from imposto, they would give the first tax's value to all of
// them. Lookup is by name, so the order of the taxes in the note does not matter.
void LerImposto(ContextoNFeR& c, const Grupo& g, Imposto& imp) {
  imp.vTotTrib = g.decimal("vTotTrib");  // 0 when the item has no imposto group
  if (!g.achado()) return;
  // Group names are matched whole, so ICMSUFDest is not taken for ICMS, nor PISST for PIS below.
  if (const Grupo icms = g.filho("ICMS"); icms.achado()) lerICMS(icms, imp.ICMS);
  if (const Grupo uf = g.filho("ICMSUFDest"); uf.achado()) lerDecimais(uf, imp.ICMSUFDest, kDecimaisICMSUFDest);
  if (const Grupo ipi = g.filho("IPI"); ipi.achado()) lerIPI(c, g, ipi, imp.IPI);
  if (const Grupo ii = g.filho("II"); ii.achado()) {
    imp.II.vBc = ii.decimal("vBC");
    imp.II.vDespAdu = ii.decimal("vDespAdu");
    imp.II.vII = ii.decimal("vII");
    imp.II.vIOF = ii.decimal("vIOF");
  }
  // The variant inside PIS is not examined; all its possible tags are tried. A contribution
  // charged by percentage therefore fills vBC and pPIS and leaves qBCProd and vAliqProd at 0, and
  // one charged by quantity does the reverse.
  if (const Grupo pis = g.filho("PIS"); pis.achado()) {
    imp.PIS.CST = pis.codigo(StrToCSTPIS, "CST");
    imp.PIS.vBC = pis.decimal("vBC");
    imp.PIS.pPIS = pis.decimal("pPIS");
    imp.PIS.vPIS = pis.decimal("vPIS");
    imp.PIS.qBCProd = pis.decimal("qBCProd");
    imp.PIS.vAliqProd = pis.decimal("vAliqProd");
  }
  // The substitution amounts have their own group beside PIS and their own members, so an item can
  // carry both without one overwriting the other.
  if (const Grupo st = g.filho("PISST"); st.achado()) {
    imp.PISST.vBc = st.decimal("vBC");
    imp.PISST.pPis = st.decimal("pPIS");
    imp.PISST.qBCProd = st.decimal("qBCProd");
    imp.PISST.vAliqProd = st.decimal("vAliqProd");
    imp.PISST.vPIS = st.decimal("vPIS");
    imp.PISST.indSomaPISST = st.codigo(StrToindSomaPISST, "indSomaPISST");
  }
  if (const Grupo cof = g.filho("COFINS"); cof.achado()) {
    imp.COFINS.CST = cof.codigo(StrToCSTCOFINS, "CST");
    imp.COFINS.vBC = cof.decimal("vBC");
    imp.COFINS.pCOFINS = cof.decimal("pCOFINS");
    imp.COFINS.qBCProd = cof.decimal("qBCProd");
    imp.COFINS.vAliqProd = cof.decimal("vAliqProd");
    imp.COFINS.vCOFINS = cof.decimal("vCOFINS");
  }
  // As with PISST, an absent group leaves these members alone, whereas a present group without a
  // given tag sets that amount to 0.
  if (const Grupo st = g.filho("COFINSST"); st.achado()) {
    imp.COFINSST.vBC = st.decimal("vBC");
    imp.COFINSST.pCOFINS = st.decimal("pCOFINS");
    imp.COFINSST.qBCProd = st.decimal("qBCProd");
    imp.COFINSST.vAliqProd = st.decimal("vAliqProd");
    imp.COFINSST.vCOFINS = st.decimal("vCOFINS");
    imp.COFINSST.indSomaCOFINSST = st.codigo(StrToindSomaCOFINSST, "indSomaCOFINSST");
  }
  // ISSQN is read independently of ICMS: neither presence excludes the other, and both are filled
  // if the note carries both.
  if (const Grupo iss = g.filho("ISSQN"); iss.achado()) lerISSQN(iss, imp.ISSQN);
}

}  // namespace fiscal::nfe::nfer
