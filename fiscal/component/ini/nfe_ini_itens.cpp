// The item sections of the NF-e INI text: the product section of each item, its detail lists and
// groups (presumed credits, NVE codes, batches, import declarations with their additions, export
// details, returned goods, vehicle, medicines, weapons, fuel) and its two observations.

#include "fiscal/component/ini/nfe_ini_secoes.h"
#include "platform/text.h"

namespace fiscal::ini {

namespace {

using namespace fiscal::nfe;
using F = FormaData;

// nItem, infAdProd, pDevol, vIPIDevol and vTotTrib belong to the item, not to prod: see the code.
const Campo<Prod> kProd[] = {
    {"cProd", {"cProd", "Codigo"}, &Prod::cProd},
    {"cEAN", {"cEAN", "EAN"}, &Prod::cEAN, {}, true},
    {"cBarra", {"cBarra"}, &Prod::cBarra},
    {"xProd", {"xProd", "Descricao"}, &Prod::xProd},
    {"NCM", {"NCM"}, &Prod::NCM},
    {"CEST", {"CEST"}, &Prod::CEST},
    {"indEscala", {"indEscala"}, INI_COD(Prod, indEscala, IndEscalaToStr, StrToIndEscala), ""},
    {"CNPJFab", {"CNPJFab"}, &Prod::CNPJFab},
    {"cBenef", {"cBenef"}, &Prod::cBenef},
    {"EXTIPI", {"EXTIPI"}, &Prod::EXTIPI},
    {"CFOP", {"CFOP"}, &Prod::CFOP},
    {"uCom", {"uCom", "Unidade"}, &Prod::uCom},
    {"qCom", {"qCom", "Quantidade"}, &Prod::qCom},
    {"vUnCom", {"vUnCom", "ValorUnitario"}, &Prod::vUnCom},
    {"vProd", {"vProd", "ValorTotal"}, &Prod::vProd},
    {"cEANTrib", {"cEANTrib"}, &Prod::cEANTrib, {}, true},
    {"cBarraTrib", {"cBarraTrib"}, &Prod::cBarraTrib},
    {"uTrib", {}, &Prod::uTrib},     // default: the item's uCom
    {"qTrib", {}, &Prod::qTrib},     // default: the item's qCom
    {"vUnTrib", {}, &Prod::vUnTrib}, // default: the item's vUnCom
    {"vFrete", {"vFrete"}, &Prod::vFrete},
    {"vSeg", {"vSeg"}, &Prod::vSeg},
    {"vDesc", {"vDesc", "ValorDesconto"}, &Prod::vDesc},
    {"vOutro", {"vOutro"}, &Prod::vOutro},
    {"IndTot", {"indTot"}, INI_COD(Prod, IndTot, indTotToStr, StrToindTot), "1"},
    {"xPed", {"xPed"}, &Prod::xPed},
    {"nItemPed", {"nItemPed"}, &Prod::nItemPed},
    {"nFCI", {"nFCI"}, &Prod::nFCI},
    {"nRECOPI", {"nRECOPI"}, &Prod::nRECOPI},
};

// cCredPresumido is the key the reader goes by: the first gCred section where it is missing or
// blank ends the list.
const Campo<CredPresumidoCollectionItem> kCred[] = {
    {"cCredPresumido", {"cCredPresumido"}, &CredPresumidoCollectionItem::cCredPresumido},
    {"pCredPresumido", {"pCredPresumido"}, &CredPresumidoCollectionItem::pCredPresumido},
    {"vCredPresumido", {"vCredPresumido"}, &CredPresumidoCollectionItem::vCredPresumido},
};

// nLote ends the list on both sides: the writer stops at the first batch without one, the reader
// at the first section without one.
const Campo<RastroCollectionItem> kRastro[] = {
    {"nLote", {"nLote"}, &RastroCollectionItem::nLote},
    {"qLote", {"qLote"}, &RastroCollectionItem::qLote},
    {"dFab", {"dFab"}, &RastroCollectionItem::dFab},
    {"dVal", {"dVal"}, &RastroCollectionItem::dVal},
    {"cAgreg", {"cAgreg"}, &RastroCollectionItem::cAgreg},
};

// nDi, vAFRMM, CNPJ and UFTerceiro are written by the code under their conditions.
const Campo<DICollectionItem> kDI[] = {
    {"dDi", {"dDi", "DataRegistroDI"}, &DICollectionItem::dDi, {}, false, F::Data},
    {"xLocDesemb", {"xLocDesemb", "LocalDesembaraco"}, &DICollectionItem::xLocDesemb},
    {"UFDesemb", {"UFDesemb", "UFDesembaraco"}, &DICollectionItem::UFDesemb},
    {"dDesemb", {"dDesemb", "DataDesembaraco"}, &DICollectionItem::dDesemb, {}, false, F::Data},
    {"cExportador", {"cExportador", "CodigoExportador"}, &DICollectionItem::cExportador},
    {"tpViaTransp", {"tpViaTransp"},
     INI_COD(DICollectionItem, tpViaTransp, TipoViaTranspToStr, StrToTipoViaTransp), "1"},
    {"", {"vAFRMM"}, &DICollectionItem::vAFRMM},
    {"tpIntermedio", {"tpIntermedio"},
     INI_COD(DICollectionItem, tpIntermedio, TipoIntermedioToStr, StrToTipoIntermedio), "1"},
    {"", {"CNPJ"}, &DICollectionItem::CNPJ},
    {"", {"UFTerceiro"}, &DICollectionItem::UFTerceiro},
};

// nAdicao is read as a strict whole number and nSeqAdi defaults to the addition's number: code.
const Campo<AdiCollectionItem> kAdi[] = {
    {"nAdicao", {}, &AdiCollectionItem::nAdicao},
    {"nSeqAdi", {}, &AdiCollectionItem::nSeqAdi},
    {"cFabricante", {"cFabricante", "CodigoFabricante"}, &AdiCollectionItem::cFabricante},
    {"vDescDI", {"vDescDI", "DescontoADI"}, &AdiCollectionItem::vDescDI},
    {"nDraw", {"nDraw"}, &AdiCollectionItem::nDraw},
};

// Any one of nDraw, nRE and chNFe makes an export detail count, in writing and in reading. A
// qExport alone does not.
const Campo<detExportCollectionItem> kDetExport[] = {
    {"nDraw", {"nDraw"}, &detExportCollectionItem::nDraw},
    {"nRe", {"nRE"}, &detExportCollectionItem::nRE},
    {"chNFe", {"chNFe"}, &detExportCollectionItem::chNFe},
    {"qExport", {"qExport"}, &detExportCollectionItem::qExport},
};

// The chassis decides presence: the writer wants it not empty, the reader wants its key defined.
// CM3 and CMKG are accepted in reading only; the writer uses Cilin and CMT.
const Campo<veicProd> kVeiculo[] = {
    {"tpOP", {"tpOP"}, INI_COD(veicProd, tpOP, tpOPToStr, StrTotpOP), "0"},
    {"Chassi", {"Chassi"}, &veicProd::chassi},
    {"cCor", {"cCor"}, &veicProd::cCor},
    {"xCor", {"xCor"}, &veicProd::xCor},
    {"pot", {"pot"}, &veicProd::pot},
    {"Cilin", {"Cilin", "CM3"}, &veicProd::Cilin},
    {"pesoL", {"pesoL"}, &veicProd::pesoL},
    {"pesoB", {"pesoB"}, &veicProd::pesoB},
    {"nSerie", {"nSerie"}, &veicProd::nSerie},
    {"tpComb", {"tpComb"}, &veicProd::tpComb},
    {"nMotor", {"nMotor"}, &veicProd::nMotor},
    {"CMT", {"CMT", "CMKG"}, &veicProd::CMT},
    {"dist", {"dist"}, &veicProd::dist},
    {"anoMod", {"anoMod"}, &veicProd::anoMod},
    {"anoFab", {"anoFab"}, &veicProd::anoFab},
    {"tpPint", {"tpPint"}, &veicProd::tpPint},
    {"tpVeic", {"tpVeic"}, &veicProd::tpVeic},
    {"espVeic", {"espVeic"}, &veicProd::espVeic},
    {"VIN", {"VIN"}, &veicProd::VIN},
    {"condVeic", {"condVeic"}, INI_COD(veicProd, condVeic, condVeicToStr, StrTocondVeic), "1"},
    {"cMod", {"cMod"}, &veicProd::cMod},
    {"cCorDENATRAN", {"cCorDENATRAN"}, &veicProd::cCorDENATRAN},
    {"lota", {"lota"}, &veicProd::lota},
    {"tpRest", {"tpRest"}, &veicProd::tpRest},
};

// The keys a medicine is written with depend on the layout version: see the code.
const Campo<medCollectionItem> kMed[] = {
    {"", {"nLote"}, &medCollectionItem::nLote},
    {"", {"cProdANVISA"}, &medCollectionItem::cProdANVISA},
    {"", {"xMotivoIsencao"}, &medCollectionItem::xMotivoIsencao},
    {"", {"qLote"}, &medCollectionItem::qLote},
    {"", {"dFab"}, &medCollectionItem::dFab},
    {"", {"dVal"}, &medCollectionItem::dVal},
    {"", {"vPMC"}, &medCollectionItem::vPMC},
};
// The rows of kMed have reading keys and no name to write; these have a name and no reading keys.
// So kMed reads a medicine of any layout, while this table and kMedAntigo write it. vPMC is in
// neither, because escreverItem writes it after both.
const Campo<medCollectionItem> kMed400[] = {
    {"cProdANVISA", {}, &medCollectionItem::cProdANVISA},
    {"xMotivoIsencao", {}, &medCollectionItem::xMotivoIsencao},
};
// Used for versions below 4.0. It has no cProdANVISA, so the reader recognises such a medicine by
// its nLote.
const Campo<medCollectionItem> kMedAntigo[] = {
    {"nLote", {}, &medCollectionItem::nLote},
    {"qLote", {}, &medCollectionItem::qLote},
    {"dFab", {}, &medCollectionItem::dFab, {}, false, F::Data},
    {"dVal", {}, &medCollectionItem::dVal, {}, false, F::Data},
};

// nSerie is the key the reader goes by: the first Arma section without it ends the list.
const Campo<armaCollectionItem> kArma[] = {
    {"tpArma", {"tpArma"}, INI_COD(armaCollectionItem, tpArma, tpArmaToStr, StrTotpArma), "0"},
    {"nSerie", {"nSerie"}, &armaCollectionItem::nSerie},
    {"nCano", {"nCano"}, &armaCollectionItem::nCano},
    {"descr", {"descr"}, &armaCollectionItem::descr},
};

// cProdANP is the presence key of the whole fuel group: the writer wants it above zero, the reader
// wants it defined. The nested groups have their own tables below because each goes to its own
// section.
const Campo<Comb> kComb[] = {
    {"cProdANP", {"cProdANP"}, &Comb::cProdANP},
    {"pMixGN", {"pMixGN"}, &Comb::pMixGN},
    {"descANP", {"descANP"}, &Comb::descANP},
    {"pGLP", {"pGLP"}, &Comb::pGLP},
    {"pGNn", {"pGNn"}, &Comb::pGNn},
    {"pGNi", {"pGNi"}, &Comb::pGNi},
    {"vPart", {"vPart"}, &Comb::vPart},
    {"CODIF", {"CODIF"}, &Comb::CODIF},
    {"qTemp", {"qTemp"}, &Comb::qTemp},
    {"UFCons", {"UFCons"}, &Comb::UFcons},
    {"pBio", {"pBio"}, &Comb::pBio},
};

// cUFOrig ends the list in reading. A missing indImport is read as "0".
const Campo<origCombCollectionItem> kOrigComb[] = {
    {"indImport", {"indImport"}, INI_COD(origCombCollectionItem, indImport, indImportToStr, StrToindImport), "0"},
    {"cUFOrig", {"cUFOrig"}, &origCombCollectionItem::cUFOrig},
    {"pOrig", {"pOrig"}, &origCombCollectionItem::pOrig},
};

// This table, kEncerrante and kICMSComb have no presence key. Their sections are written and read
// whenever the fuel section itself is.
const Campo<CIDE> kCIDE[] = {
    {"qBCprod", {"qBCprod"}, &CIDE::qBCProd},
    {"vAliqProd", {"vAliqProd"}, &CIDE::vAliqProd},
    {"vCIDE", {"vCIDE"}, &CIDE::vCIDE},
};

const Campo<encerrante> kEncerrante[] = {
    {"nBico", {"nBico"}, &encerrante::nBico},
    {"nBomba", {"nBomba"}, &encerrante::nBomba},
    {"nTanque", {"nTanque"}, &encerrante::nTanque},
    {"vEncIni", {"vEncIni"}, &encerrante::vEncIni},
    {"vEncFin", {"vEncFin"}, &encerrante::vEncFin},
};

const Campo<ICMSComb> kICMSComb[] = {
    {"vBCICMS", {"vBCICMS"}, &ICMSComb::vBCICMS},
    {"vICMS", {"vICMS"}, &ICMSComb::vICMS},
    {"vBCICMSST", {"vBCICMSST"}, &ICMSComb::vBCICMSST},
    {"vICMSST", {"vICMSST"}, &ICMSComb::vICMSST},
};

// vBCICMSSTDest is the presence key, above zero to be written and defined to be read.
const Campo<ICMSInter> kICMSInter[] = {
    {"vBCICMSSTDest", {"vBCICMSSTDest"}, &ICMSInter::vBCICMSSTDest},
    {"vICMSSTDest", {"vICMSSTDest"}, &ICMSInter::vICMSSTDest},
};

// The same rule holds here with vBCICMSSTCons. The key UFCons also stands in kComb, but the two
// are kept in different sections and different members.
const Campo<ICMSCons> kICMSCons[] = {
    {"vBCICMSSTCons", {"vBCICMSSTCons"}, &ICMSCons::vBCICMSSTCons},
    {"vICMSSTCons", {"vICMSSTCons"}, &ICMSCons::vICMSSTCons},
    {"UFCons", {"UFCons"}, &ICMSCons::UFcons},
};

// Serves both observations of an item, obsContItem and obsFiscoItem.
const Campo<obsItem> kObsItem[] = {
    {"xCampo", {"xCampo"}, &obsItem::xCampo},
    {"xTexto", {"xTexto"}, &obsItem::xTexto},
};

const Currency kZero{};
// The reading loops stop at this bound even if further sections exist. The same 3 is given with
// the counters in NomeSecao and in verificarLimite; the three have to change together for the
// reader to reach what the writer numbers.
const int kLimite3 = LimiteContador(3);

// ---- writing ----

void escreverDI(EscritorIni& w, const Prod& p, int i) {
  // j counts the declarations written and goes into the DI and the LADI names alike, which ties an
  // addition to its declaration: the first addition of the second declaration of item 1 has the
  // counters 1, 2, 1.
  int j = 0;
  for (const DICollectionItem& di : p.DI) {
    // A declaration without a number ends the list, and those after it are not written. The reader
    // also stops at the first blank number.
    if (di.nDi.empty()) break;
    ++j;
    EscritorIni::verificarLimite("DI", j, 3);
    w.secao(NomeSecao("DI", {{i, 3}, {j, 3}}));
    w.chave("nDi", di.nDi);
    // These seven rows run from dDi to the nameless vAFRMM row, and the next cut takes
    // tpIntermedio alone, so that vAFRMM can be written between them under its condition. A row
    // inserted in kDI shifts both cuts.
    w.campos(std::span(kDI).first(7), di);
    if (di.tpViaTransp == tvMaritima) w.chave("vAFRMM", FormatarDecimal(di.vAFRMM));
    w.campos(std::span(kDI).subspan(7, 1), di);
    // The acquirer's CNPJ and state belong to the declaration whatever its intermediation type
    // (the XML carries them so): only a declaration without either leaves them out.
    if (di.tpIntermedio != tiContaPropria || !di.CNPJ.empty() || !di.UFTerceiro.empty()) {
      w.chave("CNPJ", di.CNPJ);
      w.chave("UFTerceiro", di.UFTerceiro);
    }
    // The whole count is checked before the first addition is written. The declarations are
    // checked one by one instead, because their list may end early.
    EscritorIni::verificarLimite("LADI", di.adi.Count(), 3);
    int k = 0;
    for (const AdiCollectionItem& a : di.adi) {
      w.secao(NomeSecao("LADI", {{i, 3}, {j, 3}, {++k, 3}}));
      w.campos(kAdi, a);
    }
  }
}

void escreverCombustivel(EscritorIni& w, const Comb& c, int i) {
  // Without a product code none of the sections below is written, CIDE, encerrante and ICMSComb
  // included.
  if (c.cProdANP <= 0) return;
  w.secao(NomeSecao("Combustivel", {{i, 3}}));
  w.campos(kComb, c);
  EscritorIni::verificarLimite("origComb", c.origComb.Count(), 2);
  int j = 0;
  for (const origCombCollectionItem& o : c.origComb) {
    w.secao(NomeSecao("origComb", {{i, 3}, {++j, 2}}));
    w.campos(kOrigComb, o);
  }
  w.secao(NomeSecao("CIDE", {{i, 3}}));
  w.campos(kCIDE, c.CIDE);
  w.secao(NomeSecao("encerrante", {{i, 3}}));
  w.campos(kEncerrante, c.encerrante);
  w.secao(NomeSecao("ICMSComb", {{i, 3}}));
  w.campos(kICMSComb, c.ICMS);
  if (c.ICMSInter.vBCICMSSTDest > kZero) {
    w.secao(NomeSecao("ICMSInter", {{i, 3}}));
    w.campos(kICMSInter, c.ICMSInter);
  }
  if (c.ICMSCons.vBCICMSSTCons > kZero) {
    w.secao(NomeSecao("ICMSCons", {{i, 3}}));
    w.campos(kICMSCons, c.ICMSCons);
  }
}

// Writes all the sections of item i, the product first, then its lists and groups, the taxes and
// the observations. versao only chooses the keys of the medicines.
void escreverItem(EscritorIni& w, const DetCollectionItem& det, int i, double versao) {
  const Prod& p = det.Prod;
  w.secao(NomeSecao("Produto", {{i, 3}}));
  // This is the stored number, while i numbers the section. lerItem takes the number from the
  // section name and does not use this key.
  w.chave("nItem", std::to_string(p.nItem));
  w.chave("infAdProd", det.infAdProd);
  w.campos(kProd, p);
  // The two return values are written here for every item and again in impostoDevol when pDevol is
  // above zero. Where both sections are present, lerItem lets the second one win.
  w.chave("pDevol", FormatarDecimal(det.pDevol));
  w.chave("vIPIDevol", FormatarDecimal(det.vIPIDevol));
  w.chave("vTotTrib", FormatarDecimal(det.Imposto.vTotTrib));

  int j = 0;
  for (const NVECollectionItem& nve : p.NVE) {
    if (nve.NVE.empty()) break;
    EscritorIni::verificarLimite("NVE", ++j, 3);
    w.secao(NomeSecao("NVE", {{i, 3}, {j, 3}}));
    w.chave("NVE", nve.NVE);
  }
  j = 0;
  for (const RastroCollectionItem& r : p.rastro) {
    if (r.nLote.empty()) break;
    EscritorIni::verificarLimite("Rastro", ++j, 3);
    w.secao(NomeSecao("Rastro", {{i, 3}, {j, 3}}));
    w.campos(kRastro, r);
  }
  escreverDI(w, p, i);
  // Every detail with any of its keys is written, numbered without gaps, so none is lost.
  j = 0;
  for (const detExportCollectionItem& d : p.detExport) {
    // This list skips where the others stop, and j does not move on a skip. Of three details with
    // the second one empty, the third is written as number 2, so the reader, which stops at the
    // first gap, still reaches it.
    if (d.nDraw.empty() && d.nRE.empty() && d.chNFe.empty()) continue;
    EscritorIni::verificarLimite("detExport", ++j, 3);
    w.secao(NomeSecao("detExport", {{i, 3}, {j, 3}}));
    w.campos(kDetExport, d);
  }
  if (det.pDevol > kZero) {
    w.secao(NomeSecao("impostoDevol", {{i, 3}}));
    w.chave("pDevol", FormatarDecimal(det.pDevol));
    w.chave("vIPIDevol", FormatarDecimal(det.vIPIDevol));
  }
  if (!p.veicProd.chassi.empty()) {
    w.secao(NomeSecao("Veiculo", {{i, 3}}));
    w.campos(kVeiculo, p.veicProd);
  }
  EscritorIni::verificarLimite("Medicamento", p.med.Count(), 3);
  j = 0;
  for (const medCollectionItem& m : p.med) {
    w.secao(NomeSecao("Medicamento", {{i, 3}, {++j, 3}}));
    // Version 3.1 gets nLote, qLote, dFab and dVal; version 4.0 gets cProdANVISA and
    // xMotivoIsencao. vPMC follows in either case.
    if (versao >= 4.0) w.campos(kMed400, m);
    else w.campos(kMedAntigo, m);
    w.chave("vPMC", FormatarDecimal(m.vPMC));
  }
  EscritorIni::verificarLimite("Arma", p.arma.Count(), 3);
  j = 0;
  for (const armaCollectionItem& a : p.arma) {
    w.secao(NomeSecao("Arma", {{i, 3}, {++j, 3}}));
    w.campos(kArma, a);
  }
  escreverCombustivel(w, p.comb, i);
  // The counter of this list goes with 1, not 3. The same 1 stands in the section name and in the
  // reading loop of lerItem, and all of them have to agree.
  EscritorIni::verificarLimite("gCred", p.CredPresumido.Count(), 1);
  j = 0;
  for (const CredPresumidoCollectionItem& c : p.CredPresumido) {
    w.secao(NomeSecao("gCred", {{i, 3}, {++j, 1}}));
    w.campos(kCred, c);
  }

  EscreverImpostos(w, det, i);

  // The text decides: an observation that has only xCampo is not written.
  if (!det.obsCont.xTexto.empty()) {
    w.secao(NomeSecao("obsContItem", {{i, 3}}));
    w.campos(kObsItem, det.obsCont);
  }
  if (!det.obsFisco.xTexto.empty()) {
    w.secao(NomeSecao("obsFiscoItem", {{i, 3}}));
    w.campos(kObsItem, det.obsFisco);
  }
}

// ---- reading ----

void lerDI(const platform::IniText& ini, Prod& p, int i) {
  for (int j = 1; j <= kLimite3; ++j) {
    const SecaoIni s(ini, NomeSecao("DI", {{i, 3}, {j, 3}}));
    // The number is read before New is called, so the missing section that ends the list does not
    // leave an empty declaration behind.
    std::string nDi = s.texto({"NumeroDI", "nDi"});
    if (nDi.empty()) break;
    DICollectionItem& di = p.DI.New();
    di.nDi = std::move(nDi);
    // kDI has no row for nDi, so the number set just above stays as it is.
    s.ler(kDI, di);
    for (int k = 1; k <= kLimite3; ++k) {
      // An addition is looked up under two names: LADI is the one escreverDI writes, adi the
      // alternative.
      const SecaoIni a(ini, NomeSecao("LADI", {{i, 3}, {j, 3}, {k, 3}}), NomeSecao("adi", {{i, 3}, {j, 3}, {k, 3}}));
      const std::string* numero = a.primeiro({"nAdicao", "NumeroAdicao"});
      if (!SecaoIni::Definido(numero)) break;
      AdiCollectionItem& adi = di.adi.New();
      adi.nAdicao = platform::parseIntStrict(*numero);
      const std::string* seq = a.valor("nSeqAdi");
      // A missing nSeqAdi takes the number of its section: the third addition without one gets 3.
      // The null pointer is turned into an empty view first, so that it is not dereferenced.
      adi.nSeqAdi = InteiroDef(seq ? std::string_view(*seq) : std::string_view(), k);
      a.ler(kAdi, adi);
    }
  }
}

void lerCombustivel(const platform::IniText& ini, Comb& c, int i) {
  const SecaoIni s(ini, NomeSecao("Combustivel", {{i, 3}}), NomeSecao("comb", {{i, 3}}));
  // Without the product code the nested fuel sections are not read, even if they stand in the
  // text.
  if (!s.definido("cProdANP")) return;
  s.ler(kComb, c);
  for (int j = 1; j <= LimiteContador(2); ++j) {
    const SecaoIni o(ini, NomeSecao("origComb", {{i, 3}, {j, 2}}));
    if (!o.definido("cUFOrig")) break;
    o.ler(kOrigComb, c.origComb.New());
  }
  // These three are read without a test, as escreverCombustivel writes them without one. The two
  // groups after them have a presence key.
  SecaoIni(ini, NomeSecao("CIDE", {{i, 3}})).ler(kCIDE, c.CIDE);
  SecaoIni(ini, NomeSecao("encerrante", {{i, 3}})).ler(kEncerrante, c.encerrante);
  SecaoIni(ini, NomeSecao("ICMSComb", {{i, 3}})).ler(kICMSComb, c.ICMS);
  if (const SecaoIni s2(ini, NomeSecao("ICMSInter", {{i, 3}})); s2.definido("vBCICMSSTDest"))
    s2.ler(kICMSInter, c.ICMSInter);
  if (const SecaoIni s2(ini, NomeSecao("ICMSCons", {{i, 3}})); s2.definido("vBCICMSSTCons"))
    s2.ler(kICMSCons, c.ICMSCons);
}

// Fills a new item from s, the product section LerItens has already opened, and from the other
// sections numbered i. Order matters twice: kProd has to be read before the defaults of uTrib,
// qTrib and vUnTrib, and impostoDevol after the return values of the product section.
void lerItem(const platform::IniText& ini, const SecaoIni& s, DetCollectionItem& det, int i) {
  Prod& p = det.Prod;
  p.nItem = i;
  det.infAdProd = s.texto({"infAdProd"});
  s.ler(kProd, p);
  const std::string* uTrib = s.valor("uTrib");
  // Only a missing key takes uCom. A key that is there but blank keeps its own text, which is why
  // the pointer is tested and not the text.
  p.uTrib = uTrib ? s.texto({"uTrib"}) : p.uCom;
  // With a qCom of 10 and no qTrib, the taxable quantity becomes 10. qCom must already have been
  // read, or the default would be that of an empty item.
  p.qTrib = DecimalDef(s.texto({"qTrib"}), p.qCom);
  p.vUnTrib = StringToFloatDef(s.texto({"vUnTrib"}), p.vUnCom);
  det.pDevol = DecimalDef(s.texto({"pDevol"}));
  det.vIPIDevol = DecimalDef(s.texto({"vIPIDevol"}));
  det.Imposto.vTotTrib = DecimalDef(s.texto({"vTotTrib"}));

  for (int j = 1; j <= LimiteContador(1); ++j) {
    const SecaoIni c(ini, NomeSecao("gCred", {{i, 3}, {j, 1}}));
    const std::string* codigo = c.valor("cCredPresumido");
    // The test comes before New, so the section that ends the list adds no element.
    if (!codigo || codigo->empty()) break;
    c.ler(kCred, p.CredPresumido.New());
  }
  for (int j = 1; j <= kLimite3; ++j) {
    std::string nve = SecaoIni(ini, NomeSecao("NVE", {{i, 3}, {j, 3}})).texto({"NVE"});
    if (nve.empty()) break;
    p.NVE.New().NVE = std::move(nve);
  }
  for (int j = 1; j <= kLimite3; ++j) {
    const SecaoIni r(ini, NomeSecao("Rastro", {{i, 3}, {j, 3}}));
    const std::string* lote = r.valor("nLote");
    if (!lote || lote->empty()) break;
    r.ler(kRastro, p.rastro.New());
  }
  lerDI(ini, p, i);
  for (int j = 1; j <= kLimite3; ++j) {
    const SecaoIni d(ini, NomeSecao("detExport", {{i, 3}, {j, 3}}));
    // The first number with none of the three keys ends the list, so details numbered after a gap
    // are not reached.
    if (!d.definido("nRE") && !d.definido("chNFe") && !d.definido("nDraw")) break;
    d.ler(kDetExport, p.detExport.New());
  }
  if (const SecaoIni d(ini, NomeSecao("impostoDevol", {{i, 3}})); d.definido("pDevol")) {
    // Both values are replaced together: once pDevol is defined here, vIPIDevol is also taken from
    // this section and the one read from the product section is dropped.
    det.pDevol = DecimalDef(d.texto({"pDevol"}));
    det.vIPIDevol = DecimalDef(d.texto({"vIPIDevol"}));
  }
  // The section may be named Veiculo, as the writer names it, or veicProd. The chassis has to be
  // defined under either name.
  if (const SecaoIni v(ini, NomeSecao("Veiculo", {{i, 3}}), NomeSecao("veicProd", {{i, 3}})); v.definido("Chassi"))
    v.ler(kVeiculo, p.veicProd);
  // A medicine of the layouts before 4.00 has a batch instead of its ANVISA code.
  for (int j = 1; j <= kLimite3; ++j) {
    const SecaoIni m(ini, NomeSecao("Medicamento", {{i, 3}, {j, 3}}), NomeSecao("med", {{i, 3}, {j, 3}}));
    if (!m.definido("cProdANVISA") && !m.definido("nLote")) break;
    m.ler(kMed, p.med.New());
  }
  for (int j = 1; j <= kLimite3; ++j) {
    const SecaoIni a(ini, NomeSecao("Arma", {{i, 3}, {j, 3}}));
    if (!a.definido("nSerie")) break;
    a.ler(kArma, p.arma.New());
  }
  lerCombustivel(ini, p.comb, i);

  // Fills the tax groups of det.Imposto. The vTotTrib set above belongs to the same structure and
  // is not touched by it.
  LerImpostos(ini, det, i);

  // Both observations are read without a presence test, though the writer leaves out those without
  // a text.
  SecaoIni(ini, NomeSecao("obsContItem", {{i, 3}})).ler(kObsItem, det.obsCont);
  SecaoIni(ini, NomeSecao("obsFiscoItem", {{i, 3}})).ler(kObsItem, det.obsFisco);
}

}  // namespace

// Writes the items in list order, numbered from 1. The whole count is checked before the first one
// is written, and the layout version is handed down for the medicines.
void EscreverItens(EscritorIni& w, const NFe& n) {
  EscritorIni::verificarLimite("Produto", n.Det.Count(), 3);
  int i = 0;
  for (const DetCollectionItem& det : n.Det) escreverItem(w, det, ++i, n.infNFe.Versao);
}

// Adds one item to n.Det for each numbered product section, whose name may be Produto or det, up
// to the first number without a product code.
void LerItens(const platform::IniText& ini, NFe& n) {
  for (int i = 1; i <= kLimite3; ++i) {
    const SecaoIni s(ini, NomeSecao("Produto", {{i, 3}}), NomeSecao("det", {{i, 3}}));
    const std::string* codigo = s.primeiro({"Codigo", "cProd"});
    // A missing code or the marker "FIM" ends the list; a blank code does not. With sections 1, 2
    // and 4 in the text only the first two are read. The test comes before New, so no empty item
    // is added at the end.
    if (!codigo || *codigo == "FIM") break;
    lerItem(ini, s, n.Det.New(), i);
  }
}

}  // namespace fiscal::ini
