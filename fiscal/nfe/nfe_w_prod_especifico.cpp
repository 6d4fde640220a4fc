// Goods-specific product groups of the NF-e writer: new vehicles (veicProd), medicines (med),
// firearms (arma) and fuels (comb with CIDE, the pump readings and the fuel's origins; the fuel's
// own ICMS groups of the layouts before 2.00).

#include "fiscal/nfe/nfe_w_grupos.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "platform/text.h"

namespace fiscal::nfe::nfew {

namespace {

// Turns the goods-specific data of one item into NF-e groups. Each Gerar function receives the
// item index, reads Det[i].Prod, decides from one key field or from the length of a list whether
// there is anything to write, and sends groups and fields through the shared context. Every group
// opened with wGrupo is closed by a second call with a leading slash, so an early return has to
// come before the opening. The layout version, tested with c.v, selects tag names, sizes and whole
// blocks. Values that fail a check are still written, and the failure is recorded as an alert
// beside them.
constexpr std::string_view kDescUFCons = "Sigla da UF de consumo";
constexpr int kCodigoGLP = 210203001;  // ANP code of liquefied petroleum gas

// Both places that write the state of consumption share this function: the ICMSCons group of the
// old layouts and the comb group itself. They sit in opposite branches of GerarDetProdComb, so one
// fuel gets L120 at most once. An unknown state is written first and then reported.
void gerarUFCons(ContextoNFeW& c, const std::string& UF) {
  c.Campo(tcStr, "L120", "UFCons", 2, 2, kReq, UF, kDescUFCons);
  if (!fiscal::ValidarUF(UF)) c.Alerta("L120", "UFcons", kDescUFCons, ERR_MSG_INVALIDO);
}

// An LPG share: exactly 100 with two places and optional, anything else with four and required.
void gerarPercentualGLP(ContextoNFeW& c, std::string_view ID, std::string_view TAG, Currency valor,
                        std::string_view descricao) {
  // The two formats keep the text within the size of 7: 100.00 takes six characters, while
  // 100.0000 would take eight. A share such as 33.3333 fits with its four places. A share of zero
  // also takes the second branch and is therefore a required field.
  if (valor == Currency::fromInt(100))
    c.Campo(tcDe2, ID, TAG, 1, 7, kOpt, valor, descricao);
  else
    c.Campo(tcDe4, ID, TAG, 1, 7, kReq, valor, descricao);
}

void gerarCIDE(ContextoNFeW& c, const CIDE& cide) {
  // One positive amount is enough to write the group, and then all three fields go out as
  // required. With only vCIDE at 5.00, qBCProd and vAliqProd are still written from their zero
  // values.
  if (!positivo(cide.qBCProd) && !positivo(cide.vAliqProd) && !positivo(cide.vCIDE)) return;
  c.G.wGrupo("CIDE", "L105");
  c.Campo(tcDe4, "L106", "qBCProd", 1, 16, kReq, cide.qBCProd, "BC da CIDE");
  c.Campo(tcDe4, "L107", "vAliqProd", 1, 15, kReq, cide.vAliqProd, "Valor da alíquota (em reais)");
  c.Campo(tcDe2, "L108", "vCIDE", 1, 15, kReq, cide.vCIDE, "Valor da CIDE");
  c.G.wGrupo("/CIDE");
}

// The caller enters only with nBico above zero, so the group has no presence test of its own. The
// pump number is the one optional field here; nozzle, tank and both readings are required.
void gerarEncerrante(ContextoNFeW& c, const encerrante& e) {
  c.G.wGrupo("encerrante", "LA11");
  c.Campo(tcInt, "LA12", "nBico", 1, 3, kReq, e.nBico, "Número de identificação do bico");
  c.Campo(tcInt, "LA13", "nBomba", 1, 3, kOpt, e.nBomba, "Número de identificação da bomba");
  c.Campo(tcInt, "LA14", "nTanque", 1, 3, kReq, e.nTanque, "Número de identificação do tanque");
  c.Campo(tcDe3, "LA15", "vEncIni", 1, 15, kReq, e.vEncIni, "Valor do Encerrante no início do abastecimento");
  c.Campo(tcDe3, "LA16", "vEncFin", 1, 15, kReq, e.vEncFin, "Valor do Encerrante no final do abastecimento");
  c.G.wGrupo("/encerrante");
}

void gerarOrigComb(ContextoNFeW& c, const origCombCollection& lista) {
  // Each origin gets its own origComb element, directly inside comb, with no wrapper around the
  // list.
  for (const origCombCollectionItem& o : lista) {
    c.G.wGrupo("origComb", "LA18");
    c.Campo(tcStr, "LA19", "indImport", 1, 1, kReq, indImportToStr(o.indImport), "indicador de importação");
    c.Campo(tcInt, "LA20", "cUFOrig", 2, 2, kReq, o.cUFOrig, "Código IBGE da UF");
    c.Campo(tcDe4, "LA21", "pOrig", 1, 7, kReq, o.pOrig, "Percentual originário para a UF");
    c.G.wGrupo("/origComb");
  }
  // The count is compared with the limit of 30 only after the loop, so the list is not cut: 31
  // origins write 31 groups.
  c.Ocorrencias("LA18", "origComb", kDescItem, lista.Count(), 30);
}

// The fuel's own ICMS groups of the layouts before 2.00.
void gerarCombICMS(ContextoNFeW& c, const Comb& comb) {
  // Written without a test of its own. When only the interstate or the consumption amounts brought
  // the caller here, this group still goes out, with its four amounts at zero.
  c.G.wGrupo("ICMSComb", "L109");
  c.Campo(tcDe2, "L110", "vBCICMS", 1, 15, kReq, comb.ICMS.vBCICMS, "BC do ICMS");
  c.Campo(tcDe2, "L111", "vICMS", 1, 15, kReq, comb.ICMS.vICMS, "Valor do ICMS");
  c.Campo(tcDe2, "L112", "vBCICMSST", 1, 15, kReq, comb.ICMS.vBCICMSST, "BC do ICMS ST retido");
  c.Campo(tcDe2, "L113", "vICMSST", 1, 15, kReq, comb.ICMS.vICMSST, "Valor do ICMS Substituição Tributaria");
  c.G.wGrupo("/ICMSComb");
  const ICMSInter& inter = comb.ICMSInter;
  if (positivo(inter.vBCICMSSTDest) || positivo(inter.vICMSSTDest)) {
    c.G.wGrupo("ICMSInter", "L114");
    c.Campo(tcDe2, "L115", "vBCICMSSTDest", 1, 15, kReq, inter.vBCICMSSTDest, "BC do ICMS ST da UF de destino");
    c.Campo(tcDe2, "L116", "vICMSSTDest", 1, 15, kReq, inter.vICMSSTDest,
            "Valor do ICMS Substituição Tributaria da UF de Destino");
    c.G.wGrupo("/ICMSInter");
  }
  const ICMSCons& cons = comb.ICMSCons;
  // Here the state alone also opens the group, even with both amounts at zero. It is trimmed for
  // the test so that a field holding only spaces does not count as a state.
  if (positivo(cons.vBCICMSSTCons) || positivo(cons.vICMSSTCons) || !platform::trim(cons.UFcons).empty()) {
    c.G.wGrupo("ICMSCons", "L117");
    c.Campo(tcDe2, "L118", "vBCICMSSTCons", 1, 15, kReq, cons.vBCICMSSTCons, "Valor do ICMS ST da UF de consumo");
    c.Campo(tcDe2, "L119", "vICMSSTCons", 1, 15, kReq, cons.vICMSSTCons,
            "Valor do ICMS Substituição Tributaria da UF de Consumo");
    // Takes the state stored with the ICMSCons amounts, not comb.UFcons, which the other branch of
    // GerarDetProdComb uses.
    gerarUFCons(c, cons.UFcons);
    c.G.wGrupo("/ICMSCons");
  }
}

}  // namespace

// Refuses just one case: a code of exactly six characters that is not the word ISENTO. So "123456"
// gives false and "ISENTO" gives true. Any other length gives true, the empty text included; the
// length itself is covered by the 6 to 13 range passed with the field.
bool ValidacProdANVISA(const std::string& codigo) { return !(codigo.size() == 6 && codigo != "ISENTO"); }

void GerarDetProdVeicProd(ContextoNFeW& c, int i) {
  const veicProd& v = c.nfe.Det[i].Prod.veicProd;
  // The chassis decides whether the item is a vehicle. If it is blank, the other vehicle fields
  // are ignored, whatever they hold.
  if (platform::trim(v.chassi).empty()) return;
  const bool v2 = c.v(2.0);
  c.G.wGrupo("veicProd", "J01");
  c.Campo(tcStr, "J02", "tpOp", 1, 1, kReq, tpOPToStr(v.tpOP), "Tipo da operação");
  c.Campo(tcStr, "J03", "chassi", 17, 17, kReq, v.chassi, "Número do chassi");
  c.Str("J04", "cCor", 1, 4, kReq, v.cCor, "Cor do Veículo");
  c.Str("J05", "xCor", 1, 40, kReq, v.xCor, "Descrição da Cor");
  c.Str("J06", "pot", 1, 4, kReq, v.pot, "Potência Motor");
  // Layouts before 2.00 call the field CM3 and want exactly four characters; from 2.00 it is cilin
  // with one to four. CMT below follows the same pattern: it was CMKG with exactly nine characters
  // and now takes one to nine. Name and minimum size have to change together.
  c.Str("J07", v2 ? "cilin" : "CM3", v2 ? 1 : 4, 4, kReq, v.Cilin, "Cilindradas");
  c.Str("J08", "pesoL", 0, 9, kReq, v.pesoL, "Peso Líquido (em kg)");
  c.Str("J09", "pesoB", 0, 9, kReq, v.pesoB, "Peso Bruto (em kg)");
  c.Str("J10", "nSerie", 0, 9, kReq, v.nSerie, "Número de série");
  c.Str("J11", "tpComb", 1, 2, kReq, v.tpComb, "Tipo de combustível");
  c.Str("J12", "nMotor", 0, 21, kReq, v.nMotor, "Número de Motor");
  c.Str("J13", v2 ? "CMT" : "CMKG", v2 ? 1 : 9, 9, kReq, v.CMT, "Capacidade Máxima de Tração");
  c.Str("J14", "dist", 0, 4, kReq, v.dist, "Distância entre os eixos");
  c.Campo(tcInt, "J16", "anoMod", 0, 4, kReq, v.anoMod, "Ano do Modelo de Fabricação");
  c.Campo(tcInt, "J17", "anoFab", 0, 4, kReq, v.anoFab, "Ano de Fabricação");
  c.Str("J18", "tpPint", 0, 1, kReq, v.tpPint, "Tipo de Pintura");
  c.Campo(tcInt, "J19", "tpVeic", 0, 2, kReq, v.tpVeic, "Tipo de Veículo");
  c.Campo(tcInt, "J20", "espVeic", 0, 1, kReq, v.espVeic, "Espécie de veículo");
  c.Str("J21", "VIN", 0, 1, kReq, v.VIN, "Condição do VIN");
  c.Campo(tcStr, "J22", "condVeic", 0, 1, kReq, condVeicToStr(v.condVeic), "Condições do Veículo");
  c.Str("J23", "cMod", 0, 6, kReq, v.cMod, "Modelo do Veículo");
  // These three fields close the group and exist from layout 2.00 on; an older layout ends with
  // cMod.
  if (v2) {
    c.Str("J24", "cCorDENATRAN", 0, 2, kReq, v.cCorDENATRAN, "Código da Cor DENATRAN");
    c.Campo(tcInt, "J25", "lota", 1, 3, kReq, v.lota, "Indicador de lotação");
    c.Campo(tcInt, "J26", "tpRest", 1, 1, kReq, v.tpRest, "Restrição");
  }
  c.G.wGrupo("/veicProd");
}

void GerarDetProdMed(ContextoNFeW& c, int i) {
  const medCollection& lista = c.nfe.Det[i].Prod.med;
  const bool v4 = c.v(4.0);
  for (const medCollectionItem& m : lista) {
    c.G.wGrupo("med", "K01");
    // From 4.00 a medicine is identified by its ANVISA code, and the lot, quantity and dates are
    // no longer written in this group. The maximum consumer price after the branch belongs to both
    // forms.
    if (v4) {
      constexpr std::string_view descANVISA = "Código de Produto da ANVISA";
      c.Str("K01a", "cProdANVISA", 6, 13, kReq, m.cProdANVISA, descANVISA);
      // Runs after the field has been written, so a refused code stays in the document next to its
      // alert.
      if (!ValidacProdANVISA(m.cProdANVISA)) c.Alerta("K01a", "cProdANVISA", descANVISA, kMsgValorInvalido);
      c.Str("K01b", "xMotivoIsencao", 1, 255, kOpt, m.xMotivoIsencao, descANVISA);
    } else {
      c.Str("K02", "nLote", 1, 20, kReq, m.nLote, "Número do Lote do medicamento");
      c.Campo(tcDe3, "K03", "qLote", 0, 11, kReq, m.qLote, "Quantidade de produto no Lote do medicamento");
      c.Campo(tcDat, "K04", "dFab", 10, 10, kReq, m.dFab, "Data de fabricação");
      c.Campo(tcDat, "K05", "dVal", 10, 10, kReq, m.dVal, "Data de validade");
    }
    c.Campo(tcDe2, "K06", "vPMC", 0, 15, kReq, m.vPMC, "Preço Máximo ao Consumidor");
    c.G.wGrupo("/med");
  }
  // The limit depends on the layout: 4.00 takes one med group per item, while earlier layouts take
  // up to 500, one for each lot. The call is made for an empty list too, with a count of zero.
  c.Ocorrencias("K01", "med", kDescItem, lista.Count(), v4 ? 1 : 500);
}

// Nothing here depends on the layout version. An item without firearms writes no group, because
// the loop does not run; the limit of 500 is checked after all the groups are out.
void GerarDetProdArma(ContextoNFeW& c, int i) {
  const armaCollection& lista = c.nfe.Det[i].Prod.arma;
  for (const armaCollectionItem& a : lista) {
    c.G.wGrupo("arma", "L01");
    c.Campo(tcStr, "L02", "tpArma", 1, 1, kReq, tpArmaToStr(a.tpArma), "Indicador do tipo de arma de fogo");
    c.Str("L03", "nSerie", 1, 15, kReq, a.nSerie, "Número de série");
    c.Str("L04", "nCano", 1, 15, kReq, a.nCano, "Numero de série do cano");
    c.Str("L05", "descr", 1, 256, kReq, a.descr, "Descrição completa");
    c.G.wGrupo("/arma");
  }
  c.Ocorrencias("L01", "arma", kDescItem, lista.Count(), 500);
}

void GerarDetProdComb(ContextoNFeW& c, int i) {
  const Comb& comb = c.nfe.Det[i].Prod.comb;
  // The ANP product code marks the item as a fuel. Zero or a negative code ends the function
  // before the group is opened.
  if (comb.cProdANP <= 0) return;
  c.G.wGrupo("comb", "L01");
  c.Campo(tcInt, "L102", "cProdANP", 9, 9, kReq, comb.cProdANP, "Código do produto ANP");
  if (c.v(4.0)) {
    c.Str("LA03", "descANP", 2, 95, kReq, comb.descANP, "Descrição do produto conforme ANP");
    // The three shares and the starting value are written for the LPG code alone; any other fuel
    // goes from descANP straight to the optional fields below.
    if (comb.cProdANP == kCodigoGLP) {
      gerarPercentualGLP(c, "LA03a", "pGLP", comb.pGLP, "Percentual do GLP derivado do petróleo no produto GLP");
      gerarPercentualGLP(c, "LA03b", "pGNn", comb.pGNn, "Percentual de Gás Natural Nacional – GLGNn para o produto GLP");
      gerarPercentualGLP(c, "LA03c", "pGNi", comb.pGNi, "Percentual de Gás Natural Importado – GLGNi para o produto GLP");
      c.Campo(tcDe2, "LA03d", "vPart", 1, 15, kReq, comb.vPart, "Valor de partida");
    }
  } else {
    c.Campo(tcDe4, "L102a", "pMixGN", 0, 6, kOpt, comb.pMixGN, "Percentual de Gás Natural");
  }
  if (!platform::trim(comb.CODIF).empty())
    c.Campo(tcEsp, "L103", "CODIF", 0, 21, kReq, comb.CODIF, "Código de autorização / registro do CODIF");
  // Compares with zero instead of asking for a positive amount, so a negative quantity is written
  // as well.
  if (comb.qTemp != Currency())
    c.Campo(tcDe4, "L104", "qTemp", 1, 16, kReq, comb.qTemp,
            "Quantidade de combustível faturada à temperatura ambiente.");

  // Collects the eight amounts of the fuel's own ICMS groups. One positive amount among them is
  // enough, whichever of the three groups it belongs to.
  const bool icmsProprio = positivo(comb.ICMS.vBCICMS) || positivo(comb.ICMS.vICMS) ||
                           positivo(comb.ICMS.vBCICMSST) || positivo(comb.ICMS.vICMSST) ||
                           positivo(comb.ICMSInter.vBCICMSSTDest) || positivo(comb.ICMSInter.vICMSSTDest) ||
                           positivo(comb.ICMSCons.vBCICMSSTCons) || positivo(comb.ICMSCons.vICMSSTCons);
  // Both conditions are needed for the old form. A layout before 2.00 with none of these amounts
  // takes the other branch, like the newer layouts. The order differs between the two: CIDE comes
  // first in the old form, while UFCons precedes CIDE in the new one.
  if (!c.v(2.0) && icmsProprio) {
    gerarCIDE(c, comb.CIDE);
    gerarCombICMS(c, comb);
  } else {
    gerarUFCons(c, comb.UFcons);
    gerarCIDE(c, comb.CIDE);
    // The nozzle number tells whether pump readings were given; with zero the other readings are
    // not looked at.
    if (comb.encerrante.nBico > 0) gerarEncerrante(c, comb.encerrante);
    c.Campo(tcDe4, "LA17", "pBio", 1, 7, kOpt, comb.pBio, "Percentual do índice de mistura do Biodiesel");
    if (!comb.origComb.empty()) gerarOrigComb(c, comb.origComb);
  }
  c.G.wGrupo("/comb");
}

}  // namespace fiscal::nfe::nfew
