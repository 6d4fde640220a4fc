// The sections after the items in the NF-e INI text: totals, transport with trailers and volumes
// with their seals, billing (invoice and instalments) and payments with the change.

#include "fiscal/component/ini/nfe_ini_secoes.h"

namespace fiscal::ini {

namespace {

using namespace fiscal::nfe;
using F = FormaData;

// Each row gives the key written, the keys tried on reading in that order, and the member. A text
// with BaseICMS=100 and no vBC key therefore fills vBC, and writing the note again yields vBC=100.
// Row order is the order of the keys in the text.
const Campo<ICMSTot> kICMSTot[] = {
    {"vBC", {"vBC", "BaseICMS"}, &ICMSTot::vBC},
    {"vICMS", {"vICMS", "ValorICMS"}, &ICMSTot::vICMS},
    {"vICMSDeson", {"vICMSDeson"}, &ICMSTot::vICMSDeson},
    {"vFCP", {"vFCP", "ValorFCP"}, &ICMSTot::vFCP},
    {"vICMSUFDest", {"vICMSUFDest"}, &ICMSTot::vICMSUFDest},
    {"vICMSUFRemet", {"vICMSUFRemet"}, &ICMSTot::vICMSUFRemet},
    {"vFCPUFDest", {"vFCPUFDest"}, &ICMSTot::vFCPUFDest},
    {"vBCST", {"vBCST", "BaseICMSSubstituicao"}, &ICMSTot::vBCST},
    {"vST", {"vST", "ValorICMSSubstituicao"}, &ICMSTot::vST},
    {"vFCPST", {"vFCPST", "ValorFCPST"}, &ICMSTot::vFCPST},
    {"vFCPSTRet", {"vFCPSTRet", "ValorFCPSTRet"}, &ICMSTot::vFCPSTRet},
    {"qBCMono", {"qBCMono"}, &ICMSTot::qBCMono},
    {"vICMSMono", {"vICMSMono"}, &ICMSTot::vICMSMono},
    {"qBCMonoReten", {"qBCMonoReten"}, &ICMSTot::qBCMonoReten},
    {"vICMSMonoReten", {"vICMSMonoReten"}, &ICMSTot::vICMSMonoReten},
    {"qBCMonoRet", {"qBCMonoRet"}, &ICMSTot::qBCMonoRet},
    {"vICMSMonoRet", {"vICMSMonoRet"}, &ICMSTot::vICMSMonoRet},
    {"vProd", {"vProd", "ValorProduto"}, &ICMSTot::vProd},
    {"vFrete", {"vFrete", "ValorFrete"}, &ICMSTot::vFrete},
    {"vSeg", {"vSeg", "ValorSeguro"}, &ICMSTot::vSeg},
    {"vDesc", {"vDesc", "ValorDesconto"}, &ICMSTot::vDesc},
    {"vII", {"vII", "ValorII"}, &ICMSTot::vII},
    {"vIPI", {"vIPI", "ValorIPI"}, &ICMSTot::vIPI},
    {"vIPIDevol", {"vIPIDevol", "ValorIPIDevol"}, &ICMSTot::vIPIDevol},
    {"vPIS", {"vPIS", "ValorPIS"}, &ICMSTot::vPIS},
    {"vCOFINS", {"vCOFINS", "ValorCOFINS"}, &ICMSTot::vCOFINS},
    {"vOutro", {"vOutro", "ValorOutrasDespesas"}, &ICMSTot::vOutro},
    {"vNF", {"vNF", "ValorNota"}, &ICMSTot::vNF},
    {"vTotTrib", {"vTotTrib"}, &ICMSTot::vTotTrib},
};

// Keys such as vBC, vPIS and vOutro also occur in kICMSTot; the separate sections keep them apart.
// When cRegTrib is missing, its converter is given the default "0".
const Campo<ISSQNtot> kISSQNtot[] = {
    {"vServ", {"vServ", "ValorServicos"}, &ISSQNtot::vServ},
    {"vBC", {"vBC", "ValorBaseISS"}, &ISSQNtot::vBC},
    {"vISS", {"vISS", "ValorISSQN"}, &ISSQNtot::vISS},
    {"vPIS", {"vPIS", "ValorPISISS"}, &ISSQNtot::vPIS},
    {"vCOFINS", {"vCOFINS", "ValorCONFINSISS"}, &ISSQNtot::vCOFINS},
    {"dCompet", {"dCompet"}, &ISSQNtot::dCompet},
    {"vDeducao", {"vDeducao"}, &ISSQNtot::vDeducao},
    {"vOutro", {"vOutro"}, &ISSQNtot::vOutro},
    {"vDescIncond", {"vDescIncond"}, &ISSQNtot::vDescIncond},
    {"vDescCond", {"vDescCond"}, &ISSQNtot::vDescCond},
    {"vISSRet", {"vISSRet"}, &ISSQNtot::vISSRet},
    {"cRegTrib", {"cRegTrib"}, INI_COD(ISSQNtot, cRegTrib, RegTribISSQNToStr, StrToRegTribISSQN), "0"},
};

const Campo<retTrib> kRetTrib[] = {
    {"vRetPIS", {"vRetPIS"}, &retTrib::vRetPIS},
    {"vRetCOFINS", {"vRetCOFINS"}, &retTrib::vRetCOFINS},
    {"vRetCSLL", {"vRetCSLL"}, &retTrib::vRetCSLL},
    {"vBCIRRF", {"vBCIRRF"}, &retTrib::vBCIRRF},
    {"vIRRF", {"vIRRF"}, &retTrib::vIRRF},
    {"vBCRetPrev", {"vBCRetPrev"}, &retTrib::vBCRetPrev},
    {"vRetPrev", {"vRetPrev"}, &retTrib::vRetPrev},
};

// The transport section holds fields of four groups; one table each, in the writer's order.
const Campo<Transp> kTranspModalidade[] = {
    {"modFrete", {"modFrete", "FretePorConta"}, INI_COD(Transp, modFrete, modFreteToStr, StrTomodFrete), "0"},
};
// These keys share one section with the vehicle's, so UF here is the carrier's and the vehicle's
// state goes under UFPlaca.
const Campo<Transporta> kTransporta[] = {
    {"CNPJCPF", {"CNPJCPF"}, &Transporta::CNPJCPF},
    {"xNome", {"xNome", "NomeRazao"}, &Transporta::xNome},
    {"IE", {"IE"}, &Transporta::IE},
    {"xEnder", {"xEnder", "Endereco"}, &Transporta::xEnder},
    {"xMun", {"xMun", "Cidade"}, &Transporta::xMun},
    {"UF", {"UF"}, &Transporta::UF},
};
const Campo<retTransp> kRetTransp[] = {
    {"vServ", {"vServ", "ValorServico"}, &retTransp::vServ},
    {"vBCRet", {"vBCRet", "ValorBase"}, &retTransp::vBCRet},
    {"pICMSRet", {"pICMSRet", "Aliquota"}, &retTransp::pICMSRet},
    {"vICMSRet", {"vICMSRet", "Valor"}, &retTransp::vICMSRet},
    {"CFOP", {"CFOP"}, &retTransp::CFOP},
    {"cMunFG", {"cMunFG", "CidadeCod"}, &retTransp::cMunFG},
};
const Campo<veicTransp> kVeicTransp[] = {
    {"Placa", {"Placa"}, &veicTransp::placa},
    {"UFPlaca", {"UFPlaca"}, &veicTransp::UF},
    {"RNTC", {"RNTC"}, &veicTransp::RNTC},
};
// Kept apart from kTranspModalidade, though both fill Transp, because these two keys close the
// section.
const Campo<Transp> kTranspVagaoBalsa[] = {
    {"vagao", {"vagao"}, &Transp::vagao},
    {"balsa", {"balsa"}, &Transp::balsa},
};

const Campo<reboqueCollectionItem> kReboque[] = {
    {"placa", {"placa"}, &reboqueCollectionItem::placa},
    {"UF", {"UF"}, &reboqueCollectionItem::UF},
    {"RNTC", {"RNTC"}, &reboqueCollectionItem::RNTC},
};

// The reader decides whether a volume exists by testing these same names. A key added here has to
// join that test too, or a volume carrying nothing else ends the list.
const Campo<VolCollectionItem> kVol[] = {
    {"qVol", {"qVol", "Quantidade"}, &VolCollectionItem::qVol},
    {"esp", {"esp", "Especie"}, &VolCollectionItem::esp},
    {"marca", {"Marca"}, &VolCollectionItem::marca},
    {"nVol", {"nVol", "Numeracao"}, &VolCollectionItem::nVol},
    {"pesoL", {"pesoL", "PesoLiquido"}, &VolCollectionItem::pesoL},
    {"pesoB", {"pesoB", "PesoBruto"}, &VolCollectionItem::pesoB},
};

const Campo<Fat> kFat[] = {
    {"nFat", {"nFat", "Numero"}, &Fat::nFat},
    {"vOrig", {"vOrig", "ValorOriginal"}, &Fat::vOrig},
    {"vDesc", {"vDesc", "ValorDesconto"}, &Fat::vDesc},
    {"vLiq", {"vLiq", "ValorLiquido"}, &Fat::vLiq},
};

// dVenc asks for the date-only form. An instalment read without a due date gets an empty date, not
// an error, since the default is empty text.
const Campo<DupCollectionItem> kDup[] = {
    {"nDup", {"nDup", "Numero"}, &DupCollectionItem::nDup},
    {"dVenc", {"dVenc", "DataVencimento"}, &DupCollectionItem::dVenc, {}, false, F::Data},
    {"vDup", {"vDup", "Valor"}, &DupCollectionItem::vDup},
};

// vTroco has no row: it belongs to the payment list, not to one payment, and the writer and the
// reader handle it by hand.
const Campo<pagCollectionItem> kPag[] = {
    {"tPag", {"tPag"}, INI_COD(pagCollectionItem, tPag, FormaPagamentoToStr, StrToFormaPagamento)},
    {"xPag", {"xPag"}, &pagCollectionItem::xPag},
    {"vPag", {"vPag"}, &pagCollectionItem::vPag},
    {"dPag", {"dPag"}, &pagCollectionItem::dPag, {}, false, F::Data},
    {"CNPJPag", {"CNPJPag"}, &pagCollectionItem::CNPJPag},
    {"UFPag", {"UFPag"}, &pagCollectionItem::UFPag},
    {"indPag", {"indPag"}, INI_COD(pagCollectionItem, indPag, IndpagToStr, StrToIndpag), ""},
    {"tpIntegra", {"tpIntegra"}, INI_COD(pagCollectionItem, tpIntegra, tpIntegraToStr, StrTotpIntegra), ""},
    {"CNPJ", {"CNPJ"}, &pagCollectionItem::CNPJ},
    {"tBand", {"tBand"}, INI_COD(pagCollectionItem, tBand, BandeiraCartaoToStr, StrToBandeiraCartao), ""},
    {"cAut", {"cAut"}, &pagCollectionItem::cAut},
    {"CNPJReceb", {"CNPJReceb"}, &pagCollectionItem::CNPJReceb},
    {"idTermPag", {"idTermPag"}, &pagCollectionItem::idTermPag},
};

// Bounds the reader's loops at 999, the limit the writer enforces for three digits, so no list it
// accepts is cut short by the count.
const int kLimite3 = LimiteContador(3);

}  // namespace

// Nothing here is conditional: the sections appear even when their amounts are zero.
void EscreverTotaisETransporte(EscritorIni& w, const NFe& n) {
  w.secao("Total");
  w.campos(kICMSTot, n.Total.ICMSTot);
  w.secao("ISSQNtot");
  w.campos(kISSQNtot, n.Total.ISSQNtot);
  w.secao("retTrib");
  w.campos(kRetTrib, n.Total.retTrib);

  // Five tables fill this one section, so no other secao call may come between them.
  w.secao("Transportador");
  w.campos(kTranspModalidade, n.Transp);
  w.campos(kTransporta, n.Transp.Transporta);
  w.campos(kRetTransp, n.Transp.retTransp);
  w.campos(kVeicTransp, n.Transp.veicTransp);
  w.campos(kTranspVagaoBalsa, n.Transp);
}

// Numbers entries from 1 in list order, restarting for each list. A list above 999 entries raises
// before its own first section, but what was appended earlier stays in w, which then holds an
// incomplete text.
void EscreverVolumesCobrancaPagamentos(EscritorIni& w, const NFe& n) {
  EscritorIni::verificarLimite("Reboque", n.Transp.Reboque.Count(), 3);
  int i = 0;
  for (const reboqueCollectionItem& r : n.Transp.Reboque) {
    w.secao(NomeSecao("Reboque", {{++i, 3}}));
    w.campos(kReboque, r);
  }
  EscritorIni::verificarLimite("Volume", n.Transp.Vol.Count(), 3);
  i = 0;
  for (const VolCollectionItem& v : n.Transp.Vol) {
    w.secao(NomeSecao("Volume", {{++i, 3}}));
    w.campos(kVol, v);
    EscritorIni::verificarLimite("Lacre", v.Lacres.Count(), 3);
    int j = 0;
    for (const LacresCollectionItem& l : v.Lacres) {
      // The first counter is the volume and the second restarts within it: the second seal of
      // volume 1 goes to Lacre001002. Fixed widths keep the two numbers separable.
      w.secao(NomeSecao("Lacre", {{i, 3}, {++j, 3}}));
      w.chave("nLacre", l.nLacre);
    }
  }

  w.secao("Fatura");
  w.campos(kFat, n.Cobr.Fat);
  EscritorIni::verificarLimite("Duplicata", n.Cobr.Dup.Count(), 3);
  i = 0;
  for (const DupCollectionItem& d : n.Cobr.Dup) {
    w.secao(NomeSecao("Duplicata", {{++i, 3}}));
    w.campos(kDup, d);
  }

  // The change is one value of all payments, written once into the last payment's section; a
  // note without payments has nowhere to carry it.
  EscritorIni::verificarLimite("pag", n.pag.Count(), 3);
  i = 0;
  for (const pagCollectionItem& p : n.pag) {
    w.secao(NomeSecao("pag", {{++i, 3}}));
    w.campos(kPag, p);
    // i was already raised for this payment, so it equals the count at the last one; of three
    // payments, only pag003 gets vTroco.
    if (i == n.pag.Count()) w.chave("vTroco", FormatarDecimal(n.pag.vTroco));
  }
}

// Looks sections up by name, so their order in the text does not matter. Numbered lists are read
// from 001 until an entry fails its presence test: with Reboque001 and Reboque003 but no
// Reboque002, one trailer is read. Entries are added to the lists of n, which are not cleared
// here.
void LerTotaisTransporteCobrancaPagamentos(const platform::IniText& ini, NFe& n) {
  SecaoIni(ini, "Total").ler(kICMSTot, n.Total.ICMSTot);
  SecaoIni(ini, "ISSQNtot").ler(kISSQNtot, n.Total.ISSQNtot);
  SecaoIni(ini, "retTrib").ler(kRetTrib, n.Total.retTrib);

  // The two names are alternatives and are not merged: once Transportador exists, keys under
  // transp are ignored. With neither, the tables still run and the fields take their defaults.
  const SecaoIni t(ini, "Transportador", "transp");
  t.ler(kTranspModalidade, n.Transp);
  t.ler(kTransporta, n.Transp.Transporta);
  t.ler(kRetTransp, n.Transp.retTransp);
  t.ler(kVeicTransp, n.Transp.veicTransp);
  t.ler(kTranspVagaoBalsa, n.Transp);

  for (int i = 1; i <= kLimite3; ++i) {
    const SecaoIni s(ini, NomeSecao("Reboque", {{i, 3}}));
    // Tested before New, so the end of the list leaves no blank trailer behind. FIM as the plate
    // ends it too.
    if (!s.definido("placa")) break;
    s.ler(kReboque, n.Transp.Reboque.New());
  }
  for (int i = 1; i <= kLimite3; ++i) {
    const SecaoIni s(ini, NomeSecao("Volume", {{i, 3}}), NomeSecao("vol", {{i, 3}}));
    bool algum = false;
    // No single key identifies a volume, so one non-empty value among the six is enough, and "0"
    // counts as one. The first name that exists decides for its pair: an empty qVol hides a filled
    // Quantidade.
    for (const auto chaves : {std::initializer_list<std::string_view>{"qVol", "Quantidade"}, {"esp", "Especie"},
                              {"Marca"}, {"nVol", "Numeracao"}, {"pesoL", "PesoLiquido"}, {"pesoB", "PesoBruto"}}) {
      const std::string* v = s.primeiro(chaves);
      if (v && !v->empty()) {
        algum = true;
        break;
      }
    }
    if (!algum) break;
    VolCollectionItem& vol = n.Transp.Vol.New();
    s.ler(kVol, vol);
    for (int j = 1; j <= kLimite3; ++j) {
      // The writer uses Lacre, yet lacres is tried first. Both names carry the volume number i, so
      // the seals go to the volume just added.
      const SecaoIni l(ini, NomeSecao("lacres", {{i, 3}, {j, 3}}), NomeSecao("Lacre", {{i, 3}, {j, 3}}));
      if (!l.definido("nLacre")) break;
      vol.Lacres.New().nLacre = l.texto({"nLacre"});
    }
  }

  SecaoIni(ini, "Fatura", "fat").ler(kFat, n.Cobr.Fat);
  for (int i = 1; i <= kLimite3; ++i) {
    const SecaoIni s(ini, NomeSecao("Duplicata", {{i, 3}}), NomeSecao("dup", {{i, 3}}));
    // definido takes one key, hence the static test on the first name found. An instalment with a
    // date and a value but no number ends the list.
    if (!SecaoIni::Definido(s.primeiro({"nDup", "Numero"}))) break;
    s.ler(kDup, n.Cobr.Dup.New());
  }

  for (int i = 1; i <= kLimite3; ++i) {
    const SecaoIni s(ini, NomeSecao("pag", {{i, 3}}));
    if (!s.definido("tPag")) break;
    s.ler(kPag, n.pag.New());
    const Currency troco = DecimalDef(s.texto({"vTroco"}));
    // A payment without vTroco yields zero, which must not wipe a change read earlier. If several
    // payments carry one, the last positive value stays.
    if (troco > Currency{}) n.pag.vTroco = troco;
  }
}

}  // namespace fiscal::ini
