// The rules of each item (by model and layout, with its batches, medicines and fuel; an NF-e's
// CFOP against its destination, the interstate rate and the destination state's share), of the
// note's totals against the items' running sums, and of the payments.

#include <algorithm>

#include "fiscal/component/rules/codigos_nfce.h"
#include "fiscal/component/rules/icms_interestadual.h"
#include "fiscal/component/rules/regras.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "platform/text.h"

namespace fiscal::regras {

using namespace fiscal::nfe;

namespace {

constexpr int kGLP = 210203001;  // ANP code of liquefied petroleum gas

// Exactly 8 characters of SEM GTIN: a GTIN field holding it names no code.
bool comGTIN(const std::string& g) { return !branco(g) && g != "SEM GTIN"; }
bool semGTIN(const std::string& g) {
  const std::string_view t = platform::trimmed(g);
  return t.empty() || t == "SEM GTIN";
}

bool ehCST(TpcnCSTIcms cst, std::initializer_list<TpcnCSTIcms> l) {
  for (TpcnCSTIcms e : l)
    if (cst == e) return true;
  return false;
}

// The CFOPs an NFC-e may carry, compared whole.
bool cfopNFCe(std::string_view cfop) {
  static constexpr std::string_view kCFOPs[] = {"5101", "5102", "5103", "5104", "5115",
                                                "5405", "5656", "5667", "5933", "5949"};
  const std::string d = platform::onlyDigits(cfop);
  for (std::string_view c : kCFOPs)
    if (d == c) return true;
  return false;
}

bool ehUmDe(std::string_view s, std::initializer_list<std::string_view> l) {
  for (std::string_view e : l)
    if (s == e) return true;
  return false;
}

const Prod& prod(const Contexto& c) { return c.item->Prod; }
const Imposto& imp(const Contexto& c) { return c.item->Imposto; }

bool ehCSOSN(TpcnCSOSNIcms csosn, std::initializer_list<TpcnCSOSNIcms> l) {
  for (TpcnCSOSNIcms e : l)
    if (csosn == e) return true;
  return false;
}

// The item declares its ICMS by CSOSN, as the writer writes it: an issuer of the Simples Nacional
// or MEI, except for the single-phase fuel codes, which keep their CST group in every regime.
bool porCSOSN(const Contexto& c) {
  const TpcnCSTIcms cst = imp(c).ICMS.CST;
  const bool monofasico = cst == cst02 || cst == cst15 || cst == cst53 || cst == cst61;
  return !monofasico && (c.n.Emit.CRT == crtSimplesNacional || c.n.Emit.CRT == crtMEI);
}

// The item's ICMS under tax substitution (ST): the codes that are ST by themselves (CST 10, 30,
// 60, 70 and their share and repass groups; CSOSN 201, 202, 203, 500), and CST 90 or CSOSN 900
// carrying an ST base or value.
bool comSubstituicao(const Contexto& c) {
  const ICMS& i = imp(c).ICMS;
  const bool valoresST = maiorQueZero(i.vBCST) || maiorQueZero(i.vICMSST);
  if (porCSOSN(c))
    return ehCSOSN(i.CSOSN, {csosn201, csosn202, csosn203, csosn500}) || (i.CSOSN == csosn900 && valoresST);
  return ehCST(i.CST, {cst10, cst30, cst60, cst70, cstPart10, cstRep60}) ||
         (ehCST(i.CST, {cst90, cstPart90}) && valoresST);
}

// The CEST of goods under ST (ICMS Agreement 92/2015, from 01/10/2016). In production the
// authority asks for it only for the goods of the agreement's table, and not in every state on
// every date: notes of items under ST without a CEST were authorised long after 2016 (a CSOSN 500
// sale in Paraná in 2019, a CSOSN 202 interstate sale from Santa Catarina in 2020). Without that
// table the program cannot tell which goods need it, so in production a missing CEST is a warning
// (a table of CEST and NCM, once the shop has one, would refuse the items whose NCM it lists);
// before the agreement's start nothing is said. The test environment refuses it always.
constexpr platform::Date kInicioCEST(2016, 10, 1);
bool producao(const Contexto& c) { return c.n.Ide.tpAmb == taProducao; }
bool semCEST(const Contexto& c) {
  if (producao(c) && c.n.Ide.dEmi.date < kInicioCEST) return false;
  return comSubstituicao(c) && branco(prod(c).CEST);
}

// The goods' NCM: missing or short (777), or one whose structure shows no goods (778). A service
// (NCM "00") has none to check.
bool ncmCurto(const Contexto& c) { return !c.servico && platform::trimmed(prod(c).NCM).size() < 8; }

constexpr Regra kItemTodos[] = {
    {777, "777-Rejeição: Obrigatória a informação do NCM completo [nItem: ", ncmCurto},
    {778, "778-Rejeição: Informado NCM inexistente [nItem: ",
     [](const Contexto& c) { return !c.servico && !ncmCurto(c) && NCMInexistente(platform::trimmed(prod(c).NCM)); }},
};

constexpr Regra kItemNFCe[] = {
    {383, "383-Rejeição: NFC-e Item com CSOSN indevido [nItem: ",
     [](const Contexto& c) { return csosnRecusadoNaNFCe(imp(c).ICMS.CSOSN); }},
    {766, "766-Rejeição: NFC-e Item com CST indevido [nItem: ",
     [](const Contexto& c) { return cstRecusadoNaNFCe(imp(c).ICMS.CST); }},
    {725, "725-Rejeição: NFC-e com CFOP inválido [nItem: ", [](const Contexto& c) { return !cfopNFCe(prod(c).CFOP); }},
    {774, "774-Rejeição: NFC-e com indicador de item não participante do total [nItem: ",
     [](const Contexto& c) { return prod(c).IndTot == itNaoSomaTotalNFe; }},
    {736, "736-Rejeição: NFC-e com grupo de Veículos novos [nItem: ",
     [](const Contexto& c) { return !prod(c).veicProd.chassi.empty(); }},
    {737, "737-Rejeição: NFC-e com grupo de Medicamentos [nItem: ", [](const Contexto& c) { return prod(c).med.Count() > 0; }},
    {738, "738-Rejeição: NFC-e com grupo de Armamentos [nItem: ", [](const Contexto& c) { return prod(c).arma.Count() > 0; }},
    {348, "348-Rejeição: NFC-e com grupo RECOPI [nItem: ", [](const Contexto& c) { return !prod(c).nRECOPI.empty(); }},
    {740, "740-Rejeição: NFC-e com CST 51-Diferimento [nItem: ", [](const Contexto& c) { return imp(c).ICMS.CST == cst51; }},
    {741, "741-Rejeição: NFC-e com Partilha de ICMS entre UF [nItem: ",
     [](const Contexto& c) { return ehCST(imp(c).ICMS.CST, {cstPart10, cstPart90}); }},
    {742, "742-Rejeição: NFC-e com grupo do IPI [nItem: ",
     [](const Contexto& c) {
       const IPI& i = imp(c).IPI;
       const Currency z;
       return !i.cEnq.empty() || i.vBC != z || i.qUnid != z || i.vUnid != z || i.pIPI != z || i.vIPI != z;
     }},
    {743, "743-Rejeição: NFC-e com grupo do II [nItem: ",
     [](const Contexto& c) {
       const II& i = imp(c).II;
       return maiorQueZero(i.vBc) || maiorQueZero(i.vDespAdu) || maiorQueZero(i.vII) || maiorQueZero(i.vIOF) ||
              comecaCom(prod(c).CFOP, "3");
     }},
    {746, "746-Rejeição: NFC-e com grupo do PIS-ST [nItem: ",
     [](const Contexto& c) {
       const PISST& i = imp(c).PISST;
       return maiorQueZero(i.vBc) || maiorQueZero(i.pPis) || maiorQueZero(i.qBCProd) || maiorQueZero(i.vAliqProd) ||
              maiorQueZero(i.vPIS);
     }},
    {749, "749-Rejeição: NFC-e com grupo da COFINS-ST [nItem: ",
     [](const Contexto& c) {
       const COFINSST& i = imp(c).COFINSST;
       return maiorQueZero(i.vBC) || maiorQueZero(i.pCOFINS) || maiorQueZero(i.qBCProd) ||
              maiorQueZero(i.vAliqProd) || maiorQueZero(i.vCOFINS);
     }},
};

// The destination state's share (EC 87/2015, ICMS Agreement 236/2021): an exit to a final
// consumer of another state who is not a contributor, by an issuer of the normal ICMS rules (CRT 2
// or 3), owes the group ICMSUFDest on every item whose CST charges own ICMS. The tree carries the
// group when its pICMSInterPart is above 0, as the writer writes it.
// The note's builder asks the same function, so it never leaves out a group these rules want.
bool devePartilha(const Contexto& c) { return partilhaDevida(c.n, *c.item); }
const ICMSUFDest& grupoPartilha(const Contexto& c) { return imp(c).ICMSUFDest; }
bool comPartilha(const Contexto& c) { return maiorQueZero(grupoPartilha(c).pICMSInterPart); }
double valor(Currency v) { return v.toDouble(); }

// The CFOPs of goods under tax substitution (5401 to 5415 within the state, 6401 to 6415 to
// another): an item that carries one must declare its ICMS under ST.
bool cfopSubstituicao(const Contexto& c) {
  const std::string d = platform::onlyDigits(prod(c).CFOP);
  if (d.size() != 4 || (d[0] != '5' && d[0] != '6') || d[1] != '4') return false;
  const int grupo = (d[2] - '0') * 10 + (d[3] - '0');
  return grupo >= 1 && grupo <= 15;
}
std::string textoCfopSubstituicao(const Contexto& c) {
  const ICMS& i = imp(c).ICMS;
  const std::string codigo = porCSOSN(c) ? "CSOSN " + CSOSNIcmsToStr(i.CSOSN) : "CST " + CSTICMSToStr(i.CST);
  return "Rejeição: CFOP " + platform::onlyDigits(prod(c).CFOP) + " de substituição tributária em item sem ICMS-ST (" +
         codigo + ") [nItem: ";
}

// The destination's base against the item: the operation's value (the product less its discount,
// with freight, insurance, other costs and IPI) or, where a state takes it so, the ICMS base. A
// base that is neither would carry a share computed from a figure the item does not show.
Currency valorOperacao(const Contexto& c) {
  const Prod& p = prod(c);
  Currency v = menos(p.vProd, p.vDesc);
  for (Currency x : {p.vFrete, p.vSeg, p.vOutro, imp(c).IPI.vIPI}) somar(v, x);
  return v;
}
bool baseForaDoItem(const Contexto& c, Currency base) {
  return difereMaisQue(base, valorOperacao(c), 0.01) && difereMaisQue(base, imp(c).ICMS.vBC, 0.01);
}
std::string textoBaseForaDoItem(const Contexto& c, std::string_view imposto, std::string_view campo, Currency base) {
  return "Rejeição: Base de cálculo do " + std::string(imposto) + " da UF de destino (" + std::string(campo) + " " +
         base.toFixed(2) + ") difere do valor da operação (" + valorOperacao(c).toFixed(2) + ") e da BC do ICMS (" +
         imp(c).ICMS.vBC.toFixed(2) + ") [nItem: ";
}

constexpr Regra kItem[] = {
    {629,
     "629-Rejeição: Valor do Produto difere do produto Valor Unitário de Comercialização e Quantidade Comercial "
     "[nItem: ",
     [](const Contexto& c) {
       const Prod& p = prod(c);
       return c.n.Ide.finNFe == fnNormal && difereMaisQue(p.vUnCom * p.qCom.toDouble(), p.vProd.toDouble(), 0.01);
     }},
    {630,
     "630-Rejeição: Valor do Produto difere do produto Valor Unitário de Tributação e Quantidade Tributável [nItem: ",
     [](const Contexto& c) {
       const Prod& p = prod(c);
       return c.n.Ide.finNFe == fnNormal && difereMaisQue(p.vUnTrib * p.qTrib.toDouble(), p.vProd.toDouble(), 0.01);
     }},
    {528, "528-Rejeição: Valor do ICMS difere do produto BC e Alíquota [nItem: ",
     [](const Contexto& c) {
       const ICMS& i = imp(c).ICMS;
       return ehCST(i.CST, {cst00, cst10, cst20, cst70}) && c.n.Ide.finNFe == fnNormal &&
              difereMaisQue(i.pICMS.toDouble() / 100 * i.vBC.toDouble(), i.vICMS.toDouble(), 0.01);
     }},
    {625, "625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM [nItem: ",
     [](const Contexto& c) { return imp(c).ICMS.motDesICMS == mdiSuframa && c.n.Dest.ISUF.empty(); }},
    {530, "530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal [nItem: ",
     [](const Contexto& c) {
       const ISSQN& i = imp(c).ISSQN;
       return c.n.Emit.IM.empty() && (maiorQueZero(i.vBC) || maiorQueZero(i.vAliq) || maiorQueZero(i.vISSQN) ||
                                      i.cMunFG > 0 || !i.cListServ.empty());
     }},
    {287, "287-Rejeição: Código Município do FG - ISSQN: dígito inválido [nItem: ",
     [](const Contexto& c) { return imp(c).ISSQN.cMunFG > 0 && !ValidarMunicipio(imp(c).ISSQN.cMunFG); }},
    {806, "806-Rejeição: Operação com ICMS-ST sem informação do CEST [nItem: ", semCEST, nullptr, producao,
     "806 - Operação com ICMS-ST sem informação do CEST [nItem: "},
    {0, "Rejeição: CFOP de substituição tributária em item sem ICMS-ST [nItem: ",
     [](const Contexto& c) { return cfopSubstituicao(c) && !comSubstituicao(c); }, textoCfopSubstituicao},
    {0, "Rejeição: Base de cálculo do ICMS da UF de destino difere do valor do item [nItem: ",
     [](const Contexto& c) { return comPartilha(c) && baseForaDoItem(c, grupoPartilha(c).vBCUFDest); },
     [](const Contexto& c) { return textoBaseForaDoItem(c, "ICMS", "vBCUFDest", grupoPartilha(c).vBCUFDest); }},
    {0, "Rejeição: Base de cálculo do FCP da UF de destino difere do valor do item [nItem: ",
     [](const Contexto& c) {
       const Currency base = grupoPartilha(c).vBCFCPUFDest;
       return comPartilha(c) && maiorQueZero(base) && baseForaDoItem(c, base);
     },
     [](const Contexto& c) { return textoBaseForaDoItem(c, "FCP", "vBCFCPUFDest", grupoPartilha(c).vBCFCPUFDest); }},
};

// The first digit of the item's CFOP ('\0' when it has none).
char inicioCFOP(const Contexto& c) {
  const std::string d = platform::onlyDigits(prod(c).CFOP);
  return d.empty() ? '\0' : d[0];
}
bool cfopComecaCom(const Contexto& c, std::string_view digitos) {
  const char i = inicioCFOP(c);
  return i != '\0' && digitos.find(i) != std::string_view::npos;
}
// The recipient's state against the issuer's; a note without either compares nothing.
bool ufsInformadas(const Contexto& c) { return !branco(c.n.Dest.EnderDest.UF) && !branco(c.n.Emit.EnderEmit.UF); }
bool mesmaUF(const Contexto& c) { return ufsInformadas(c) && c.n.Dest.EnderDest.UF == c.n.Emit.EnderEmit.UF; }
bool outraUF(const Contexto& c) { return ufsInformadas(c) && c.n.Dest.EnderDest.UF != c.n.Emit.EnderEmit.UF; }

// The interstate rate is read only from 01/07/2016 against the goods' origin (NT 2015.003 1.40).
constexpr platform::Date kInicioOrigem(2016, 7, 1);

// Within the law's interstate rates a good's origin decides 4 % (imported, 1, 2, 3, 8); for the
// national origins (0, 4, 5, 6, 7) the states decide between 7 % and 12 %.
bool origemNacional(TpcnOrigemMercadoria o) {
  return o == oeNacional || o == oeNacionalProcessosBasicos || o == oeNacionalConteudoImportacaoInferiorIgual40 ||
         o == oeEstrangeiraImportacaoDiretaSemSimilar || o == oeEstrangeiraAdquiridaBrasilSemSimilar;
}

// Both readings of the destination's value the authorities apply: the single base with the
// year's percentage, and the destination's rate over its base less the interstate ICMS of the
// operation's base. A rate difference below zero owes nothing.
bool difereDaPartilha(const Contexto& c) {
  const ICMSUFDest& u = grupoPartilha(c);
  const double unica = std::max(valor(u.vBCUFDest) * (valor(u.pICMSUFDest) - valor(u.pICMSInter)) / 100, 0.0) *
                       valor(u.pICMSInterPart) / 100;
  const double dupla =
      std::max((valor(u.vBCUFDest) * valor(u.pICMSUFDest) - valor(imp(c).ICMS.vBC) * valor(u.pICMSInter)) / 100, 0.0);
  const double v = valor(u.vICMSUFDest);
  return difereMaisQue(v, unica, 0.01) && difereMaisQue(v, dupla, 0.01);
}
bool difereDoFCP(const Contexto& c) {
  const ICMSUFDest& u = grupoPartilha(c);
  const Currency base = maiorQueZero(u.vBCFCPUFDest) ? u.vBCFCPUFDest : u.vBCUFDest;
  return difereMaisQue(valor(u.vFCPUFDest), valor(base) * valor(u.pFCPUFDest) / 100, 0.01);
}

// The CFOP's first digit against idDest: 1 and 5 are operations within the state, 2 and 6 with
// another state (whoever the recipient, where 521 and 523 read only the states and a contributor).
bool cfopForaDoDestino(const Contexto& c) {
  const TpcnDestinoOperacao d = c.n.Ide.idDest;
  return (cfopComecaCom(c, "15") && d != doInterna) || (cfopComecaCom(c, "26") && d != doInterestadual);
}
std::string textoCfopForaDoDestino(const Contexto& c) {
  const std::string cfop = platform::onlyDigits(prod(c).CFOP);
  const std::string d = std::to_string(static_cast<int>(c.n.Ide.idDest) + 1);
  return "Rejeição: CFOP " + cfop + " de operação " + (cfopComecaCom(c, "15") ? "interna" : "interestadual") +
         " incompatível com o destino da operação (idDest " + d + ") [nItem: ";
}

// NF-e items (model 55): the CFOP against the note's direction and destination, and the
// destination state's share. An NFC-e never reaches them: its own rules already refuse any CFOP
// but a few internal exits (725), an entry (706), another state (707), a contributor (789) and a
// note not for a final consumer (716).
constexpr Regra kItemNFe[] = {
    {518, "518-Rejeição: CFOP de entrada para NF-e de saída [nItem: ",
     [](const Contexto& c) { return c.n.Ide.tpNF == tnSaida && cfopComecaCom(c, "123"); }},
    {519, "519-Rejeição: CFOP de saída para NF-e de entrada [nItem: ",
     [](const Contexto& c) { return c.n.Ide.tpNF == tnEntrada && cfopComecaCom(c, "567"); }},
    {521,
     "521-Rejeição: CFOP de Operação Estadual e UF do emitente difere da UF do destinatário para destinatário "
     "contribuinte do ICMS. [nItem: ",
     [](const Contexto& c) { return cfopComecaCom(c, "15") && outraUF(c) && c.n.Dest.indIEDest == inContribuinte; }},
    {523, "523-Rejeição: CFOP não é de Operação Estadual e UF emitente igual a UF destinatário. [nItem: ",
     [](const Contexto& c) { return cfopComecaCom(c, "2367") && mesmaUF(c); }},
    {694, "694-Rejeição: Não informado o grupo de ICMS para a UF de destino [nItem: ",
     [](const Contexto& c) { return devePartilha(c) && !maiorQueZero(imp(c).ICMSUFDest.pICMSInterPart); }},
    // An own rate above the law's interstate one on a sale to another state: 4 % for goods of
    // imported origin (1, 2, 3, 8: Senate Resolution 13/2012), otherwise 7 % from the South and
    // Southeast but ES to the other regions and ES, 12 % for the rest (origins 6 and 7, imported
    // goods without a national equal, keep these). Goods delivered in a state other than the
    // issuer's follow that state's rules.
    {693, "693-Rejeição: Alíquota de ICMS superior a definida para a operação interestadual [nItem: ",
     [](const Contexto& c) {
       const NFe& n = c.n;
       const ICMS& i = imp(c).ICMS;
       if (n.Ide.tpNF != tnSaida || n.Ide.idDest != doInterestadual || n.Ide.finNFe != fnNormal) return false;
       if (porCSOSN(c) || !cobraIcmsProprio(i.CST) || !ufsInformadas(c)) return false;
       if (!branco(n.Entrega.UF) && n.Entrega.UF != n.Emit.EnderEmit.UF) return false;
       const double teto = aliquotaInterestadual(n.Emit.EnderEmit.UF, n.Dest.EnderDest.UF, static_cast<int>(i.orig));
       return i.pICMS > Currency::fromDouble(teto);
     }},
    {697, "697-Rejeição: Alíquota interestadual do ICMS com origem diferente do previsto [nItem: ",
     [](const Contexto& c) {
       if (!comPartilha(c) || c.n.Ide.dEmi.date < kInicioOrigem) return false;
       const double inter = valor(grupoPartilha(c).pICMSInter);
       const bool importada = origemImportada(static_cast<int>(imp(c).ICMS.orig));
       return (inter == 4 && !importada) || ((inter == 7 || inter == 12) && importada);
     }},
    {698, "698-Rejeição: Alíquota interestadual do ICMS incompatível com as UF envolvidas na operação [nItem: ",
     [](const Contexto& c) {
       const NFe& n = c.n;
       if (!comPartilha(c) || n.Ide.finNFe == fnDevolucao || n.Ide.tpNF == tnEntrada) return false;
       if (!origemNacional(imp(c).ICMS.orig) || !ufsInformadas(c)) return false;
       const double lei = aliquotaInterestadual(n.Emit.EnderEmit.UF, n.Dest.EnderDest.UF, oeNacional);
       return grupoPartilha(c).pICMSInter != Currency::fromDouble(lei);
     }},
    {699,
     "699-Rejeição: Percentual do ICMS Interestadual para a UF de destino difere do previsto para o ano da Data "
     "de Emissão [nItem: ",
     [](const Contexto& c) {
       const int ano = c.n.Ide.dEmi.date.year;
       return comPartilha(c) && ano >= 2016 &&
              grupoPartilha(c).pICMSInterPart != Currency::fromInt(percentualPartilhaDestino(ano));
     }},
    {815, "815-Rejeição: Valor do ICMS Interestadual para UF de Destino difere do calculado [nItem: ",
     [](const Contexto& c) { return comPartilha(c) && difereDaPartilha(c); }},
    {793,
     "793-Rejeição: Valor do ICMS relativo ao Fundo de Combate à Pobreza na UF de destino difere do calculado "
     "[nItem: ",
     [](const Contexto& c) { return comPartilha(c) && difereDoFCP(c); }},
    {0, "Rejeição: CFOP incompatível com o destino da operação (idDest) [nItem: ", cfopForaDoDestino,
     textoCfopForaDoDestino},
};

// Layout 4.00 or more.
constexpr Regra kItem400[] = {
    {611, "611-Rejeição: GTIN (cEAN) inválido [nItem: ",
     [](const Contexto& c) { return comGTIN(prod(c).cEAN) && !GTINValidoNoDocumento(prod(c).cEAN); }},
    {882, "882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: ",
     [](const Contexto& c) { return comGTIN(prod(c).cEAN) && !PrefixoGTINValidoNoDocumento(prod(c).cEAN); }},
    {885, "885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável [nItem: ",
     [](const Contexto& c) { return comGTIN(prod(c).cEAN) && semGTIN(prod(c).cEANTrib); }},
    {612, "612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem: ",
     [](const Contexto& c) { return comGTIN(prod(c).cEANTrib) && !GTINValidoNoDocumento(prod(c).cEANTrib); }},
    {884, "884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem: ",
     [](const Contexto& c) { return comGTIN(prod(c).cEANTrib) && !PrefixoGTINValidoNoDocumento(prod(c).cEANTrib); }},
    {886, "886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN [nItem: ",
     [](const Contexto& c) { return comGTIN(prod(c).cEANTrib) && semGTIN(prod(c).cEAN); }},
    {879, "879-Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do Fabricante [nItem: ",
     [](const Contexto& c) { return prod(c).indEscala == ieNaoRelevante && prod(c).CNPJFab.empty(); }},
    {489, "489-Rejeição: CNPJFab informado inválido (DV ou zeros) [nItem: ",
     [](const Contexto& c) { return !prod(c).CNPJFab.empty() && !ValidarCNPJ(prod(c).CNPJFab); }},
    {854, "854-Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado [nItem: ",
     [](const Contexto& c) { return prod(c).comb.cProdANP == kGLP && platform::upper(prod(c).uTrib) != "KG"; }},
};

// Each batch of the item.
constexpr Regra kLote[] = {
    {877, "877-Rejeição: Data de fabricação maior que a data de processamento [nItem: ",
     [](const Contexto& c) { return ms(c.lote->dFab) > ms(c.n.Ide.dEmi); }},
    {870, "870-Rejeição: Data de validade incompatível com data de fabricação [nItem: ",
     [](const Contexto& c) { return ms(c.lote->dFab) > ms(c.lote->dVal); }},
};

// Each medicine of the item.
constexpr Regra kMedicamento[] = {
    {873, "873-Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade [nItem: ",
     [](const Contexto& c) {
       const Ide& ide = c.n.Ide;
       return !c.med->cProdANVISA.empty() && prod(c).rastro.Count() == 0 && ide.finNFe == fnNormal &&
              ide.indPres != pcInternet && ide.indPres != pcTeleatendimento &&
              !ehUmDe(prod(c).CFOP, {"5922", "6922", "5118", "6118", "5119", "6119", "5120", "6120"}) &&
              ide.tpNF == tnSaida;
     }},
};

constexpr Regra kCombustivel[] = {
    {461,
     "461-Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto diferente de GLP "
     "[nItem: ",
     [](const Contexto& c) {
       const Comb& k = prod(c).comb;
       return k.cProdANP != kGLP && (maiorQueZero(k.pGLP) || maiorQueZero(k.pGNn) || maiorQueZero(k.pGNi));
     }},
    {855,
     "855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de 100 [nItem: ",
     [](const Contexto& c) {
       const Comb& k = prod(c).comb;
       return k.cProdANP == kGLP && mais(mais(k.pGLP, k.pGNn), k.pGNi) != Currency::fromInt(100);
     }},
};

constexpr Regra kUFConsumo[] = {
    {772, "772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente",
     [](const Contexto& c) {
       const std::string& uf = c.n.Emit.EnderEmit.UF;
       return !c.combustivelOutraUF && c.n.Ide.idDest == doInterestadual && c.n.Dest.EnderDest.UF == uf &&
              c.n.Dest.CNPJCPF != c.n.Emit.CNPJCPF && c.n.Entrega.UF == uf;
     }},
};

const ICMSTot& T(const Contexto& c) { return c.n.Total.ICMSTot; }
bool modelo55(const Contexto& c) { return c.n.Ide.modelo == 55; }

// Totals spread over items by the issuing program (freight, insurance, discount, taxes) are
// rounded item by item, and the authority accepts a sum one cent off the total: so do these rules.
constexpr double kTolerancia = 0.01;

constexpr Regra kTotais[] = {
    {531, "531-Rejeição: Total da BC ICMS difere do somatório dos itens", [](const Contexto& c) { return c.s.vBC != T(c).vBC; }},
    {532, "532-Rejeição: Total do ICMS difere do somatório dos itens",
     [](const Contexto& c) { return c.s.vICMS != T(c).vICMS; }},
    {795, "795-Rejeição: Total do ICMS desonerado difere do somatório dos itens",
     [](const Contexto& c) { return c.s.vICMSDeson != T(c).vICMSDeson; }},
    {533, "533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens",
     [](const Contexto& c) { return c.s.vBCST != T(c).vBCST; }},
    {534, "534-Rejeição: Total do ICMS-ST difere do somatório dos itens", [](const Contexto& c) { return c.s.vST != T(c).vST; }},
    {564, "564-Rejeição: Total do Produto / Serviço difere do somatório dos itens",
     [](const Contexto& c) { return difereMaisQue(c.s.vProd, T(c).vProd, 0.009); }},
    {535, "535-Rejeição: Total do Frete difere do somatório dos itens",
     [](const Contexto& c) { return difereMaisQue(c.s.vFrete, T(c).vFrete, kTolerancia); }},
    {536, "536-Rejeição: Total do Seguro difere do somatório dos itens", [](const Contexto& c) { return difereMaisQue(c.s.vSeg, T(c).vSeg, kTolerancia); }},
    {537, "537-Rejeição: Total do Desconto difere do somatório dos itens",
     [](const Contexto& c) { return difereMaisQue(c.s.vDesc, T(c).vDesc, kTolerancia); }},
    {601, "601-Rejeição: Total do II difere do somatório dos itens", [](const Contexto& c) { return difereMaisQue(c.s.vII, T(c).vII, kTolerancia); }},
    {538, "538-Rejeição: Total do IPI difere do somatório dos itens", [](const Contexto& c) { return c.s.vIPI != T(c).vIPI; }},
    {602, "602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS",
     [](const Contexto& c) { return difereMaisQue(c.s.vPIS, T(c).vPIS, kTolerancia); }},
    {603, "603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS",
     [](const Contexto& c) { return difereMaisQue(c.s.vCOFINS, T(c).vCOFINS, kTolerancia); }},
    {604, "604-Rejeição: Total do vOutro difere do somatório dos itens",
     [](const Contexto& c) { return difereMaisQue(c.s.vOutro, T(c).vOutro, kTolerancia); }},
    {608, "608-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ISSQN",
     [](const Contexto& c) { return c.s.vPISServ != c.n.Total.ISSQNtot.vPIS; }},
    {609, "609-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ISSQN",
     [](const Contexto& c) { return c.s.vCOFINSServ != c.n.Total.ISSQNtot.vCOFINS; }},
    {861, "861-Rejeição: Total do FCP difere do somatório dos itens", [](const Contexto& c) { return c.s.vFCP != T(c).vFCP; }},
    {862, "862-Rejeição: Total do FCP ST difere do somatório dos itens",
     [](const Contexto& c) { return modelo55(c) && c.s.vFCPST != T(c).vFCPST; }},
    {859, "859-Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do somatório dos itens",
     [](const Contexto& c) { return modelo55(c) && c.s.vFCPSTRet != T(c).vFCPSTRet; }},
    {863, "863-Rejeição: Total do IPI devolvido difere do somatório dos itens",
     [](const Contexto& c) { return modelo55(c) && c.s.vIPIDevol != T(c).vIPIDevol; }},
    {610, "610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.",
     [](const Contexto& c) {
       const Currency vNF = T(c).vNF;
       return !c.importacao && c.totalEsperado != vNF && difereMaisQue(c.totalEsperado, vNF, kTolerancia) &&
              difereMaisQue(mais(c.totalEsperado, c.s.vICMSDeson), vNF, kTolerancia);
     }},
    {685, "685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens",
     [](const Contexto& c) { return c.s.vTotTrib != T(c).vTotTrib; }},
};

bool nfce(const Contexto& c) { return c.n.Ide.modelo == 65; }
bool layout400(const Contexto& c) { return c.n.infNFe.Versao >= 4.0; }
// Normal and complementary notes of layout 4.00 or more.
bool pagamentosDaVenda(const Contexto& c) {
  return layout400(c) && (c.n.Ide.finNFe == fnNormal || c.n.Ide.finNFe == fnComplementar);
}
bool algumSemPagamento(const Contexto& c) {
  for (const pagCollectionItem& p : c.n.pag)
    if (p.tPag == fpSemPagamento) return true;
  return false;
}

// Each row carries its branch: an NFC-e below layout 4.00 has only 767; from 4.00 on, sales
// (normal or complementary) the rest, returns the per-payment 871, adjustments none.
constexpr Regra kPagamento[] = {
    {767, "767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal",
     [](const Contexto& c) { return nfce(c) && !layout400(c) && c.totalPagamentos != T(c).vNF; }},
    {899, "899-Rejeição: Informado incorretamente o campo meio de pagamento",
     [](const Contexto& c) { return nfce(c) && pagamentosDaVenda(c) && algumSemPagamento(c); }},
    {865, "865-Rejeição: Total dos pagamentos menor que o total da nota",
     [](const Contexto& c) { return nfce(c) && pagamentosDaVenda(c) && T(c).vNF > c.totalPagamentos; }},
    {866, "866-Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o total da nota",
     [](const Contexto& c) {
       return pagamentosDaVenda(c) && c.n.pag.vTroco == Currency() &&
              c.totalPagamentos > T(c).vNF;
     }},
    {869, "869-Rejeição: Valor do troco incorreto",
     [](const Contexto& c) {
       return pagamentosDaVenda(c) && maiorQueZero(c.n.pag.vTroco) &&
              T(c).vNF != menos(c.totalPagamentos, c.n.pag.vTroco);
     }},
};

// Each payment.
constexpr Regra kPagamentoCada[] = {
    {904, "904-Rejeição: Informado indevidamente campo valor de pagamento",
     [](const Contexto& c) { return c.pagamento->tPag == fpSemPagamento && c.pagamento->vPag != Currency(); }},
    {871, "871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento",
     [](const Contexto& c) {
       return layout400(c) && c.n.Ide.finNFe == fnDevolucao && c.pagamento->tPag != fpSemPagamento;
     }},
};

}  // namespace

Tabela regrasItemTodos() { return kItemTodos; }
Tabela regrasItemNFCe() { return kItemNFCe; }
Tabela regrasItem() { return kItem; }
Tabela regrasItemNFe() { return kItemNFe; }
Tabela regrasItem400() { return kItem400; }
Tabela regrasLote() { return kLote; }
Tabela regrasMedicamento() { return kMedicamento; }
Tabela regrasCombustivel() { return kCombustivel; }
Tabela regrasUFConsumo() { return kUFConsumo; }
Tabela regrasTotais() { return kTotais; }
Tabela regrasPagamento() { return kPagamento; }
Tabela regrasPagamentoCada() { return kPagamentoCada; }

}  // namespace fiscal::regras
