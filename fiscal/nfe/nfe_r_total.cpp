// The NF-e reader's groups after the items: totals, transport, billing, payments, intermediary,
// additional information, export, purchase, sugar cane, technical responsible, then the signature
// values, the NFC-e supplement, the agricultural group and the authorization protocol.

#include <string_view>

#include "fiscal/nfe/nfe_r_grupos.h"
#include "platform/text.h"

namespace fiscal::nfe::nfer {

namespace {

// Each row binds a tag name to the ICMSTot member it fills, and lerTotal hands the table to
// lerDecimais. All the members are Currency, so a row that pairs a tag with the wrong member still
// compiles. Rows are tied to members by pointer, so their order need not follow the struct's.
constexpr CampoDecimal<ICMSTot> kICMSTot[] = {
    {"vBC", &ICMSTot::vBC}, {"vICMS", &ICMSTot::vICMS}, {"vICMSDeson", &ICMSTot::vICMSDeson},
    {"vFCPUFDest", &ICMSTot::vFCPUFDest}, {"vICMSUFDest", &ICMSTot::vICMSUFDest},
    {"vICMSUFRemet", &ICMSTot::vICMSUFRemet}, {"vFCP", &ICMSTot::vFCP}, {"vBCST", &ICMSTot::vBCST},
    {"vST", &ICMSTot::vST}, {"vFCPST", &ICMSTot::vFCPST}, {"vFCPSTRet", &ICMSTot::vFCPSTRet},
    {"qBCMono", &ICMSTot::qBCMono}, {"vICMSMono", &ICMSTot::vICMSMono}, {"qBCMonoReten", &ICMSTot::qBCMonoReten},
    {"vICMSMonoReten", &ICMSTot::vICMSMonoReten}, {"qBCMonoRet", &ICMSTot::qBCMonoRet},
    {"vICMSMonoRet", &ICMSTot::vICMSMonoRet}, {"vProd", &ICMSTot::vProd}, {"vFrete", &ICMSTot::vFrete},
    {"vSeg", &ICMSTot::vSeg}, {"vDesc", &ICMSTot::vDesc}, {"vII", &ICMSTot::vII}, {"vIPI", &ICMSTot::vIPI},
    {"vIPIDevol", &ICMSTot::vIPIDevol}, {"vPIS", &ICMSTot::vPIS}, {"vCOFINS", &ICMSTot::vCOFINS},
    {"vOutro", &ICMSTot::vOutro}, {"vNF", &ICMSTot::vNF}, {"vTotTrib", &ICMSTot::vTotTrib},
};

// These five amounts are read in every layout, while the rows of kISSQNtot300 wait for the version
// test in lerTotal. vBC, vPIS and vCOFINS are also tags of ICMSTot, so this table must be used
// with the ISSQNtot group only.
constexpr CampoDecimal<ISSQNtot> kISSQNtot[] = {
    {"vServ", &ISSQNtot::vServ}, {"vBC", &ISSQNtot::vBC}, {"vISS", &ISSQNtot::vISS},
    {"vPIS", &ISSQNtot::vPIS}, {"vCOFINS", &ISSQNtot::vCOFINS},
};

// Read from layout 3.00 on.
constexpr CampoDecimal<ISSQNtot> kISSQNtot300[] = {
    {"vDeducao", &ISSQNtot::vDeducao}, {"vOutro", &ISSQNtot::vOutro}, {"vDescIncond", &ISSQNtot::vDescIncond},
    {"vDescCond", &ISSQNtot::vDescCond}, {"vISSRet", &ISSQNtot::vISSRet},
};

constexpr CampoDecimal<retTrib> kRetTrib[] = {
    {"vRetPIS", &retTrib::vRetPIS}, {"vRetCOFINS", &retTrib::vRetCOFINS}, {"vRetCSLL", &retTrib::vRetCSLL},
    {"vBCIRRF", &retTrib::vBCIRRF}, {"vIRRF", &retTrib::vIRRF}, {"vBCRetPrev", &retTrib::vBCRetPrev},
    {"vRetPrev", &retTrib::vRetPrev},
};

// Each of the three subgroups is looked up inside total and read on its own. A missing one leaves
// its members as the tree had them, and a missing total leaves them all untouched.
void lerTotal(ContextoNFeR& c) {
  const Grupo g = c.grupo("total");
  if (!g.achado()) return;
  Total& total = c.nfe.Total;
  if (const Grupo icms = g.filho("ICMSTot"); icms.achado()) lerDecimais(icms, total.ICMSTot, kICMSTot);
  if (const Grupo iss = g.filho("ISSQNtot"); iss.achado()) {
    lerDecimais(iss, total.ISSQNtot, kISSQNtot);
    // Below 3.00 this block is skipped, so a new ISSQNtot keeps its declared cRegTrib of
    // RTISSMicroempresaMunicipal and not RTISSNenhum.
    if (c.v(3.0)) {
      total.ISSQNtot.dCompet = iss.data("dCompet");
      lerDecimais(iss, total.ISSQNtot, kISSQNtot300);
      // Empty text has to be mapped to RTISSNenhum here, because the struct's own default is a
      // real regime and would otherwise stand for a note that states none.
      const std::string regime = iss.texto("cRegTrib");
      bool ok = false;
      total.ISSQNtot.cRegTrib = regime.empty() ? RTISSNenhum : StrToRegTribISSQN(ok, regime);
    }
  }
  if (const Grupo ret = g.filho("retTrib"); ret.achado()) lerDecimais(ret, total.retTrib, kRetTrib);
}

// Single subgroups are copied only when present, while trailers and volumes are lists rebuilt from
// the document. Without a transp group the function returns before any change, so modFrete keeps
// its earlier value, mfContaEmitente in a new tree.
void lerTransp(ContextoNFeR& c) {
  const Grupo g = c.grupo("transp");
  if (!g.achado()) return;
  Transp& t = c.nfe.Transp;
  t.modFrete = g.codigo(StrTomodFrete, "modFrete");
  t.vagao = g.texto("vagao");
  t.balsa = g.texto("balsa");
  if (const Grupo tr = g.filho("transporta"); tr.achado()) {
    t.Transporta.CNPJCPF = tr.CNPJCPF();
    t.Transporta.xNome = tr.texto("xNome");
    t.Transporta.IE = tr.texto("IE");
    t.Transporta.xEnder = tr.texto("xEnder");
    t.Transporta.xMun = tr.texto("xMun");
    t.Transporta.UF = tr.texto("UF");
  }
  if (const Grupo ret = g.filho("retTransp"); ret.achado()) {
    t.retTransp.vServ = ret.decimal("vServ");
    t.retTransp.vBCRet = ret.decimal("vBCRet");
    t.retTransp.pICMSRet = ret.decimal("pICMSRet");
    t.retTransp.vICMSRet = ret.decimal("vICMSRet");
    t.retTransp.CFOP = ret.bruto("CFOP");
    // Required by the layout: an empty or non-numeric code is an error, not a zero.
    t.retTransp.cMunFG = TextoParaInteiro(ret.texto("cMunFG"));
  }
  if (const Grupo veic = g.filho("veicTransp"); veic.achado()) {
    t.veicTransp.placa = veic.texto("placa");
    t.veicTransp.UF = veic.texto("UF");
    t.veicTransp.RNTC = veic.texto("RNTC");
  }
  // New adds to the list, so reading into a tree that was already filled would mix old trailers
  // with new ones. The same holds for each Clear before a loop in these readers.
  t.Reboque.Clear();
  g.cada("reboque", [&](const Grupo& r) {
    reboqueCollectionItem& reboque = t.Reboque.New();
    reboque.placa = r.texto("placa");
    reboque.UF = r.texto("UF");
    reboque.RNTC = r.texto("RNTC");
  });
  t.Vol.Clear();
  g.cada("vol", [&](const Grupo& v) {
    VolCollectionItem& vol = t.Vol.New();
    vol.qVol = v.inteiro("qVol");
    vol.esp = v.texto("esp");
    vol.marca = v.texto("marca");
    vol.nVol = v.texto("nVol");
    vol.pesoL = v.decimal("pesoL");
    vol.pesoB = v.decimal("pesoB");
    vol.Lacres.Clear();
    // Seals are looked up through v, the current volume, and not through g. With two volumes of
    // two and one seals, the first gets two entries and the second gets one; a search from transp
    // would lose that split.
    v.cada("lacres", [&](const Grupo& l) { vol.Lacres.New().nLacre = l.texto("nLacre"); });
  });
}

// The cobr group serves only as a gate: fat is then asked of the context and dup of the whole
// document, not of cobr. When cobr is missing, the invoice and instalments already in the tree
// stay.
void lerCobr(ContextoNFeR& c) {
  if (!c.grupo("cobr").achado()) return;
  Cobr& cobr = c.nfe.Cobr;
  if (const Grupo fat = c.grupo("fat"); fat.achado()) {
    cobr.Fat.nFat = fat.texto("nFat");
    cobr.Fat.vOrig = fat.decimal("vOrig");
    cobr.Fat.vDesc = fat.decimal("vDesc");
    cobr.Fat.vLiq = fat.decimal("vLiq");
  }
  cobr.Dup.Clear();
  c.doc.cada("dup", [&](const Grupo& d) {
    DupCollectionItem& dup = cobr.Dup.New();
    dup.nDup = d.texto("nDup");
    dup.dVenc = d.data("dVenc");
    dup.vDup = d.decimal("vDup");
  });
}

// Serves both payment layouts: g is a whole pag element from 3.00 up to 4.00 and a detPag entry
// from 4.00 on. Card data is optional, so a payment without card leaves those members at the
// defaults of the new item. CNPJPag belongs to the payment itself, CNPJ and CNPJReceb to its card.
void lerPagamento(const Grupo& g, pagCollectionItem& p) {
  p.indPag = g.codigo(StrToIndpag, "indPag");
  p.tPag = g.codigo(StrToFormaPagamento, "tPag");
  p.xPag = g.texto("xPag");
  p.vPag = g.decimal("vPag");
  p.dPag = g.data("dPag");
  p.CNPJPag = g.texto("CNPJPag");
  p.UFPag = g.texto("UFPag");
  if (const Grupo card = g.filho("card"); card.achado()) {
    p.tpIntegra = card.codigo(StrTotpIntegra, "tpIntegra");
    p.CNPJ = card.texto("CNPJ");
    p.tBand = card.codigo(StrToBandeiraCartao, "tBand");
    p.cAut = card.texto("cAut");
    p.CNPJReceb = card.texto("CNPJReceb");
    p.idTermPag = card.texto("idTermPag");
  }
}

// From 4.00 the payments are the detPag entries of pag (with the change given back); from 3.00
// to 4.00 each payment was a pag element of its own. Older layouts have no payment group.
void lerPag(ContextoNFeR& c) {
  // This return comes before Clear, so for an older layout the payments already in the tree are
  // kept.
  if (!c.v(3.0)) return;
  pagCollection& pag = c.nfe.pag;
  pag.Clear();
  std::string_view elemento = "pag";
  // In layout 3.10, two pag elements give two payments and vTroco is not assigned. In 4.00, one
  // pag with three detPag entries gives vTroco once and three payments, since only the element
  // name passed to the loop changes.
  if (c.v(4.0)) {
    if (const Grupo g = c.grupo("pag"); g.achado()) pag.vTroco = g.decimal("vTroco");
    elemento = "detPag";
  }
  c.doc.cada(elemento, [&](const Grupo& g) { lerPagamento(g, pag.New()); });
}

void lerInfAdic(ContextoNFeR& c) {
  const Grupo g = c.grupo("infAdic");
  if (!g.achado()) return;
  InfAdic& inf = c.nfe.InfAdic;
  inf.infAdFisco = g.texto("infAdFisco");
  inf.infCpl = g.texto("infCpl");
  inf.obsCont.Clear();
  g.cada("obsCont", [&](const Grupo& o) {
    obsContCollectionItem& obs = inf.obsCont.New();
    // The field name is an attribute of obsCont and its text a child element, so the two need
    // different read calls; obsFisco has the same shape.
    obs.xCampo = o.atributo("xCampo");
    obs.xTexto = o.texto("xTexto");
  });
  inf.obsFisco.Clear();
  g.cada("obsFisco", [&](const Grupo& o) {
    obsFiscoCollectionItem& obs = inf.obsFisco.New();
    obs.xCampo = o.atributo("xCampo");
    obs.xTexto = o.texto("xTexto");
  });
  inf.procRef.Clear();
  g.cada("procRef", [&](const Grupo& p) {
    procRefCollectionItem& ref = inf.procRef.New();
    ref.nProc = p.texto("nProc");
    ref.indProc = p.codigo(StrToindProc, "indProc");
    ref.tpAto = p.codigo(StrTotpAto, "tpAto");
  });
}

void lerCana(ContextoNFeR& c) {
  const Grupo g = c.grupo("cana");
  if (!g.achado()) return;
  Cana& cana = c.nfe.cana;
  cana.safra = g.texto("safra");
  cana.ref = g.texto("ref");
  // The three qTot quantities are read with real, whereas the amounts and the daily qtde use
  // decimal. Keep each call matched to the type of its member.
  cana.qTotMes = g.real("qTotMes");
  cana.qTotAnt = g.real("qTotAnt");
  cana.qTotGer = g.real("qTotGer");
  cana.vFor = g.decimal("vFor");
  cana.vTotDed = g.decimal("vTotDed");
  cana.vLiqFor = g.decimal("vLiqFor");
  cana.fordia.Clear();
  g.cada("forDia", [&](const Grupo& f) {
    ForDiaCollectionItem& dia = cana.fordia.New();
    // The day is an attribute and takes the same strict conversion as cMunFG in lerTransp, so a
    // forDia without a numeric day is an error and does not become day 0.
    dia.dia = TextoParaInteiro(f.atributo("dia"));
    dia.qtde = f.decimal("qtde");
  });
  cana.deduc.Clear();
  g.cada("deduc", [&](const Grupo& d) {
    DeducCollectionItem& deduc = cana.deduc.New();
    deduc.xDed = d.texto("xDed");
    deduc.vDed = d.decimal("vDed");
  });
}

// Every group here is optional and guarded separately, so a missing one does not stop those after
// it. Presence alone decides, with no version test, whereas the writer puts out infIntermed and
// infRespTec only from 4.00 on.
void lerGruposSimples(ContextoNFeR& c) {
  if (const Grupo g = c.grupo("infIntermed"); g.achado()) {
    c.nfe.infIntermed.CNPJ = g.texto("CNPJ");
    c.nfe.infIntermed.idCadIntTran = g.texto("idCadIntTran");
  }
  lerInfAdic(c);
  if (const Grupo g = c.grupo("exporta"); g.achado()) {
    Exporta& e = c.nfe.exporta;
    // The tag is spelled UFEmbarq and the member UFembarq. XML names are case-sensitive, so the
    // string must keep the tag's spelling.
    e.UFembarq = g.texto("UFEmbarq");
    e.xLocEmbarq = g.texto("xLocEmbarq");
    e.UFSaidaPais = g.texto("UFSaidaPais");
    e.xLocExporta = g.texto("xLocExporta");
    e.xLocDespacho = g.texto("xLocDespacho");
  }
  if (const Grupo g = c.grupo("compra"); g.achado()) {
    c.nfe.compra.xNEmp = g.texto("xNEmp");
    c.nfe.compra.xPed = g.texto("xPed");
    c.nfe.compra.xCont = g.texto("xCont");
  }
  lerCana(c);
  if (const Grupo g = c.grupo("infRespTec"); g.achado()) {
    infRespTec& r = c.nfe.infRespTec;
    r.CNPJ = g.texto("CNPJ");
    r.xContato = g.texto("xContato");
    r.email = g.texto("email");
    r.fone = g.texto("fone");
    r.idCSRT = g.inteiro("idCSRT");
    r.hashCSRT = g.texto("hashCSRT");
  }
}

// Drops the first occurrence of `marca`.
void removerPrimeira(std::string& texto, std::string_view marca) {
  const size_t p = texto.find(marca);
  // The test is needed because erase with npos as its position throws std::out_of_range; a text
  // without the marker stays unchanged.
  if (p != std::string::npos) texto.erase(p, marca.size());
}

void lerAgropecuario(ContextoNFeR& c) {
  const Grupo g = c.grupo("agropecuario");
  if (!g.achado()) return;
  agropecuario& agro = c.nfe.agropecuario;
  // The two subgroups are alternatives: guiaTransito is looked up only when defensivo is missing,
  // so if a document held both, defensivo would win.
  if (const Grupo def = g.filho("defensivo"); def.achado()) {
    agro.defensivo.nReceituario = def.texto("nReceituario");
    agro.defensivo.CPFRespTec = def.texto("CPFRespTec");
  } else if (const Grupo guia = g.filho("guiaTransito"); guia.achado()) {
    agro.guiaTransito.UFGuia = guia.texto("UFGuia");
    agro.guiaTransito.tpGuia = StrToTtpGuia(guia.texto("tpGuia"));
    agro.guiaTransito.serieGuia = guia.texto("serieGuia");
    // The number passes through an integer before it is stored as text, so leading zeros
    // disappear: "000123" is kept as "123".
    agro.guiaTransito.nGuia = std::to_string(guia.inteiro("nGuia"));
  }
}

// The values are asked of the protNFe group and not of the whole document, because tags such as
// tpAmb also occur elsewhere in the note. The writer nests them one level down, in infProt, so
// this relies on Grupo finding them there. The nProt filled here later makes NFeW::GerarXml wrap
// the note in nfeProc.
void lerProtocolo(ContextoNFeR& c) {
  const Grupo g = c.grupo("protNFe");
  if (!g.achado()) return;
  ProcNFe& p = c.nfe.procNFe;
  p.tpAmb = g.codigo(StrToTpAmb, "tpAmb");
  p.verAplic = g.texto("verAplic");
  p.chNFe = g.texto("chNFe");
  p.dhRecbto = g.dataHora("dhRecbto");
  p.nProt = g.texto("nProt");
  p.digVal = g.texto("digVal");
  p.cStat = g.inteiro("cStat");
  p.xMotivo = g.texto("xMotivo");
  p.cMsg = g.inteiro("cMsg");
  p.xMsg = g.texto("xMsg");
}

}  // namespace

// Entry point for the groups between the items and the signature. Each reader takes its input from
// c and fills its own part of c.nfe, and none uses what another has read.
void LerTotaisACompra(ContextoNFeR& c) {
  lerTotal(c);
  lerTransp(c);
  lerCobr(c);
  lerPag(c);
  lerGruposSimples(c);
}

// The signature members are assigned even when the document has no signature, so old values do not
// survive. The supplement, agricultural and protocol parts change only when their group is
// present.
void LerAssinaturaAoProtocolo(ContextoNFeR& c) {
  // The first signature of the document: in a processed note, the note's own.
  Signature& s = c.nfe.signature;
  // Finds the first Reference that carries a URI attribute. With one at index 40 lacking it and
  // another at 57 having it, the second search starts at 41 and stops at 57; without the + 1 it
  // would find 40 forever. The npos test must stay first, so that Atributo is not asked about a
  // failed search.
  uint32_t referencia = c.indice.Procurar("Reference", 0, c.indice.Quantidade(), false);
  while (referencia != IndiceXml::npos && !c.indice.Atributo(referencia, "URI"))
    referencia = c.indice.Procurar("Reference", referencia + 1, c.indice.Quantidade(), false);
  s.URI = Grupo(c.indice, referencia).atributo("URI");
  s.DigestValue = c.doc.texto("DigestValue");
  s.SignatureValue = c.doc.texto("SignatureValue");
  s.X509Certificate = c.doc.texto("X509Certificate");

  if (const Grupo g = c.grupo("infNFeSupl"); g.achado()) {
    c.nfe.infNFeSupl.qrCode = g.texto("qrCode");
    // An escaped CDATA section comes out of the text reading with its markers.
    removerPrimeira(c.nfe.infNFeSupl.qrCode, "<![CDATA[");
    // Both markers must go: the writer wraps a qrCode without "?p=" in a CDATA section again, so
    // markers kept here would be doubled when the note is written. "<![CDATA[abc]]>" becomes
    // "abc]]>" and then "abc".
    removerPrimeira(c.nfe.infNFeSupl.qrCode, "]]>");
    c.nfe.infNFeSupl.urlChave = g.texto("urlChave");
  }
  lerAgropecuario(c);
  lerProtocolo(c);
}

}  // namespace fiscal::nfe::nfer
