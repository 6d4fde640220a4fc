// The tax sections of one item of the NF-e INI text: ICMS, the destination state's ICMS share,
// IPI, import tax, PIS, PIS-ST, COFINS, COFINS-ST and ISSQN.

#include "fiscal/component/ini/nfe_ini_secoes.h"
#include "platform/text.h"

namespace fiscal::ini {

namespace {

using namespace fiscal::nfe;

// A missing motDesICMS, motDesICMSST or motRedAdRem reads "0", which is no code of those tables,
// so they take the converter's first member.
const Campo<ICMS> kICMS[] = {
    {"orig", {"orig", "Origem"}, INI_COD(ICMS, orig, OrigToStr, StrToOrig), "0"},
    {"CST", {"CST"}, INI_COD(ICMS, CST, CSTICMSToStr, StrToCSTICMS), "00"},
    {"CSOSN", {"CSOSN"}, INI_COD(ICMS, CSOSN, CSOSNIcmsToStr, StrToCSOSNIcms), ""},
    {"modBC", {"modBC", "Modalidade"}, INI_COD(ICMS, modBC, modBCToStr, StrTomodBC), "0"},
    {"pRedBC", {"pRedBC", "PercentualReducao"}, &ICMS::pRedBC},
    {"cBenefRBC", {"cBenefRBC"}, &ICMS::cBenefRBC},
    {"vBC", {"vBC", "ValorBase"}, &ICMS::vBC},
    {"pICMS", {"pICMS", "Aliquota"}, &ICMS::pICMS},
    {"vICMS", {"vICMS", "Valor"}, &ICMS::vICMS},
    {"vBCFCP", {"vBCFCP", "ValorBaseFCP"}, &ICMS::vBCFCP},
    {"pFCP", {"pFCP", "PercentualFCP"}, &ICMS::pFCP},
    {"vFCP", {"vFCP", "ValorFCP"}, &ICMS::vFCP},
    {"modBCST", {"modBCST", "ModalidadeST"}, INI_COD(ICMS, modBCST, modBCSTToStr, StrTomodBCST), "0"},
    {"pMVAST", {"pMVAST", "PercentualMargemST"}, &ICMS::pMVAST},
    {"pRedBCST", {"pRedBCST", "PercentualReducaoST"}, &ICMS::pRedBCST},
    {"vBCST", {"vBCST", "ValorBaseST"}, &ICMS::vBCST},
    {"pICMSST", {"pICMSST", "AliquotaST"}, &ICMS::pICMSST},
    {"vICMSST", {"vICMSST", "ValorST"}, &ICMS::vICMSST},
    {"vBCFCPST", {"vBCFCPST", "ValorBaseFCPST"}, &ICMS::vBCFCPST},
    {"pFCPST", {"pFCPST", "PercentualFCPST"}, &ICMS::pFCPST},
    {"vFCPST", {"vFCPST", "ValorFCPST"}, &ICMS::vFCPST},
    {"UFST", {"UFST"}, &ICMS::UFST},
    {"pBCOp", {"pBCOp"}, &ICMS::pBCOp},
    {"vBCSTRet", {"vBCSTRet"}, &ICMS::vBCSTRet},
    {"pST", {"pST"}, &ICMS::pST},
    {"vICMSSTRet", {"vICMSSTRet"}, &ICMS::vICMSSTRet},
    {"vBCFCPSTRet", {"vBCFCPSTRet", "ValorBaseFCPSTRes"}, &ICMS::vBCFCPSTRet},
    {"pFCPSTRet", {"pFCPSTRet", "PercentualFCPSTRet"}, &ICMS::pFCPSTRet},
    {"vFCPSTRet", {"vFCPSTRet", "ValorFCPSTRet"}, &ICMS::vFCPSTRet},
    {"motDesICMS", {"motDesICMS"}, INI_COD(ICMS, motDesICMS, motDesICMSToStr, StrTomotDesICMS), "0"},
    {"pCredSN", {"pCredSN"}, &ICMS::pCredSN},
    {"vCredICMSSN", {"vCredICMSSN"}, &ICMS::vCredICMSSN},
    {"vBCSTDest", {"vBCSTDest"}, &ICMS::vBCSTDest},
    {"vICMSSTDest", {"vICMSSTDest"}, &ICMS::vICMSSTDest},
    {"vICMSDeson", {"vICMSDeson"}, &ICMS::vICMSDeson},
    {"vICMSOp", {"vICMSOp"}, &ICMS::vICMSOp},
    {"pDif", {"pDif"}, &ICMS::pDif},
    {"vICMSDif", {"vICMSDif"}, &ICMS::vICMSDif},
    {"pRedBCEfet", {"pRedBCEfet"}, &ICMS::pRedBCEfet},
    {"vBCEfet", {"vBCEfet"}, &ICMS::vBCEfet},
    {"pICMSEfet", {"pICMSEfet"}, &ICMS::pICMSEfet},
    {"vICMSEfet", {"vICMSEfet"}, &ICMS::vICMSEfet},
    {"vICMSSubstituto", {"vICMSSubstituto"}, &ICMS::vICMSSubstituto},
    {"vICMSSTDeson", {"vICMSSTDeson"}, &ICMS::vICMSSTDeson},
    {"motDesICMSST", {"motDesICMSST"}, INI_COD(ICMS, motDesICMSST, motDesICMSToStr, StrTomotDesICMS), "0"},
    {"pFCPDif", {"pFCPDif"}, &ICMS::pFCPDif},
    {"vFCPDif", {"vFCPDif"}, &ICMS::vFCPDif},
    {"vFCPEfet", {"vFCPEfet"}, &ICMS::vFCPEfet},
    {"adRemICMS", {"adRemICMS"}, &ICMS::adRemICMS},
    {"vICMSMono", {"vICMSMono"}, &ICMS::vICMSMono},
    {"adRemICMSReten", {"adRemICMSReten"}, &ICMS::adRemICMSReten},
    {"vICMSMonoReten", {"vICMSMonoReten"}, &ICMS::vICMSMonoReten},
    {"vICMSMonoDif", {"vICMSMonoDif"}, &ICMS::vICMSMonoDif},
    {"adRemICMSRet", {"adRemICMSRet"}, &ICMS::adRemICMSRet},
    {"vICMSMonoRet", {"vICMSMonoRet"}, &ICMS::vICMSMonoRet},
    {"qBCMono", {"qBCMono"}, &ICMS::qBCMono},
    {"qBCMonoReten", {"qBCMonoReten"}, &ICMS::qBCMonoReten},
    {"pRedAdRem", {"pRedAdRem"}, &ICMS::pRedAdRem},
    {"motRedAdRem", {"motRedAdRem"}, INI_COD(ICMS, motRedAdRem, motRedAdRemToStr, StrTomotRedAdRem), "0"},
    {"qBCMonoRet", {"qBCMonoRet"}, &ICMS::qBCMonoRet},
    {"vICMSMonoOp", {"vICMSMonoOp"}, &ICMS::vICMSMonoOp},
    {"indDeduzDeson", {"indDeduzDeson"}, INI_COD(ICMS, indDeduzDeson, TIndicadorExToStr, StrToTIndicadorEx), ""},
};

// Each row has a single key, the same for writing and for reading. The writer puts this group out
// for every item, while the reader takes it only where vBCUFDest is defined, so that key has to
// stay in the table for a written group to be read back.
const Campo<ICMSUFDest> kICMSUFDest[] = {
    {"vBCUFDest", {"vBCUFDest"}, &ICMSUFDest::vBCUFDest},
    {"vBCFCPUFDest", {"vBCFCPUFDest"}, &ICMSUFDest::vBCFCPUFDest},
    {"pICMSUFDest", {"pICMSUFDest"}, &ICMSUFDest::pICMSUFDest},
    {"pICMSInter", {"pICMSInter"}, &ICMSUFDest::pICMSInter},
    {"pICMSInterPart", {"pICMSInterPart"}, &ICMSUFDest::pICMSInterPart},
    {"vICMSUFDest", {"vICMSUFDest"}, &ICMSUFDest::vICMSUFDest},
    {"vICMSUFRemet", {"vICMSUFRemet"}, &ICMSUFDest::vICMSUFRemet},
    {"pFCPUFDest", {"pFCPUFDest"}, &ICMSUFDest::pFCPUFDest},
    {"vFCPUFDest", {"vFCPUFDest"}, &ICMSUFDest::vFCPUFDest},
};

// The situation code is the group's presence key, read by the code.
const Campo<IPI> kIPI[] = {
    {"CST", {}, INI_COD(IPI, CST, CSTIPIToStr, StrToCSTIPI)},
    {"cEnq", {"cEnq", "CodigoEnquadramento"}, &IPI::cEnq},
    {"clEnq", {"clEnq", "ClasseEnquadramento"}, &IPI::clEnq},
    {"CNPJProd", {"CNPJProd", "CNPJProdutor"}, &IPI::CNPJProd},
    {"cSelo", {"cSelo", "CodigoSeloIPI"}, &IPI::cSelo},
    {"qSelo", {"qSelo", "QuantidadeSelos"}, &IPI::qSelo},
    {"vBC", {"vBC", "ValorBase"}, &IPI::vBC},
    {"qUnid", {"qUnid", "Quantidade"}, &IPI::qUnid},
    {"vUnid", {"vUnid", "ValorUnidade"}, &IPI::vUnid},
    {"pIPI", {"pIPI", "Aliquota"}, &IPI::pIPI},
    {"vIPI", {"vIPI", "Valor"}, &IPI::vIPI},
};

// The first name of a row is the key written and the names in the inner braces are the keys tried
// in reading. The base decides presence on both sides: the writer wants vBc above zero, the reader
// wants vBC or ValorBase defined.
const Campo<II> kII[] = {
    {"vBc", {"vBC", "ValorBase"}, &II::vBc},
    {"vDespAdu", {"vDespAdu", "ValorDespAduaneiras"}, &II::vDespAdu},
    {"vII", {"vII", "ValorII"}, &II::vII},
    {"vIOF", {"vIOF", "ValorIOF"}, &II::vIOF},
};

// The reader's PIS values, whatever the situation; the writer writes those of the situation.
const Campo<PIS> kPIS[] = {
    {"vBC", {"vBC", "ValorBase"}, &PIS::vBC},
    {"pPIS", {"pPIS", "Aliquota"}, &PIS::pPIS},
    {"qBCProd", {"qBCProd", "Quantidade"}, &PIS::qBCProd},
    {"vAliqProd", {"vAliqProd", "ValorAliquota"}, &PIS::vAliqProd},
    {"vPIS", {"vPIS", "Valor"}, &PIS::vPIS},
};

// The alternative names keep the two ways of charging apart: AliquotaPerc goes with the base,
// AliquotaValor with the quantity. In kPIS the matching rows answer to Aliquota and ValorAliquota,
// so the names of one table do not serve the other.
const Campo<PISST> kPISST[] = {
    {"vBc", {"vBC", "ValorBase"}, &PISST::vBc},
    {"pPis", {"pPis", "AliquotaPerc"}, &PISST::pPis},
    {"qBCProd", {"qBCProd", "Quantidade"}, &PISST::qBCProd},
    {"vAliqProd", {"vAliqProd", "AliquotaValor"}, &PISST::vAliqProd},
    {"vPIS", {"vPIS", "ValorPISST"}, &PISST::vPIS},
    {"indSomaPISST", {"indSomaPISST"}, INI_COD(PISST, indSomaPISST, indSomaPISSTToStr, StrToindSomaPISST), ""},
};

// The order of the rows matters, because EscreverImpostos cuts this table by position. The first
// two rows are the base and its percentage, the last three the quantity, its rate and the amount;
// a row inserted or moved here changes what cof01, cof02 and cof03 write. The situation code has
// no row, since it is written and read by itself.
const Campo<COFINS> kCOFINS[] = {
    {"vBC", {"vBC", "ValorBase"}, &COFINS::vBC},
    {"pCOFINS", {"pCOFINS", "Aliquota"}, &COFINS::pCOFINS},
    {"qBCProd", {"qBCProd", "Quantidade"}, &COFINS::qBCProd},
    {"vAliqProd", {"vAliqProd", "ValorAliquota"}, &COFINS::vAliqProd},
    {"vCOFINS", {"vCOFINS", "Valor"}, &COFINS::vCOFINS},
};

// This table is written whole, so nothing depends on row positions. The base and quantity keys are
// also spelled out in presenteST: a new alternative name for either has to be added there too, or
// a section that uses only that name counts as absent.
const Campo<COFINSST> kCOFINSST[] = {
    {"vBC", {"vBC", "ValorBase"}, &COFINSST::vBC},
    {"pCOFINS", {"pCOFINS", "AliquotaPerc"}, &COFINSST::pCOFINS},
    {"qBCProd", {"qBCProd", "Quantidade"}, &COFINSST::qBCProd},
    {"vAliqProd", {"vAliqProd", "AliquotaValor"}, &COFINSST::vAliqProd},
    {"vCOFINS", {"vCOFINS", "ValorCOFINSST"}, &COFINSST::vCOFINS},
    {"indSomaCOFINSST", {"indSomaCOFINSST"},
     INI_COD(COFINSST, indSomaCOFINSST, indSomaCOFINSSTToStr, StrToindSomaCOFINSST), ""},
};

// The base (the presence key) and the municipality (a strict whole number) are read by the code.
// A missing indISS or indIncentivo reads "", no code of those tables: the first member.
const Campo<ISSQN> kISSQN[] = {
    {"vBC", {}, &ISSQN::vBC},
    {"vAliq", {"vAliq", "Aliquota"}, &ISSQN::vAliq},
    {"vISSQN", {"vISSQN", "ValorISSQN"}, &ISSQN::vISSQN},
    {"cMunFG", {}, &ISSQN::cMunFG},
    {"cListServ", {"cListServ", "CodigoServico"}, &ISSQN::cListServ},
    {"cSitTrib", {"cSitTrib"}, INI_COD(ISSQN, cSitTrib, ISSQNcSitTribToStr, StrToISSQNcSitTrib), ""},
    {"vDeducao", {"vDeducao", "ValorDeducao"}, &ISSQN::vDeducao},
    {"vOutro", {"vOutro", "ValorOutro"}, &ISSQN::vOutro},
    {"vDescIncond", {"vDescIncond", "ValorDescontoIncondicional"}, &ISSQN::vDescIncond},
    {"vDescCond", {"vDescCond", "vDescontoCondicional"}, &ISSQN::vDescCond},
    {"vISSRet", {"vISSRet", "ValorISSRetido"}, &ISSQN::vISSRet},
    {"indISS", {"indISS"}, INI_COD(ISSQN, indISS, indISSToStr, StrToindISS), ""},
    {"cServico", {"cServico"}, &ISSQN::cServico},
    {"cMun", {"cMun"}, &ISSQN::cMun},
    {"cPais", {"cPais"}, &ISSQN::cPais, "1058"},
    {"nProcesso", {"nProcesso"}, &ISSQN::nProcesso},
    {"indIncentivo", {"indIncentivo"}, INI_COD(ISSQN, indIncentivo, indIncentivoToStr, StrToindIncentivo), ""},
};

// The writer's tests on amounts compare with > against this value, so a zero or negative base
// leaves its group out of the text.
const Currency kZero{};

// PIS-ST and COFINS-ST are present when the joined base and quantity texts say so: a missing key
// stands for "F" or "IM", so two missing keys spell "FIM".
bool presenteST(const SecaoIni& s) {
  const auto juntar = [&](std::string_view base, std::string_view quantidade) {
    const std::string* b = s.valor(base);
    const std::string* q = s.valor(quantidade);
    return (b ? *b : std::string("F")) + (q ? *q : std::string("IM"));
  };
  // ValorBase=100 without Quantidade gives "100IM", which counts as present.
  std::string r = juntar("ValorBase", "Quantidade");
  // The second pair is tried only when both keys of the first are missing. Two blank values give
  // an empty text instead of "FIM" and settle the answer at once.
  if (r == "FIM") r = juntar("vBC", "qBCProd");
  // No number is asked for: a base of "0" without a quantity gives "0IM" and counts as present,
  // although the writer would not write such a group.
  return r != "FIM" && !r.empty();
}

// The first value of the base keys, the second tried when the first is missing or "FIM".
const std::string* baseISSQN(const SecaoIni& s) {
  const std::string* v = s.primeiro({"ValorBase", "vBC"});
  // With ValorBase=FIM and vBC=250 the first lookup yields "FIM" and this one "250". A vBC that is
  // itself "FIM" is returned as it is and then fails the caller's numeric test; a null result
  // fails its Definido test.
  if (!v || *v == "FIM") v = s.valor("vBC");
  return v;
}

}  // namespace

// Writes the tax sections of item i, which goes into every section name. ICMS, ICMSUFDEST, PIS and
// COFINS are written for every item; each of the other groups has a test of its own first. The
// tests here are on the stored values, those of LerImpostos on the texts, so the two need not
// agree on every input.
void EscreverImpostos(EscritorIni& w, const DetCollectionItem& det, int i) {
  const Imposto& im = det.Imposto;
  w.secao(NomeSecao("ICMS", {{i, 3}}));
  w.campos(kICMS, im.ICMS);

  w.secao(NomeSecao("ICMSUFDEST", {{i, 3}}));
  w.campos(kICMSUFDest, im.ICMSUFDest);

  // cEnq decides here, while the reader decides by CST. kIPI has a named row for CST, so a group
  // written here carries the key the reader looks for.
  if (!im.IPI.cEnq.empty()) {
    w.secao(NomeSecao("IPI", {{i, 3}}));
    w.campos(kIPI, im.IPI);
  }
  if (im.II.vBc > kZero) {
    w.secao(NomeSecao("II", {{i, 3}}));
    w.campos(kII, im.II);
  }

  w.secao(NomeSecao("PIS", {{i, 3}}));
  // Written by its own call because kPIS has no row for it. LerImpostos needs this key before it
  // takes any value of the section.
  w.chave("CST", CSTPISToStr(im.PIS.CST));
  switch (im.PIS.CST) {
    case pis01:
    case pis02:
      // The first two rows are vBC and pPIS. The amount is the fifth row, behind the two quantity
      // rows, so one slice cannot take all three and vPIS gets its own call.
      w.campos(std::span(kPIS).first(2), im.PIS);
      w.chave("vPIS", FormatarDecimal(im.PIS.vPIS));
      break;
    case pis03:
      // From the third row on: qBCProd, vAliqProd and vPIS, so the amount needs no call of its own
      // here.
      w.campos(std::span(kPIS).subspan(2), im.PIS);
      break;
    case pis99:
      // Both the base and the quantity values go out, as this situation alone does not tell which
      // of them the item uses.
      w.campos(kPIS, im.PIS);
      break;
    // Any other situation leaves the section with its CST alone.
    default:
      break;
  }
  // Written by base or by quantity, as the reader reads it: a group by quantity is not lost.
  if (im.PISST.vBc > kZero || im.PISST.qBCProd > kZero) {
    w.secao(NomeSecao("PISST", {{i, 3}}));
    w.campos(kPISST, im.PISST);
  }

  w.secao(NomeSecao("COFINS", {{i, 3}}));
  w.chave("CST", CSTCOFINSToStr(im.COFINS.CST));
  // The cuts are those of PIS: kCOFINS keeps the same row order as kPIS, so the same positions fit
  // both tables.
  switch (im.COFINS.CST) {
    case cof01:
    case cof02:
      w.campos(std::span(kCOFINS).first(2), im.COFINS);
      w.chave("vCOFINS", FormatarDecimal(im.COFINS.vCOFINS));
      break;
    case cof03:
      w.campos(std::span(kCOFINS).subspan(2), im.COFINS);
      break;
    case cof99:
      w.campos(kCOFINS, im.COFINS);
      break;
    default:
      break;
  }
  // Either amount is enough: a vBC of zero with a qBCProd of 5 still writes the group.
  if (im.COFINSST.vBC > kZero || im.COFINSST.qBCProd > kZero) {
    w.secao(NomeSecao("COFINSST", {{i, 3}}));
    w.campos(kCOFINSST, im.COFINSST);
  }

  // The kISSQN rows for vBC and cMunFG have no reading keys but do have names to write, so the
  // table alone fills this section.
  if (im.ISSQN.vBC > kZero) {
    w.secao(NomeSecao("ISSQN", {{i, 3}}));
    w.campos(kISSQN, im.ISSQN);
  }
}

// Fills the tax groups whose sections pass their presence test. A group that fails keeps what det
// already held, so det is expected to be a new item, as LerItens passes it.
void LerImpostos(const platform::IniText& ini, DetCollectionItem& det, int i) {
  Imposto& im = det.Imposto;
  // One of the two codes is enough. The other, when missing, takes the default text of its row:
  // "00" for CST, "" for CSOSN.
  if (const SecaoIni s(ini, NomeSecao("ICMS", {{i, 3}})); s.definido("CST") || s.definido("CSOSN"))
    s.ler(kICMS, im.ICMS);

  if (const SecaoIni s(ini, NomeSecao("ICMSUFDest", {{i, 3}})); s.definido("vBCUFDest"))
    s.ler(kICMSUFDest, im.ICMSUFDest);

  if (const SecaoIni s(ini, NomeSecao("IPI", {{i, 3}})); s.definido("CST")) {
    bool ok = false;
    // The result is stored before ok is looked at: for a code the converter rejects, CST holds
    // whatever the converter returned and the other values are not read.
    im.IPI.CST = StrToCSTIPI(ok, *s.valor("CST"));
    if (ok) s.ler(kIPI, im.IPI);
  }

  // Definido is applied to the pointer that primeiro returns, so one test covers both spellings of
  // the base.
  if (const SecaoIni s(ini, NomeSecao("II", {{i, 3}})); SecaoIni::Definido(s.primeiro({"vBC", "ValorBase"})))
    s.ler(kII, im.II);

  if (const SecaoIni s(ini, NomeSecao("PIS", {{i, 3}})); s.definido("CST")) {
    bool ok = false;
    im.PIS.CST = StrToCSTPIS(ok, *s.valor("CST"));
    if (ok) s.ler(kPIS, im.PIS);
  }
  // This group has no situation code to go by, and it may carry a base or a quantity, hence the
  // joined test instead of a single key.
  if (const SecaoIni s(ini, NomeSecao("PISST", {{i, 3}})); presenteST(s)) s.ler(kPISST, im.PISST);

  if (const SecaoIni s(ini, NomeSecao("COFINS", {{i, 3}})); s.definido("CST")) {
    bool ok = false;
    im.COFINS.CST = StrToCSTCOFINS(ok, *s.valor("CST"));
    if (ok) s.ler(kCOFINS, im.COFINS);
  }
  if (const SecaoIni s(ini, NomeSecao("COFINSST", {{i, 3}})); presenteST(s)) s.ler(kCOFINSST, im.COFINSST);

  // The condition is a plain true because presence takes two steps below; the if only keeps s
  // within this block.
  if (const SecaoIni s(ini, NomeSecao("ISSQN", {{i, 3}})); true) {
    const std::string* base = baseISSQN(s);
    // Definido comes first so that a null base is not dereferenced. A text that is no number gives
    // 0 and leaves the group out, as "0" does; "150" passes.
    if (SecaoIni::Definido(base) && StringToFloatDef(*base, 0) > 0) {
      // The base and the municipality are set by hand, and ler does not replace them because their
      // rows have no keys. Giving those rows keys would let the table write over both.
      im.ISSQN.vBC = DecimalDef(*base);
      const std::string* municipio = s.primeiro({"cMunFG", "MunicipioFatoGerador"});
      // A missing municipality is passed as an empty view, since the null pointer cannot be
      // dereferenced.
      im.ISSQN.cMunFG = platform::parseIntStrict(municipio ? std::string_view(*municipio) : std::string_view());
      s.ler(kISSQN, im.ISSQN);
    }
  }
}

}  // namespace fiscal::ini
