// The item's taxes other than ICMS (IPI, II, PIS, PIS-ST, COFINS, COFINS-ST, ISSQN, the interstate
// ICMS share ICMSUFDest), the returned-goods group impostoDevol and the item observations obsItem.
// PIS and COFINS share one writer over the names of each, as do PIS-ST and COFINS-ST.

#include "fiscal/nfe/auxiliar.h"
#include "fiscal/nfe/nfe_w_grupos.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "platform/text.h"

namespace fiscal::nfe::nfew {

namespace {

// Names and IDs of the PIS or the COFINS groups.
struct NomesContribuicao {
  std::string_view grupo, idGrupo;
  // One name and one ID for each of the four forms a contribution can take: by rate, by quantity,
  // not taxed and other. gerarContribuicao writes exactly one of them inside the outer group.
  std::string_view aliq, idAliq, qtde, idQtde, nt, idNT, outr, idOutr;
  // The field IDs are shared by the four forms, so the CST keeps its ID whichever form is chosen.
  std::string_view idCST, idVBC, idP, idQBCProd, idVAliqProd, idV;
  std::string_view tagP, tagV;
  std::string_view descP, descV, descOutr, msgConjunto;
};

// The initialiser is positional and every member is a string_view, so two swapped entries would
// still compile and only show in the XML. The third line lists the IDs by member, not by number:
// Q10 and Q11 belong to the quantity fields and Q09, the value, comes last.
constexpr NomesContribuicao kPIS{
    "PIS", "Q01", "PISAliq", "Q02", "PISQtde", "Q03", "PISNT", "Q04", "PISOutr", "Q05",
    "Q06", "Q07", "Q08", "Q10", "Q11", "Q09", "pPIS", "vPIS",
    "Alíquota do PIS (em percentual)", "Valor do PIS", "Grupo PIS outras operações",
    "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>"};
// Same member order as kPIS. Here the field IDs happen to run in sequence, S06 to S11, with the
// value at the end.
constexpr NomesContribuicao kCOFINS{
    "COFINS", "S01", "COFINSAliq", "S02", "COFINSQtde", "S03", "COFINSNT", "S04", "COFINSOutr", "S05",
    "S06", "S07", "S08", "S09", "S10", "S11", "pCOFINS", "vCOFINS",
    "Alíquota da COFINS (em percentual)", "Valor do COFINS", "Grupo PIS outras operações",
    "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>"};

// Common form of a PIS or COFINS entry, so that one writer can serve two different enumerations.
// The callers fill it by position; five neighbouring members are Currency, so a change of order
// here must be repeated in both callers.
struct ValoresContribuicao {
  int ordinalCST;  // position of the CST in its enumeration: 0-1 rate, 2 quantity, 3-8 not taxed, 9+ other
  // Kept apart from the ordinal because the writer does not know the enumeration and so cannot
  // compare with its member for code 99.
  bool cst99;
  std::string CST;
  Currency vBC, p, v, qBCProd, vAliqProd;
};

constexpr std::string_view kDescCST = "Código da situação tributária ";
constexpr std::string_view kDescVBC = "Valor da BC do ICMS";
constexpr std::string_view kDescQBCProd = "BC da CIDE";
constexpr std::string_view kDescVAliqProd = "Valor da alíquota (em reais)";

// Chooses the form from the position of the CST, writes it inside the outer group, and always
// places the CST first, the base fields next and the value last. The amounts do not influence the
// choice between the four forms; only inside the last one do they select rate or quantity.
void gerarContribuicao(ContextoNFeW& c, const NomesContribuicao& n, const ValoresContribuicao& x) {
  // Any amount different from zero counts here, negative ones too.
  const bool algumValor = x.vBC != Currency() || x.p != Currency() || x.v != Currency() ||
                          x.qBCProd != Currency() || x.vAliqProd != Currency();
  // These situations are meaningful with no amounts: positions 3 to 9 and code 99.
  const bool cstSemValores = (x.ordinalCST >= 3 && x.ordinalCST <= 9) || x.cst99;
  // Model 55 writes the group in every case. In another model, an entry at position 0 with all
  // amounts at zero writes nothing, while one at position 4 still writes its not-taxed group.
  if (c.nfe.Ide.modelo != 55 && !algumValor && !cstSemValores) return;

  // The pieces are small lambdas that the four forms combine. They only write fields, so they must
  // be called while the group of the chosen form is open.
  auto cst = [&] { c.Campo(tcStr, n.idCST, "CST", 2, 2, kReq, x.CST, kDescCST); };
  auto porAliquota = [&] {
    c.Campo(tcDe2, n.idVBC, "vBC", 1, 15, kReq, x.vBC, kDescVBC);
    c.Pct(n.idP, n.tagP, kReq, x.p, n.descP);
  };
  auto porQuantidade = [&] {
    c.Campo(tcDe4, n.idQBCProd, "qBCProd", 1, 16, kReq, x.qBCProd, kDescQBCProd);
    c.Campo(tcDe4, n.idVAliqProd, "vAliqProd", 1, 15, kReq, x.vAliqProd, kDescVAliqProd);
  };
  auto valor = [&] { c.Campo(tcDe2, n.idV, n.tagV, 1, 15, kReq, x.v, n.descV); };

  c.G.wGrupo(n.grupo, n.idGrupo);
  if (x.ordinalCST <= 1) {
    c.G.wGrupo(n.aliq, n.idAliq);
    cst();
    porAliquota();
    valor();
    c.G.wGrupo("/" + std::string(n.aliq));
  } else if (x.ordinalCST == 2) {
    c.G.wGrupo(n.qtde, n.idQtde);
    cst();
    porQuantidade();
    valor();
    c.G.wGrupo("/" + std::string(n.qtde));
  } else if (x.ordinalCST <= 8) {
    // This form holds the CST alone; amounts present in the entry are left out without an alert.
    c.G.wGrupo(n.nt, n.idNT);
    cst();
    c.G.wGrupo("/" + std::string(n.nt));
  } else {
    // Quantity takes precedence in this form. With vBC 100.00, a rate of 1.65 and qBCProd 10, both
    // sums are positive: the alert is raised and only the quantity fields are written. With
    // neither pair given, the rate fields go out at zero.
    const bool quantidade = positivo(x.qBCProd + x.vAliqProd);
    if (positivo(x.vBC + x.p) && quantidade) c.Alerta(n.idOutr, n.outr, n.descOutr, n.msgConjunto);
    c.G.wGrupo(n.outr, n.idOutr);
    cst();
    if (quantidade)
      porQuantidade();
    else
      porAliquota();
    valor();
    c.G.wGrupo("/" + std::string(n.outr));
  }
  c.G.wGrupo("/" + std::string(n.grupo));
}

// Names and IDs of the PIS-ST or the COFINS-ST group.
struct NomesContribuicaoST {
  // No list of forms is needed as in NomesContribuicao, because rate or quantity fields stand
  // directly inside the single group. There is no CST either.
  std::string_view grupo, idGrupo, idVBC, idP, idQBCProd, idVAliqProd, idV, idIndSoma;
  std::string_view tagP, tagV, tagIndSoma;
  std::string_view descP, descV, descIndSoma, descGrupo, msgConjunto;
};

// Filled by position from string views alone, so the order has to follow the struct exactly. The
// IDs R02 to R06 run from the base to the value and R07 is the sum indicator.
constexpr NomesContribuicaoST kPISST{
    "PISST", "R01", "R02", "R03", "R04", "R05", "R06", "R07", "pPIS", "vPIS", "indSomaPISST",
    "Alíquota do PIS (em percentual)", "Valor do PIS", "Indica se o valor do PIS ST compõe o valor total da NF-e",
    "Grupo PIS outras operações",
    "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>"};
constexpr NomesContribuicaoST kCOFINSST{
    "COFINSST", "T01", "T02", "T03", "T04", "T05", "T06", "T07", "pCOFINS", "vCOFINS", "indSomaCOFINSST",
    "Alíquota da COFINS (em percentual)", "Valor do COFINS",
    "Indica se o valor da COFINS ST compõe o valor total da NF-e", "Grupo de COFINS Substituição Tributária",
    "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>"};

// The value stands after the quantity pair here, whereas ValoresContribuicao has it before. As
// both are filled by position from Currency values, a list copied from one to the other would
// compile and mix up amounts.
struct ValoresContribuicaoST {
  Currency vBC, p, qBCProd, vAliqProd, v;
  std::string indSoma;  // "" when not informed
};

// The layout holds one PIS-ST (COFINS-ST) group, by rate or by quantity. Given both, the rate
// form is written and the conflict raises its alert.
void gerarContribuicaoST(ContextoNFeW& c, const NomesContribuicaoST& n, const ValoresContribuicaoST& x) {
  // Each pair counts as given when its sum is positive, so a base of 100.00 with a rate of zero
  // already selects the rate form.
  const bool porAliquota = positivo(x.vBC + x.p);
  const bool porQuantidade = positivo(x.qBCProd + x.vAliqProd);
  if (porAliquota && porQuantidade) c.Alerta(n.idGrupo, n.grupo, n.descGrupo, n.msgConjunto);
  // A value or a sum indicator alone does not create the group; one of the two pairs is needed.
  if (!porAliquota && !porQuantidade) return;
  c.G.wGrupo(n.grupo, n.idGrupo);
  if (porAliquota) {
    c.Campo(tcDe2, n.idVBC, "vBC", 1, 15, kReq, x.vBC, kDescVBC);
    c.Pct(n.idP, n.tagP, kReq, x.p, n.descP);
  } else {
    c.Campo(tcDe4, n.idQBCProd, "qBCProd", 1, 16, kReq, x.qBCProd, kDescQBCProd);
    c.Campo(tcDe4, n.idVAliqProd, "vAliqProd", 1, 15, kReq, x.vAliqProd, kDescVAliqProd);
  }
  c.Campo(tcDe2, n.idV, n.tagV, 1, 15, kReq, x.v, n.descV);
  // The indicator exists from 4.00 on and is written only when informed. Its empty text stands for
  // the "none" member of either enumeration, translated by the callers.
  if (c.v(4.0) && !x.indSoma.empty()) c.Campo(tcStr, n.idIndSoma, n.tagIndSoma, 1, 1, kReq, x.indSoma, n.descIndSoma);
  c.G.wGrupo("/" + std::string(n.grupo));
}

void gerarObservacao(ContextoNFeW& c, std::string_view tag, std::string_view idGrupo, std::string_view idCampo,
                     std::string_view idTexto, const obsItem& obs) {
  // The text decides whether the observation exists; a field name without a text writes nothing.
  if (obs.xTexto.empty()) return;
  constexpr std::string_view descCampo = "Identificação do Campo";
  // The attribute value is escaped: an ampersand or a quote in xCampo must not break the document.
  c.G.wGrupo(std::string(tag) + AtributoXML("xCampo", obs.xCampo), idGrupo);
  // The trimmed name serves the checks only; the attribute above already holds xCampo as given.
  // The length is counted in characters, so twenty accented letters pass although they take forty
  // bytes in UTF-8.
  const std::string campo = platform::trim(obs.xCampo);
  if (platform::utf8Length(campo) > 20)
    c.Alerta(idCampo, "xCampo", descCampo, ERR_MSG_MAIOR);
  else if (campo.empty())
    c.Alerta(idCampo, "xCampo", descCampo, ERR_MSG_VAZIO);
  c.Str(idTexto, "xTexto", 1, 60, kReq, obs.xTexto, "Conteúdo do Campo");
  // Built from the bare tag, because an XML end tag cannot carry the attribute added at the
  // opening.
  c.G.wGrupo("/" + std::string(tag));
}

}  // namespace

void GerarDetImpostoIPI(ContextoNFeW& c, int i) {
  // The IPI group belongs to model 55 alone; any other model writes nothing here.
  if (c.nfe.Ide.modelo != 55) return;
  // A non-const reference, because the function may fill in cEnq further down. The note in memory
  // is changed by writing it.
  IPI& ipi = c.nfe.Det[i].Imposto.IPI;
  // Relies on the enumeration listing the non-taxed situations after ipi99. A taxed situation
  // added behind ipi99 would be written as IPINT.
  const bool naoTributado = ipi.CST > ipi99;  // ipi01..ipi05, ipi51..ipi55
  if (naoTributado && !NFeWOpcoes::GerarTagIPIparaNaoTributado) return;
  // An entry counts as not informed only if everything is at its initial state, including ipi00. A
  // different CST is enough to continue: ipi99 with zero amounts still writes an IPITrib group.
  if (ipi.cEnq.empty() && ipi.CST == ipi00 && ipi.vBC == Currency() && ipi.qUnid == Currency() &&
      ipi.vUnid == Currency() && ipi.pIPI == Currency() && ipi.vIPI == Currency())
    return;

  constexpr std::string_view descCST = "Código da situação tributária ";
  c.G.wGrupo("IPI", "O01");
  // The class for cigarettes and beverages is left out from layout 4.00 on.
  if (!c.v(4.0)) c.Campo(tcStr, "O02", "clEnq", 1, 5, kOpt, ipi.clEnq, "Classe de enquadramento do IPI para Cigarros e Bebidas");
  c.Campo(tcStr, "O03", "CNPJProd", 14, 14, kOpt, ipi.CNPJProd, "CNPJ do produtor da mercadoria, quando diferente do emitente");
  c.Str("O04", "cSelo", 1, 60, kOpt, ipi.cSelo, "Código do selo");
  c.Campo(tcInt, "O05", "qSelo", 1, 12, kOpt, ipi.qSelo, "Quantidade de selo de controle");
  // Code 999 stands in for a missing cEnq and stays in the tree. The assignment has to follow the
  // test for an uninformed entry, which looks for an empty cEnq and would otherwise never succeed.
  if (ipi.cEnq.empty()) ipi.cEnq = "999";
  c.Campo(tcStr, "O06", "cEnq", 3, 3, kReq, ipi.cEnq, "Código de Enquadramento Legal do IPI");
  if (naoTributado) {
    c.G.wGrupo("IPINT", "O08");
    c.Campo(tcStr, "O09", "CST", 2, 2, kReq, CSTIPIToStr(ipi.CST), descCST);
    c.G.wGrupo("/IPINT");
  } else {
    // Taxation by unit wins when both pairs are given: the alert is raised and vBC and pIPI are
    // left out. When neither pair is given, the rate form is written with zeros.
    const bool porUnidade = positivo(ipi.qUnid + ipi.vUnid);
    if (positivo(ipi.vBC + ipi.pIPI) && porUnidade)
      c.Alerta("O07", "IPITrib", "IPI Tributável",
               "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>");
    c.G.wGrupo("IPITrib", "O07");
    c.Campo(tcStr, "O09", "CST", 2, 2, kReq, CSTIPIToStr(ipi.CST), descCST);
    if (!porUnidade) {
      c.Campo(tcDe2, "O10", "vBC", 1, 15, kReq, ipi.vBC, "Valor da BC do ICMS");
      c.Pct("O13", "pIPI", kReq, ipi.pIPI, "Alíquota do IPI");
    } else {
      c.Campo(tcDe4, "O11", "qUnid", 1, 16, kReq, ipi.qUnid,
              "Quantidade total na unidade padrão para tributação (somente para os produtos tributados por unidade)");
      c.Campo(tcDe4, "O12", "vUnid", 1, 15, kReq, ipi.vUnid, "Valor por Unidade Tributável");
    }
    c.Campo(tcDe2, "O14", "vIPI", 1, 15, kReq, ipi.vIPI, "Valor do Imposto sobre Produtos Industrializados");
    c.G.wGrupo("/IPITrib");
  }
  c.G.wGrupo("/IPI");
}

void GerarDetImpostoII(ContextoNFeW& c, int i) {
  const DetCollectionItem& d = c.nfe.Det[i];
  const II& ii = d.Imposto.II;
  // A CFOP beginning with 3 is an entry from abroad, and for it the group is written even without
  // amounts: CFOP 3102 with everything at zero produces the four fields at zero. For other
  // operations one positive amount is needed.
  const bool importacao = !d.Prod.CFOP.empty() && d.Prod.CFOP.front() == '3';
  if (!positivo(ii.vBc) && !positivo(ii.vDespAdu) && !positivo(ii.vII) && !positivo(ii.vIOF) && !importacao) return;
  c.G.wGrupo("II", "P01");
  c.Campo(tcDe2, "P02", "vBC", 1, 15, kReq, ii.vBc, "Valor da BC do ICMS");
  c.Campo(tcDe2, "P03", "vDespAdu", 1, 15, kReq, ii.vDespAdu, "Valor das despesas aduaneiras");
  c.Campo(tcDe2, "P04", "vII", 1, 15, kReq, ii.vII, "Valor do Imposto de Importação");
  c.Campo(tcDe2, "P04", "vIOF", 1, 15, kReq, ii.vIOF, "Valor do Imposto sobre operações Financeiras");
  c.G.wGrupo("/II");
}

void GerarDetImpostoPIS(ContextoNFeW& c, int i) {
  const PIS& p = c.nfe.Det[i].Imposto.PIS;
  // The position of the CST in its enumeration drives the choice of form, so inserting or
  // reordering members there shifts the ranges in gerarContribuicao. The values are listed in the
  // member order of ValoresContribuicao.
  gerarContribuicao(c, kPIS,
                    {static_cast<int>(p.CST), p.CST == pis99, CSTPISToStr(p.CST), p.vBC, p.pPIS, p.vPIS, p.qBCProd,
                     p.vAliqProd});
}

void GerarDetImpostoCOFINS(ContextoNFeW& c, int i) {
  const COFINS& p = c.nfe.Det[i].Imposto.COFINS;
  // Depends on the COFINS enumeration having its members in the same positions as the PIS one,
  // since both are read with the same ranges.
  gerarContribuicao(c, kCOFINS,
                    {static_cast<int>(p.CST), p.CST == cof99, CSTCOFINSToStr(p.CST), p.vBC, p.pCOFINS, p.vCOFINS,
                     p.qBCProd, p.vAliqProd});
}

void GerarDetImpostoPISST(ContextoNFeW& c, int i) {
  const PISST& p = c.nfe.Det[i].Imposto.PISST;
  // The value comes last among the amounts, as ValoresContribuicaoST expects. ispNenhum becomes an
  // empty text, which leaves the indicator out.
  gerarContribuicaoST(c, kPISST,
                      {p.vBc, p.pPis, p.qBCProd, p.vAliqProd, p.vPIS,
                       p.indSomaPISST == ispNenhum ? std::string() : indSomaPISSTToStr(p.indSomaPISST)});
}

void GerarDetImpostoCOFINSST(ContextoNFeW& c, int i) {
  const COFINSST& p = c.nfe.Det[i].Imposto.COFINSST;
  // Same order of amounts as for PIS-ST, with iscNenhum as the member that leaves the indicator
  // out.
  gerarContribuicaoST(c, kCOFINSST,
                      {p.vBC, p.pCOFINS, p.qBCProd, p.vAliqProd, p.vCOFINS,
                       p.indSomaCOFINSST == iscNenhum ? std::string() : indSomaCOFINSSTToStr(p.indSomaCOFINSST)});
}

void GerarDetImpostoISSQN(ContextoNFeW& c, int i) {
  const ISSQN& s = c.nfe.Det[i].Imposto.ISSQN;
  // A municipality or a service code is enough to write the group, even with no amounts; base,
  // rate and value then go out at zero.
  if (!positivo(s.vBC) && !positivo(s.vAliq) && !positivo(s.vISSQN) && s.cMunFG < 1 && s.cListServ.empty()) return;
  const bool v310 = c.v(3.1);
  c.G.wGrupo("ISSQN", "U01");
  c.Campo(tcDe2, "U02", "vBC", 1, 15, kReq, s.vBC, "Valor da Base de Cálculo do ISSQN");
  c.Pct("U03", "vAliq", kReq, s.vAliq, "Alíquota");
  c.Campo(tcDe2, "U04", "vISSQN", 1, 15, kReq, s.vISSQN, "Valor do Imposto sobre Serviço de Qualquer Natureza");
  constexpr std::string_view descMunFG = "Código do Município FG";
  c.Campo(tcInt, "U05", "cMunFG", 7, 7, kReq, s.cMunFG, descMunFG);
  if (!fiscal::ValidarMunicipio(s.cMunFG)) c.Alerta("U05", "cMunFG", descMunFG, ERR_MSG_INVALIDO);
  constexpr std::string_view descLista = "Lista Prestação de Serviços";
  // From 3.10 the code has exactly five characters, as in "14.01"; before that it has three or
  // four and no point, as in "1401".
  c.Campo(tcStr, "U06", "cListServ", v310 ? 5 : 3, v310 ? 5 : 4, kReq, s.cListServ, descLista);
  // The check against the service list can be switched off, and an empty code is not looked up at
  // all.
  if (NFeWOpcoes::ValidarListaServicos && !s.cListServ.empty()) {
    // From 3.10 the code carries a point ("14.01"), tested without it.
    const std::string codigo = v310 ? s.cListServ.substr(0, 2) + (s.cListServ.size() > 3 ? s.cListServ.substr(3, 2) : "")
                                    : s.cListServ;
    // Without its point, "14.01" arrives here as "1401" and is looked up as 1401. A text that
    // cannot be parsed becomes 0 and is looked up like any other number.
    const int numero = static_cast<int>(platform::parseInt(codigo).value_or(0));
    if (!fiscal::ValidarCListServ(numero)) c.Alerta("U06", "cListServ", descLista, ERR_MSG_INVALIDO);
  }
  // Applies to layouts from 2.00 up to, but not including, 3.00. The block below starts at 3.10,
  // so the two uses of ID U07 cannot meet in one document.
  if (c.v(2.0) && !c.v(3.0))
    c.Campo(tcStr, "U07", "cSitTrib", 1, 1, kReq, ISSQNcSitTribToStr(s.cSitTrib), "Código de Tributação do ISSQN");
  // Of these fields only indISS and indIncentivo are required; the deductions, codes and process
  // number are optional.
  if (v310) {
    c.Campo(tcDe2, "U07", "vDeducao", 1, 15, kOpt, s.vDeducao, "Valor da Dedução");
    c.Campo(tcDe2, "U08", "vOutro", 1, 15, kOpt, s.vOutro, "Valor Outras Deduções");
    c.Campo(tcDe2, "U09", "vDescIncond", 1, 15, kOpt, s.vDescIncond, "Valor Desconto Incondicionado");
    c.Campo(tcDe2, "U10", "vDescCond", 1, 15, kOpt, s.vDescCond, "Valor Desconto Condicionado");
    c.Campo(tcDe2, "U12", "vISSRet", 1, 15, kOpt, s.vISSRet, "Valor Retenção ISS");
    c.Campo(tcStr, "U13", "indISS", 1, 1, kReq, indISSToStr(s.indISS), "Indicador da Exigibilidade do ISS");
    c.Str("U14", "cServico", 1, 20, kOpt, s.cServico, "Código do Serviço");
    c.Campo(tcInt, "U15", "cMun", 1, 7, kOpt, s.cMun, "Código IBGE do município");
    c.Campo(tcInt, "U16", "cPais", 1, 4, kOpt, s.cPais, "Código do País");
    c.Str("U17", "nProcesso", 1, 30, kOpt, s.nProcesso, "Número do Processo");
    c.Campo(tcStr, "U18", "indIncentivo", 1, 1, kReq, indIncentivoToStr(s.indIncentivo), "Indicador de Incentivo Fiscal");
  }
  c.G.wGrupo("/ISSQN");
}

// There is no presence test: every call writes the group with all its required fields, so whether
// an item needs it must be settled before calling.
void GerarDetImpostoICMSUFDest(ContextoNFeW& c, int i) {
  const ICMSUFDest& u = c.nfe.Det[i].Imposto.ICMSUFDest;
  constexpr std::string_view descBC = "Valor da BC do ICMS na UF do destinatário";
  constexpr std::string_view descFCP = "Alíquota do ICMS realtivo ao Fundo de Combate à Pobreza";
  c.G.wGrupo("ICMSUFDest", "NA01");
  c.Campo(tcDe2, "NA03", "vBCUFDest", 1, 15, kReq, u.vBCUFDest, descBC);
  if (c.v(4.0)) c.Campo(tcDe2, "NA04", "vBCFCPUFDest", 1, 15, kReq, u.vBCFCPUFDest, descBC);
  c.Pct("NA05", "pFCPUFDest", kReq, u.pFCPUFDest, descFCP);
  c.Pct("NA07", "pICMSUFDest", kReq, u.pICMSUFDest, "Alíquota interna da UF do destinatário");
  // Written with two fixed places in a size of five, as in 12.00, while the other percentages of
  // this group go through Pct.
  c.Campo(tcDe2, "NA09", "pICMSInter", 1, 5, kReq, u.pICMSInter, "Alíquota interestadual das UF envolvidas");
  c.Pct("NA11", "pICMSInterPart", kReq, u.pICMSInterPart, "Percentual provisório de partilha entre os Estados");
  c.Campo(tcDe2, "NA13", "vFCPUFDest", 1, 15, kReq, u.vFCPUFDest, "Valor do ICMS realtivo ao Fundo de Combate à Pobreza");
  c.Campo(tcDe2, "NA15", "vICMSUFDest", 1, 15, kReq, u.vICMSUFDest, "Valor do ICMS de partilha para a UF do destinatário");
  c.Campo(tcDe2, "NA17", "vICMSUFRemet", 1, 15, kReq, u.vICMSUFRemet, "Valor do ICMS de partilha para a UF do remetente");
  c.G.wGrupo("/ICMSUFDest");
}

// Writes its groups on every call, like GerarDetImpostoICMSUFDest, so it is meant for items that
// do have returned goods.
void GerarDetDevol(ContextoNFeW& c, int i) {
  const DetCollectionItem& d = c.nfe.Det[i];
  c.G.wGrupo("impostoDevol", "U50");
  c.Campo(tcDe2, "U51", "pDevol", 1, 5, kReq, d.pDevol, "Percentual da Mercadoria Devolvida");
  // This inner IPI element carries only the returned amount. It shares its name with the tax group
  // of GerarDetImpostoIPI but lives inside impostoDevol, under an ID of its own.
  c.G.wGrupo("IPI", "U60");
  c.Campo(tcDe2, "U61", "vIPIDevol", 1, 15, kReq, d.vIPIDevol, "Valor do IPI Devolvido");
  c.G.wGrupo("/IPI");
  c.G.wGrupo("/impostoDevol");
}

void GerarDetObsItem(ContextoNFeW& c, int i) {
  const DetCollectionItem& d = c.nfe.Det[i];
  // One text is enough to open obsItem, and gerarObservacao skips the observation that has none.
  // Without this test an item with neither would get an empty element.
  if (d.obsCont.xTexto.empty() && d.obsFisco.xTexto.empty()) return;
  c.G.wGrupo("obsItem", "VA01");
  gerarObservacao(c, "obsCont", "VA02", "VA03", "VA04", d.obsCont);
  gerarObservacao(c, "obsFisco", "VA05", "VA06", "VA07", d.obsFisco);
  c.G.wGrupo("/obsItem");
}

}  // namespace fiscal::nfe::nfew
