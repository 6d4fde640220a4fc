// The NF-e reader's items: each det element with its product, the product's detail lists, the
// item's taxes, returned goods and observations.

#include "fiscal/nfe/nfe_r.h"
#include "fiscal/nfe/nfe_r_grupos.h"
#include "fiscal/vocabulary/fyxo_exception.h"
#include "platform/text.h"

namespace fiscal::nfe::nfer {

namespace {

// Each presumed credit takes its rate and value from its own gCred: a group that lacks them reads 0
// rather than those of the next group.
void lerCredPresumido(const Grupo& prod, Prod& p) {
  p.CredPresumido.Clear();
  // The callback receives a group bounded to one gCred, so each lookup below stops at the end of
  // that entry. Every entry visited also counts against the limit on list entries shared by the
  // whole note.
  prod.cada("gCred", [&](const Grupo& g) {
    CredPresumidoCollectionItem& cred = p.CredPresumido.New();
    cred.cCredPresumido = g.texto("cCredPresumido");
    cred.pCredPresumido = g.real("pCredPresumido");
    cred.vCredPresumido = g.real("vCredPresumido");
  });
}

void lerDI(const Grupo& prod, Prod& p) {
  p.DI.Clear();
  prod.cada("DI", [&](const Grupo& g) {
    DICollectionItem& di = p.DI.New();
    di.nDi = g.texto("nDI");
    di.dDi = g.data("dDI");
    di.xLocDesemb = g.texto("xLocDesemb");
    di.UFDesemb = g.texto("UFDesemb");
    di.dDesemb = g.data("dDesemb");
    // The code passes through an integer before conversion, so "01" reaches the converter as "1",
    // and an absent tag reaches it as "0" rather than as an empty text.
    di.tpViaTransp = g.codigoNumerico(StrToTipoViaTransp, "tpViaTransp");
    di.vAFRMM = g.decimal("vAFRMM");
    di.tpIntermedio = g.codigoNumerico(StrToTipoIntermedio, "tpIntermedio");
    // The one CNPJ member holds whichever document the declaration carries: the CPF text lands
    // here when CNPJ is blank.
    di.CNPJ = g.CNPJCPF();
    di.UFTerceiro = g.texto("UFTerceiro");
    di.cExportador = g.texto("cExportador");
    di.adi.Clear();
    // Searching from g and not from prod keeps each addition with its own import declaration. With
    // two DI of two adi each, both entries end up with two additions instead of the first
    // collecting all four.
    g.cada("adi", [&](const Grupo& a) {
      AdiCollectionItem& adi = di.adi.New();
      adi.nAdicao = a.inteiro("nAdicao");
      adi.nSeqAdi = a.inteiro("nSeqAdic");
      adi.cFabricante = a.texto("cFabricante");
      adi.vDescDI = a.decimal("vDescDI");
      adi.nDraw = a.texto("nDraw");
    });
  });
}

void lerDetExport(const Grupo& prod, Prod& p) {
  p.detExport.Clear();
  prod.cada("detExport", [&](const Grupo& g) {
    detExportCollectionItem& e = p.detExport.New();
    e.nDraw = g.texto("nDraw");
    // No presence test is needed here: when exportInd is absent, ind is an empty group whose
    // fields read as "" and 0, and the new entry just gets those values.
    const Grupo ind = g.filho("exportInd");
    e.nRE = ind.texto("nRE");
    e.chNFe = ind.texto("chNFe");
    e.qExport = ind.decimal("qExport");
  });
}

void lerRastro(const Grupo& prod, Prod& p) {
  p.rastro.Clear();
  prod.cada("rastro", [&](const Grupo& g) {
    RastroCollectionItem& r = p.rastro.New();
    r.nLote = g.texto("nLote");
    r.qLote = g.decimal("qLote");
    r.dFab = g.data("dFab");
    r.dVal = g.data("dVal");
    r.cAgreg = g.texto("cAgreg");
  });
}

// Weights, power, displacement and similar measures are kept as the text written, so their zeros
// and separators survive. The members read with inteiro lose leading zeros and refuse letters.
void lerVeicProd(const Grupo& g, veicProd& v) {
  v.tpOP = g.codigo(StrTotpOP, "tpOp");
  v.chassi = g.texto("chassi");
  v.cCor = g.texto("cCor");
  v.xCor = g.texto("xCor");
  v.pot = g.texto("pot");
  v.Cilin = g.texto("cilin");
  v.pesoL = g.texto("pesoL");
  v.pesoB = g.texto("pesoB");
  v.nSerie = g.texto("nSerie");
  v.tpComb = g.texto("tpComb");
  v.nMotor = g.texto("nMotor");
  v.CMT = g.texto("CMT");
  v.dist = g.texto("dist");
  v.anoMod = g.inteiro("anoMod");
  v.anoFab = g.inteiro("anoFab");
  v.tpPint = g.texto("tpPint");
  v.tpVeic = g.inteiro("tpVeic");
  v.espVeic = g.inteiro("espVeic");
  v.VIN = g.texto("VIN");
  v.condVeic = g.codigo(StrTocondVeic, "condVeic");
  v.cMod = g.texto("cMod");
  v.cCorDENATRAN = g.texto("cCorDENATRAN");
  v.lota = g.inteiro("lota");
  v.tpRest = g.inteiro("tpRest");
}

// The lot number, quantity and dates are read here as well as in lerRastro, without a layout test.
// A lot therefore lands in the list of the group that wrote it, and a med without lot tags gets
// empty values.
void lerMed(const Grupo& prod, Prod& p) {
  p.med.Clear();
  prod.cada("med", [&](const Grupo& g) {
    medCollectionItem& m = p.med.New();
    m.cProdANVISA = g.texto("cProdANVISA");
    m.xMotivoIsencao = g.texto("xMotivoIsencao");
    m.nLote = g.texto("nLote");
    m.qLote = g.decimal("qLote");
    m.dFab = g.data("dFab");
    m.dVal = g.data("dVal");
    m.vPMC = g.decimal("vPMC");
  });
}

void lerArma(const Grupo& prod, Prod& p) {
  p.arma.Clear();
  prod.cada("arma", [&](const Grupo& g) {
    armaCollectionItem& a = p.arma.New();
    a.tpArma = g.codigo(StrTotpArma, "tpArma");
    a.nSerie = g.texto("nSerie");
    a.nCano = g.texto("nCano");
    a.descr = g.texto("descr");
  });
}

// The fields read straight from g are searched in the whole comb element, nested groups included,
// and the first occurrence wins. The nested groups are then read through their own bounds. Each is
// tested with achado first, so an absent one keeps what the tree had, while one that is present
// but empty writes zeros.
void lerComb(const Grupo& g, Comb& comb) {
  comb.cProdANP = g.inteiro("cProdANP");
  comb.pMixGN = g.decimal("pMixGN");
  comb.descANP = g.texto("descANP");
  comb.pGLP = g.decimal("pGLP");
  comb.pGNn = g.decimal("pGNn");
  comb.pGNi = g.decimal("pGNi");
  comb.vPart = g.decimal("vPart");
  // The text is taken as written, with its XML escapes left in place, unlike the members read with
  // texto.
  comb.CODIF = g.bruto("CODIF");
  comb.qTemp = g.decimal("qTemp");
  comb.UFcons = g.texto("UFCons");
  // Without an ICMSCons group the consumption state is the fuel's own.
  comb.ICMSCons.UFcons = comb.UFcons;
  comb.pBio = g.decimal("pBio");

  comb.origComb.Clear();
  g.cada("origComb", [&](const Grupo& o) {
    origCombCollectionItem& orig = comb.origComb.New();
    orig.indImport = o.codigo(StrToindImport, "indImport");
    orig.cUFOrig = o.inteiro("cUFOrig");
    orig.pOrig = o.decimal("pOrig");
  });
  if (const Grupo cide = g.filho("CIDE"); cide.achado()) {
    comb.CIDE.qBCProd = cide.decimal("qBCProd");
    comb.CIDE.vAliqProd = cide.decimal("vAliqProd");
    comb.CIDE.vCIDE = cide.decimal("vCIDE");
  }
  if (const Grupo enc = g.filho("encerrante"); enc.achado()) {
    comb.encerrante.nBico = enc.inteiro("nBico");
    comb.encerrante.nBomba = enc.inteiro("nBomba");
    comb.encerrante.nTanque = enc.inteiro("nTanque");
    comb.encerrante.vEncIni = enc.decimal("vEncIni");
    comb.encerrante.vEncFin = enc.decimal("vEncFin");
  }
  // The tag is ICMSComb although the member is ICMS; these are the fuel group's own amounts, apart
  // from the item's ICMS tax that LerImposto reads.
  if (const Grupo icms = g.filho("ICMSComb"); icms.achado()) {
    comb.ICMS.vBCICMS = icms.decimal("vBCICMS");
    comb.ICMS.vICMS = icms.decimal("vICMS");
    comb.ICMS.vBCICMSST = icms.decimal("vBCICMSST");
    comb.ICMS.vICMSST = icms.decimal("vICMSST");
  }
  if (const Grupo inter = g.filho("ICMSInter"); inter.achado()) {
    comb.ICMSInter.vBCICMSSTDest = inter.decimal("vBCICMSSTDest");
    comb.ICMSInter.vICMSSTDest = inter.decimal("vICMSSTDest");
  }
  // This must come after the state was copied from the fuel: a present ICMSCons replaces that copy
  // with its own UFCons.
  if (const Grupo cons = g.filho("ICMSCons"); cons.achado()) {
    comb.ICMSCons.vBCICMSSTCons = cons.decimal("vBCICMSSTCons");
    comb.ICMSCons.vICMSSTCons = cons.decimal("vICMSSTCons");
    comb.ICMSCons.UFcons = cons.texto("UFCons");
  }
}

void lerProd(ContextoNFeR& c, const Grupo& g, Prod& p) {
  p.cProd = g.texto("cProd");
  p.cEAN = g.texto("cEAN");
  p.cBarra = g.texto("cBarra");
  p.xProd = g.texto("xProd");
  p.NCM = g.texto("NCM");
  p.CEST = g.texto("CEST");
  // The gate compares the Versao already stored in infNFe, so that must be set before any item is
  // read. For a 3.10 note the test is 3.1 >= 4.0, and these members keep the new item's initial
  // values.
  if (c.v(4.0)) {
    p.indEscala = g.codigo(StrToIndEscala, "indEscala");
    p.CNPJFab = g.texto("CNPJFab");
    p.cBenef = g.texto("cBenef");
    lerCredPresumido(g, p);
  }
  p.EXTIPI = g.texto("EXTIPI");
  p.setCFOP(g.bruto("CFOP"));
  p.uCom = g.texto("uCom");
  p.qCom = g.decimal("qCom");
  // Unit prices are read as double because decimal would round them to four places: 1.23456789
  // would become 1.2346, and quantity times price could then miss the written total.
  p.vUnCom = g.real("vUnCom");
  p.vProd = g.decimal("vProd");
  p.cEANTrib = g.texto("cEANTrib");
  p.cBarraTrib = g.texto("cBarraTrib");
  p.uTrib = g.texto("uTrib");
  p.qTrib = g.decimal("qTrib");
  p.vUnTrib = g.real("vUnTrib");
  p.vFrete = g.decimal("vFrete");
  p.vSeg = g.decimal("vSeg");
  p.vDesc = g.decimal("vDesc");
  p.vOutro = g.decimal("vOutro");
  // indTot goes through a number, so "1" and "1.0" both mean "adds to the total".
  bool ok = false;
  // The converter demands the ok flag, but nobody looks at it: an unknown code just takes the
  // converter's fallback. An absent indTot reads as 0.0 and is converted as zero.
  p.IndTot = StrToindTot(ok, platform::floatToStr(g.real("indTot")));
  p.xPed = g.texto("xPed");
  p.nItemPed = g.texto("nItemPed");
  p.nRECOPI = g.texto("nRECOPI");
  p.nFCI = g.texto("nFCI");

  p.NVE.Clear();
  // Here the list entry is itself the field. This works because a group's field search starts at
  // its own element, so the group for an NVE element finds its own text.
  g.cada("NVE", [&](const Grupo& n) { p.NVE.New().NVE = n.texto("NVE"); });
  lerDI(g, p);
  lerDetExport(g, p);
  lerRastro(g, p);
  if (const Grupo veic = g.filho("veicProd"); veic.achado()) lerVeicProd(veic, p.veicProd);
  lerMed(g, p);
  lerArma(g, p);
  if (const Grupo comb = g.filho("comb"); comb.achado()) lerComb(comb, p.comb);
}

}  // namespace

void LerItens(ContextoNFeR& c) {
  DetCollection& det = c.nfe.Det;
  det.Clear();
  // Items stand before the totals; a document without totals has none to read.
  const uint32_t total = c.indice.Procurar("total", 0, c.indice.Quantidade(), false);
  // Det has already been emptied, so the caller gets an empty list and not the items of an earlier
  // reading.
  if (total == IndiceXml::npos) return;
  c.doc.cada("det", [&](const Grupo& g) {
    // This return leaves only the callback, so the walk goes on to the next det. With total at
    // index 500, a det at index 512 adds no item, though it was already counted as a list entry.
    if (g.elemento() > total) return;
    const auto numero = c.indice.Atributo(g.elemento(), "nItem");
    // A det without the nItem attribute is skipped in the same way and does not stop the reading.
    if (!numero) return;
    // The item keeps the number written in its attribute (not its position) and is read from its
    // own element, also when the number carries leading zeros.
    const int32_t nItem = TextoParaInteiro(*numero);
    // The test runs before the item is created, so item 10000 is accepted and the next one raises.
    // Skipped det elements do not count here.
    if (det.Count() >= NFeR::kMaximoItens)
      throw EFyxoException("NF-e com itens demais: mais de " + std::to_string(NFeR::kMaximoItens) + " elementos det");
    DetCollectionItem& item = det.New();
    item.Prod.nItem = nItem;
    // SemCRLF returns a copy of the group, and the groups derived from it inherit the setting. The
    // whole item, taxes included, is thus read with line breaks joined: a description split as
    // "AB", CR LF, "CD" becomes "ABCD".
    LerItem(c, g.SemCRLF(), item);
  });
}

void LerItem(ContextoNFeR& c, const Grupo& g, DetCollectionItem& item) {
  item.infAdProd = g.texto("infAdProd");
  if (const Grupo prod = g.filho("prod"); prod.achado()) lerProd(c, prod, item.Prod);
  // The group is passed on even when absent, because LerImposto still has to set the tax total to
  // 0 in that case.
  LerImposto(c, g.filho("imposto"), item.Imposto);
  if (const Grupo devol = g.filho("impostoDevol"); devol.achado()) {
    item.pDevol = devol.decimal("pDevol");
    // Searching below impostoDevol keeps this IPI apart from the one in imposto, which belongs to
    // the item's own taxes.
    if (const Grupo ipi = devol.filho("IPI"); ipi.achado()) item.vIPIDevol = ipi.decimal("vIPIDevol");
  }
  // Only the first obsCont and the first obsFisco are taken, since the item has room for one of
  // each. The field name comes from the attribute on the start tag and the text from the child
  // element.
  if (const Grupo obs = g.filho("obsItem"); obs.achado()) {
    if (const Grupo cont = obs.filho("obsCont"); cont.achado()) {
      item.obsCont.xCampo = cont.atributo("xCampo");
      item.obsCont.xTexto = cont.texto("xTexto");
    }
    if (const Grupo fisco = obs.filho("obsFisco"); fisco.achado()) {
      item.obsFisco.xCampo = fisco.atributo("xCampo");
      item.obsFisco.xTexto = fisco.texto("xTexto");
    }
  }
}

}  // namespace fiscal::nfe::nfer
