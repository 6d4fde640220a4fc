// Every business rule, one row each: a valid note with one field changed so that the rule fails
// (the exact text expected, other lines included when the change cannot help giving them) and
// one beside it that the rule lets through.

#include <vector>

#include "fiscal/component/rules/validador_regras.h"
#include "tests/fiscal/component/rules/regras_teste.h"

namespace fiscal::teste {
namespace {

using nfe::NFe;
using Mudanca = void (*)(NFe&, ConfiguracoesNFe&);

// One row describes two separate notes: falha and passa each change their own fresh copy of the
// same valid note, so the second never sees what the first did. The rule in codigo must speak on
// the first and stay silent on the second. A codigo of 0 marks a check whose text carries no
// number; such a row is recognised by the start of its last expected line instead.
struct Caso {
  int codigo;
  bool nfce;  // changes the valid NFC-e, else the valid NF-e
  // Both changes are plain function pointers, so a row's lambda cannot capture anything. What it
  // needs has to come from the note, the configuration or a constant or function visible here.
  Mudanca falha;
  Mudanca passa;
  // The lines are compared whole and in the order the validator gives them, without their line
  // ends, which the test adds. The list must not be empty: the test reads its first line for the
  // trace and, when codigo is 0, its last one for the search.
  std::vector<std::string> linhas;  // the failing note's lines
  // Needed where the fault is a disagreement between the key and the fields. Row 502 changes nNF
  // to 1235 and row 253 alters the key's last digit; making the key anew would repair both and the
  // rule would have nothing to refuse. It holds for the passing note as well as the failing one.
  bool chaveFixa = false;           // the key is not made anew from the changed fields
};

// These two names stand for the values of Caso::nfce, so that a row reads as a document model
// rather than as a bare true or false.
constexpr bool kNFe = false;
constexpr bool kNFCe = true;
// Used as the passing change when the valid note itself is the counterexample. The row then shows
// that the rule is silent on the unchanged note, not where its limit lies.
void nada(NFe&, ConfiguracoesNFe&) {}

// A GTIN-13 of 12 digits and its check digit.
std::string gtin13(std::string d) {
  // Weights run 1, 3, 1, 3 from the left, which is right only for 12 digits; other lengths and
  // characters that are not digits are not checked. For "381000000001" the sum is 3 + 8×3 + 1 +
  // 1×3 = 31.
  int soma = 0;
  for (size_t i = 0; i < d.size(); ++i) soma += (d[i] - '0') * (i % 2 ? 3 : 1);
  // The digit completes the sum to the next multiple of ten: 31 gives 10 − 1 = 9, hence
  // "3810000000019". The outer % 10 matters when the sum already ends in 0, where 10 − 0 would
  // otherwise append two characters instead of "0".
  return d + std::to_string((10 - soma % 10) % 10);
}

// Appends one instalment, so calls made one after another set the order in which due dates are
// compared. Nothing is checked here: an empty number, a missing date or a sum that does not match
// the invoice are passed through on purpose by the rows for 857, 894, 867 and 872.
void comParcela(NFe& n, const char* nDup, platform::DateTime venc, double v) {
  auto& d = n.Cobr.Dup.New();
  d.nDup = nDup;
  d.dVenc = venc;
  d.vDup = C(v);
}
// The three amounts are stored as given and the net is not computed from the other two. Rows that
// test something else must therefore pass a consistent set such as 3, 0, 3, or 896 joins their
// expected lines.
void comFatura(NFe& n, double orig, double desc, double liq) {
  n.Cobr.Fat.nFat = "1";
  n.Cobr.Fat.vOrig = C(orig);
  n.Cobr.Fat.vDesc = C(desc);
  n.Cobr.Fat.vLiq = C(liq);
}
// Adds exactly one empty reference, the count that satisfies both neighbours: none would raise 254
// and two would raise 255. Callers then fill NFref[0], so this must run before they index it.
void complementar(NFe& n) {
  n.Ide.finNFe = fnComplementar;
  n.Ide.NFref.New();
}
// Supplies what a home delivery demands besides its indicator: a named carrier, without which 786
// answers, and a recipient's street, without which 787 does. Rows that want one of those faults
// call this first and then blank the single field.
void entregaDomicilio(NFe& n) {
  n.Ide.indPres = pcEntregaDomicilio;
  n.Transp.Transporta.CNPJCPF = nfetest::kCNPJDestinatario;
  n.Transp.Transporta.xNome = "TRANSPORTES LTDA";
  n.Dest.EnderDest.xLgr = "RUA DO CLIENTE";
}
void glp(NFe& n, const char* uTrib, double a, double b, double c) {
  auto& p = n.Det[0].Prod;
  p.comb.cProdANP = 210203001;
  p.uTrib = uTrib;
  p.comb.pGLP = C(a);
  p.comb.pGNn = C(b);
  p.comb.pGNi = C(c);
}
// Returns a reference into the note, so writing through it changes the note: true selects the
// delivery place, false the pick-up place.
nfe::Local& lugar(NFe& n, bool entrega) { return entrega ? n.Entrega : n.Retirada; }
// Sets just the three fields that the municipality rules look at in these rows. The name counts
// too: the 276 row passes with a wrong check digit once xMun is empty.
void local(NFe& n, bool entrega, const char* UF, int cMun, const char* xMun) {
  nfe::Local& l = lugar(n, entrega);
  l.UF = UF;
  l.cMun = cMun;
  l.xMun = xMun;
}
// The reference points into the note itself, so assignments through it stick. It is fetched again
// at each use, which lets a row replace the whole note first and then go on to adjust its totals.
nfe::ICMSTot& T(NFe& n) { return n.Total.ICMSTot; }
// Reaches the first item only and needs the note to have one. The valid notes used here have a
// single item, as the "[nItem: 1]" texts reflect, so a change through this is the whole of the
// items' side of a total.
nfe::Prod& P(NFe& n) { return n.Det[0].Prod; }
// Same first item as P, on its tax side. A value changed here usually has a counterpart in T, and
// leaving that one behind adds a line from the totals rules.
nfe::Imposto& I(NFe& n) { return n.Det[0].Imposto; }

// The first two digits of a municipality code are its state, here 33 against São Paulo's 35. The
// code itself is well formed, so it sets off the rules about the state and not those about the
// check digit.
constexpr int kRio = 3304557;
// Still begins with 35, so the state agrees with a São Paulo issuer and only the last digit is
// wrong. That is why the rows using it expect the check digit line (270, 272, 276, 278) without
// the one about the state.
constexpr int kSaoPauloDigitoErrado = 3550309;

// The interstate note's share group and totals with new values.
void partilha(NFe& n, double pICMSInter, double vICMSUFDest) {
  // Only the rate inside the destination group changes here; the item's own rate is left to
  // comIcmsProprio. Rows wanting a consistent note call both with the same rate, while a row after
  // a mismatch calls just one.
  I(n).ICMSUFDest.pICMSInter = C(pICMSInter);
  // The chained assignment writes the same amount to the item and to the note's total, which agree
  // because there is one item. The caller computes the amount: with a base of 3.00 and 20 % inside
  // the destination it is 3.00 × (20 − rate) %.
  I(n).ICMSUFDest.vICMSUFDest = T(n).vICMSUFDest = C(vICMSUFDest);
}
// The amount has to be the base of 3.00 times the rate, for instance 3.00 × 7 % = 0.21, or 528
// would answer as well. It goes to the item and the total together so that 532 keeps quiet.
void comIcmsProprio(NFe& n, double pICMS, double vICMS) {
  I(n).ICMS.pICMS = C(pICMS);
  I(n).ICMS.vICMS = T(n).vICMS = C(vICMS);
}
// The interstate note to a person in Salvador: 7 % from São Paulo, Bahia's 20 % inside.
void paraBahia(NFe& n) {
  // Replaces the whole note, so this must be the first change a row makes; fields set before it
  // would be lost.
  n = nfeInterestadualValida();
  n.Dest.EnderDest.UF = "BA";
  // The municipality moves together with the state: 29 is Bahia's prefix, matching UF "BA".
  n.Dest.EnderDest.cMun = 2927408;
  n.Dest.EnderDest.xMun = "SALVADOR";
  n.Dest.EnderDest.CEP = 40010000;
  // The lower interstate rate changes three amounts at once: the own tax becomes 3.00 × 7 % = 0.21
  // and the destination's share 3.00 × (20 − 7) % = 0.39. Changing the rate without the share
  // would bring 815 into rows that are about the rate alone.
  comIcmsProprio(n, 7, 0.21);
  partilha(n, 7, 0.39);
}
// Goods under tax substitution: the ICMS retained before (CST 60), or CST 90 carrying an ST base.
void comCST60(NFe& n) { I(n).ICMS.CST = cst60; }
// The note and the web services of the test environment.
void homologacao(NFe& n, ConfiguracoesNFe& c) {
  // Note and service must name the same environment. Switching only one of them raises 252, as
  // that rule's own row does.
  n.Ide.tpAmb = taHomologacao;
  c.WebServices().setAmbiente(taHomologacao);
}
// The retained base is written to the item and to the total so that 533 does not answer. With CST
// 90 it is this base that makes the item count as substitution: the rows for 806 and for CFOP 5403
// use plain CST 90 as the contrary case.
void comCST90eST(NFe& n) {
  I(n).ICMS.CST = cst90;
  I(n).ICMS.vBCST = T(n).vBCST = C(3);
}

// The table is built once, on the first call, and both tests that walk it share the same constant
// object. Row order carries no meaning since each row starts from a fresh note and fresh settings.
// Several rows may share a code when a rule has more than one way to fail.
const std::vector<Caso>& casos() {
  static const std::vector<Caso> k = {
      // ---- common rules ----
      {701, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.infNFe.Versao = 3.0; },
       [](NFe& n, ConfiguracoesNFe&) { n.infNFe.Versao = 3.10; },
       {"701-Rejeição: Versão inválida", "768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento"}},
      {502, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.nNF = 1235; }, nada,
       {"502-Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos correspondentes"},
       true},
      {897, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.cNF = n.Ide.nNF; },
       [](NFe& n, ConfiguracoesNFe&) { n.Ide.cNF = n.Ide.nNF + 1; },
       {"897-Rejeição: Código numérico em formato inválido "}},
      {897, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.cNF = 12345678; },
       [](NFe& n, ConfiguracoesNFe&) { n.Ide.cNF = 12345679; }, {"897-Rejeição: Código numérico em formato inválido "}},
      {226, kNFe, [](NFe&, ConfiguracoesNFe& c) { c.WebServices().setUF("RJ"); }, nada,
       {"226-Rejeição: Código da UF do Emitente diverge da UF autorizadora"}},
      {703, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.dEmi = minutosDeAgora(6); },
       [](NFe& n, ConfiguracoesNFe&) { n.Ide.dEmi = minutosDeAgora(4); },
       {"703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento"}},
      {228, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.dEmi = diasDeAgora(-31); },
       [](NFe& n, ConfiguracoesNFe&) { n.Ide.dEmi = diasDeAgora(-29); }, {"228-Rejeição: Data de Emissão muito atrasada"}},
      // Every field agrees but the check digit.
      {253, kNFe,
       [](NFe& n, ConfiguracoesNFe&) { n.infNFe.ID.back() = n.infNFe.ID.back() == '0' ? '1' : '0'; }, nada,
       {"253-Rejeição: Digito Verificador da chave de acesso composta inválida"}, true},
      {270, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.cMunFG = kSaoPauloDigitoErrado; }, nada,
       {"270-Rejeição: Código Município do Fato Gerador: dígito inválido"}},
      {271, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.cMunFG = kRio; }, nada,
       {"271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente"}},
      {570, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.tpEmis = teSVCAN; },
       [](NFe& n, ConfiguracoesNFe& c) {
         // The note's emission type and the component's configured form have to move together.
         // With only the note changed, 570 answers, and with only the configuration changed, 571
         // or 713 does, as the following rows show.
         n.Ide.tpEmis = teSVCAN;
         c.Geral().setFormaEmissao(teSVCAN);
       },
       {"570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC"}},
      {571, kNFe, [](NFe&, ConfiguracoesNFe& c) { c.Geral().setFormaEmissao(teSCAN); },
       [](NFe& n, ConfiguracoesNFe& c) {
         n.Ide.tpEmis = teSCAN;
         c.Geral().setFormaEmissao(teSCAN);
       },
       {"571-Rejeição: Tipo de Emissão informado diferente de 3 para contingência SCAN"}},
      {713, kNFe, [](NFe&, ConfiguracoesNFe& c) { c.Geral().setFormaEmissao(teSVCRS); },
       [](NFe& n, ConfiguracoesNFe& c) {
         n.Ide.tpEmis = teSVCRS;
         c.Geral().setFormaEmissao(teSVCRS);
       },
       {"713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada"}},
      {252, kNFe, [](NFe&, ConfiguracoesNFe& c) { c.WebServices().setAmbiente(taHomologacao); }, nada,
       {"252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da NF-e difere do "
        "ambiente do Web Service)"}},
      {370, kNFe,
       [](NFe& n, ConfiguracoesNFe& c) {
         // The configured form follows tpEmis so that 570 stays out and 370 is the single line.
         // The passing note keeps a detached issue, though by the taxpayer and with normal
         // emission.
         n.Ide.procEmi = peAvulsaFisco;
         n.Ide.tpEmis = teSVCAN;
         c.Geral().setFormaEmissao(teSVCAN);
       },
       [](NFe& n, ConfiguracoesNFe&) { n.Ide.procEmi = peAvulsaContribuinte; },
       {"370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido"}},
      {556, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.xJust = "FALHA NA INTERNET"; },
       [](NFe& n, ConfiguracoesNFe&) {
         // A justification belongs with a contingency type: the same text that 556 refuses under
         // normal emission is accepted here.
         n.Ide.tpEmis = teContingencia;
         n.Ide.xJust = "FALHA NA INTERNET";
       },
       {"556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal"}},
      {556, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.dhCont = minutosDeAgora(-30); }, nada,
       {"556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal"}},
      {557, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.tpEmis = teFSDA; },
       [](NFe& n, ConfiguracoesNFe&) {
         n.Ide.tpEmis = teFSDA;
         n.Ide.xJust = "FALHA NA INTERNET";
       },
       {"557-A Justificativa de entrada em contingência deve ser informada"}},
      {558, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The justification is filled in so that 557 has nothing to say and the entry time alone
         // is at fault. Six minutes ahead of the receipt fails and four pass, so the tolerance
         // lies between them, as it does for the emission time in row 703.
         n.Ide.tpEmis = teContingencia;
         n.Ide.xJust = "FALHA NA INTERNET";
         n.Ide.dhCont = minutosDeAgora(6);
       },
       [](NFe& n, ConfiguracoesNFe&) {
         n.Ide.tpEmis = teContingencia;
         n.Ide.xJust = "FALHA NA INTERNET";
         n.Ide.dhCont = minutosDeAgora(4);
       },
       {"558-Rejeição: Data de entrada em contingência posterior a data de recebimento"}},
      {569, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The age limit is bracketed by one day on each side of thirty: 31 days back is refused
         // and 29 accepted. The exact thirtieth day is not tested here.
         n.Ide.tpEmis = teContingencia;
         n.Ide.xJust = "FALHA NA INTERNET";
         n.Ide.dhCont = diasDeAgora(-31);
       },
       [](NFe& n, ConfiguracoesNFe&) {
         n.Ide.tpEmis = teContingencia;
         n.Ide.xJust = "FALHA NA INTERNET";
         n.Ide.dhCont = diasDeAgora(-29);
       },
       {"569-Rejeição: Data de entrada em contingência muito atrasada"}},
      // The key made anew carries the invalid CNPJ, which the key's own check refuses too.
      {207, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Emit.CNPJCPF = "11222333000182"; },
       [](NFe& n, ConfiguracoesNFe&) { n.Emit.CNPJCPF = nfetest::kCPFValido; },
       {"253-Rejeição: Digito Verificador da chave de acesso composta inválida",
        "207-Rejeição: CNPJ do emitente inválido"}},
      {272, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Emit.EnderEmit.cMun = kSaoPauloDigitoErrado; }, nada,
       {"272-Rejeição: Código Município do Emitente: dígito inválido"}},
      {273, kNFe,
       [](NFe& n, ConfiguracoesNFe& c) {
         // The service moves to RJ along with the municipality so that 226 stays quiet, although
         // that setting alone raises it in its own row. What remains is a Rio municipality against
         // the issuer's unchanged state, which is 273.
         c.WebServices().setUF("RJ");
         n.Emit.EnderEmit.cMun = kRio;
       },
       nada, {"273-Rejeição: Código Município do Emitente: difere da UF do emitente"}},
      {229, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Emit.IE = ""; }, nada,
       {"229-Rejeição: IE do emitente não informada", "209-Rejeição: IE do emitente inválida "}},
      {209, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Emit.IE = "110.042.490.115"; },
       [](NFe& n, ConfiguracoesNFe&) { n.Emit.IE = "110042490114"; }, {"209-Rejeição: IE do emitente inválida "}},
      {208, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Dest.CNPJCPF = "11444777000162"; },
       [](NFe& n, ConfiguracoesNFe&) { n.Dest.CNPJCPF = "11.444.777/0001-61"; },
       {"208-Rejeição: CNPJ do destinatário inválido"}},
      // Abroad: 276 is skipped and 277 expects 99.
      {513, kNFe, [](NFe& n, ConfiguracoesNFe&) { local(n, false, "EX", 1234567, "EXTERIOR"); },
       [](NFe& n, ConfiguracoesNFe&) { local(n, false, "EX", 9999999, "EXTERIOR"); },
       {"513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\"",
        "277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada"}},
      {276, kNFe, [](NFe& n, ConfiguracoesNFe&) { local(n, false, "SP", kSaoPauloDigitoErrado, "SAO PAULO"); },
       [](NFe& n, ConfiguracoesNFe&) { local(n, false, "SP", kSaoPauloDigitoErrado, ""); },
       {"276-Rejeição: Código Município do Local de Retirada: dígito inválido"}},
      {277, kNFe, [](NFe& n, ConfiguracoesNFe&) { local(n, false, "SP", kRio, "RIO DE JANEIRO"); },
       [](NFe& n, ConfiguracoesNFe&) { local(n, false, "RJ", kRio, "RIO DE JANEIRO"); },
       {"277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada"}},
      {515, kNFe, [](NFe& n, ConfiguracoesNFe&) { local(n, true, "EX", 1234567, "EXTERIOR"); },
       [](NFe& n, ConfiguracoesNFe&) { local(n, true, "EX", 9999999, "EXTERIOR"); },
       {"515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\"",
        "279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega"}},
      {278, kNFe, [](NFe& n, ConfiguracoesNFe&) { local(n, true, "SP", kSaoPauloDigitoErrado, "SAO PAULO"); },
       [](NFe& n, ConfiguracoesNFe&) { local(n, true, "SP", nfetest::kSaoPaulo, "SAO PAULO"); },
       {"278-Rejeição: Código Município do Local de Entrega: dígito inválido"}},
      {279, kNFe, [](NFe& n, ConfiguracoesNFe&) { local(n, true, "SP", kRio, "RIO DE JANEIRO"); },
       [](NFe& n, ConfiguracoesNFe&) { local(n, true, "SP", 0, ""); },
       {"279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega"}},
      {542, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Transp.Transporta.CNPJCPF = "11444777000162"; },
       [](NFe& n, ConfiguracoesNFe&) { n.Transp.Transporta.CNPJCPF = "1144477700016"; },
       {"542-Rejeição: CNPJ do Transportador inválido"}},
      {543, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Transp.Transporta.CNPJCPF = "123.456.789-08"; },
       [](NFe& n, ConfiguracoesNFe&) { n.Transp.Transporta.CNPJCPF = "123.456.789-09"; },
       {"543-Rejeição: CPF do Transportador inválido"}},
      {559, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Transp.Transporta.IE = "110.042.490.114"; },
       [](NFe& n, ConfiguracoesNFe&) {
         // The registration number is checked by the rules of a state, so without UF the failing
         // note draws 544 besides 559. Adding SP settles both with the same number.
         n.Transp.Transporta.IE = "110.042.490.114";
         n.Transp.Transporta.UF = "SP";
       },
       {"559-Rejeição: UF do Transportador não informada", "544-Rejeição: IE do Transportador inválida"}},
      {544, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         n.Transp.Transporta.IE = "110.042.490.115";
         n.Transp.Transporta.UF = "SP";
       },
       [](NFe& n, ConfiguracoesNFe&) { n.Transp.Transporta.UF = "SP"; },
       {"544-Rejeição: IE do Transportador inválida"}},

      // ---- NFC-e document ----
      {704, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.dEmi = minutosDeAgora(-6); },
       [](NFe& n, ConfiguracoesNFe&) { n.Ide.dEmi = minutosDeAgora(-4); },
       {"704-Rejeição: NFC-e com Data-Hora de emissão atrasada"}},
      {704, kNFCe,
       [](NFe& n, ConfiguracoesNFe& c) {
         // Shows that the late emission rule still applies under a contingency service. The
         // configured form is set too, so 570 stays silent, but 783 cannot be avoided because an
         // NFC-e is refused on that service anyway.
         n.Ide.tpEmis = teSVCAN;
         c.Geral().setFormaEmissao(teSVCAN);
         n.Ide.dEmi = minutosDeAgora(-6);
       },
       [](NFe& n, ConfiguracoesNFe&) {
         // Off-line issue is the exception to the lateness rule: a note an hour old passes here,
         // where six minutes are too many for the others. It needs the justification that 557 asks
         // for.
         n.Ide.tpEmis = teOffLine;
         n.Ide.xJust = "FALHA NA INTERNET";
         n.Ide.dEmi = minutosDeAgora(-60);
       },
       {"704-Rejeição: NFC-e com Data-Hora de emissão atrasada", "783-Rejeição: NFC-e não é autorizada pela SVC"}},
      {705, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.dSaiEnt = minutosDeAgora(-1); }, nada,
       {"705-Rejeição: NFC-e com data de entrada/saída"}},
      {706, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.tpNF = tnEntrada; }, nada,
       {"706-Rejeição: NFC-e para operação de entrada"}},
      {707, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.idDest = doInterestadual; }, nada,
       {"707-NFC-e para operação interestadual ou com o exterior"}},
      {709, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.tpImp = tiRetrato; },
       [](NFe& n, ConfiguracoesNFe&) { n.Ide.tpImp = tiMsgEletronica; },
       {"709-Rejeição: NFC-e com formato de DANFE inválido"}},
      {782, kNFCe,
       [](NFe& n, ConfiguracoesNFe& c) {
         // Both sides say SCAN, so 571 is satisfied and the refusal comes only from the document
         // model.
         n.Ide.tpEmis = teSCAN;
         c.Geral().setFormaEmissao(teSCAN);
       },
       nada, {"782-Rejeição: NFC-e não é autorizada pelo SCAN"}},
      {783, kNFCe,
       [](NFe& n, ConfiguracoesNFe& c) {
         // Complements the second 704 row, where the other contingency service drew the same 783
         // line: here the emission time is left valid, so 783 stands alone.
         n.Ide.tpEmis = teSVCRS;
         c.Geral().setFormaEmissao(teSVCRS);
       },
       nada, {"783-Rejeição: NFC-e não é autorizada pela SVC"}},
      // A return also refuses its cash payment.
      {715, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.finNFe = fnDevolucao; }, nada,
       {"715-Rejeição: Rejeição: NFC-e com finalidade inválida",
        "871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento"}},
      {716, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.indFinal = cfNao; }, nada,
       {"716-Rejeição: NFC-e em operação não destinada a consumidor final"}},
      {717, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.indPres = pcInternet; },
       [](NFe& n, ConfiguracoesNFe&) { entregaDomicilio(n); }, {"717-Rejeição: NFC-e em operação não presencial"}},
      // The list of states refusing home delivery holds only a placeholder: no real state fails.
      {785, kNFCe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The delivery data come first so that 786 and 787 are satisfied. The invented state then
         // disagrees with the issuer's municipality and cannot validate its registration number,
         // which is where the three lines before 785 come from.
         entregaDomicilio(n);
         n.Emit.EnderEmit.UF = "XX";
       },
       [](NFe& n, ConfiguracoesNFe&) { entregaDomicilio(n); },
       {"271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente",
        "273-Rejeição: Código Município do Emitente: difere da UF do emitente",
        "209-Rejeição: IE do emitente inválida ",
        "785-Rejeição: NFC-e com entrega a domicílio não permitida pela UF"}},
      {708, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.NFref.New().refNFe = "1"; }, nada,
       {"708-Rejeição: NFC-e não pode referenciar documento fiscal"}},
      {718, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.Emit.IEST = "123456789012"; },
       [](NFe& n, ConfiguracoesNFe&) { n.Emit.IEST = " "; },
       {"718-Rejeição: NFC-e não deve informar IE de Substituto Tributário"}},
      {787, kNFCe,
       [](NFe& n, ConfiguracoesNFe&) {
         // A single blank counts as no street at all, so the rule is not met by filling the field
         // with spaces.
         entregaDomicilio(n);
         n.Dest.EnderDest.xLgr = " ";
       },
       [](NFe& n, ConfiguracoesNFe&) {
         // With the recipient's own street truly empty, the street of the delivery place is enough
         // to identify where the goods go.
         entregaDomicilio(n);
         n.Dest.EnderDest.xLgr = "";
         n.Entrega.xLgr = "RUA DA ENTREGA";
       },
       {"787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário"}},
      {789, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.Dest.indIEDest = inIsento; }, nada,
       {"789-Rejeição: NFC-e para destinatário contribuinte de ICMS"}},
      {729, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.Dest.IE = "110042490114"; }, nada,
       {"729-Rejeição: NFC-e com informação da IE do destinatário"}},
      {730, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.Dest.ISUF = "123456789"; }, nada,
       {"730-Rejeição: NFC-e com Inscrição Suframa"}},
      {753, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.Transp.modFrete = mfContaEmitente; },
       [](NFe& n, ConfiguracoesNFe&) {
         // Home delivery is what permits freight on an NFC-e; the same freight mode fails in the
         // row's first note, where the sale is made in person.
         entregaDomicilio(n);
         n.Transp.modFrete = mfContaEmitente;
       },
       {"753-Rejeição: NFC-e com Frete"}},
      {754, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.Transp.Transporta.xMun = "SAO PAULO"; },
       [](NFe& n, ConfiguracoesNFe&) { n.Transp.Transporta.xMun = "  "; },
       {"754-Rejeição: NFC-e com dados do Transportador"}},
      {786, kNFCe,
       [](NFe& n, ConfiguracoesNFe&) {
         // Only the carrier's name is removed and its document number stays, which shows that the
         // number alone does not satisfy 786.
         entregaDomicilio(n);
         n.Transp.Transporta.xNome = "";
       },
       [](NFe& n, ConfiguracoesNFe&) { entregaDomicilio(n); },
       {"786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador"}},
      {755, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.Transp.retTransp.cMunFG = nfetest::kSaoPaulo; }, nada,
       {"755-Rejeição: NFC-e com dados de Retenção do ICMS no Transporte"}},
      {755, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.Transp.retTransp.vICMSRet = C(0.01); },
       [](NFe& n, ConfiguracoesNFe&) { n.Transp.retTransp.vICMSRet = C(-1); },
       {"755-Rejeição: NFC-e com dados de Retenção do ICMS no Transporte"}},
      {756, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.Transp.veicTransp.RNTC = "123"; }, nada,
       {"756-Rejeição: NFC-e com dados do veículo de Transporte"}},
      {757, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.Transp.Reboque.New(); }, nada,
       {"757-Rejeição: NFC-e com dados de Reboque do veículo de Transporte"}},
      {758, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.Transp.vagao = "V1"; }, nada,
       {"758-Rejeição: NFC-e com dados do Vagão de Transporte"}},
      {759, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.Transp.balsa = "B1"; }, nada,
       {"759-Rejeição: NFC-e com dados da Balsa de Transporte"}},
      {760, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.Cobr.Dup.New(); }, nada,
       {"760-Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)"}},
      {760, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.Cobr.Fat.vLiq = C(1); }, nada,
       {"760-Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)"}},
      {769, kNFCe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The change is zeroed with the payments so that none is left over from a payment that no
         // longer exists. With nothing paid against a total of 3.00, 865 necessarily follows 769.
         n.pag.Clear();
         n.pag.vTroco = platform::Currency();
       },
       nada,
       {"769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento",
        "865-Rejeição: Total dos pagamentos menor que o total da nota"}},
      {762, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.compra.xCont = "C1"; },
       [](NFe& n, ConfiguracoesNFe&) { n.compra.xCont = " "; },
       {"762-Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)"}},
      {763, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.cana.deduc.New(); }, nada,
       {"763-Rejeição: NFC-e com dados de aquisição de Cana"}},

      // ---- NF-e document ----
      {504, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.dSaiEnt = diasDeAgora(31); },
       [](NFe& n, ConfiguracoesNFe&) { n.Ide.dSaiEnt = diasDeAgora(30); },
       {"504-Rejeição: Data de Entrada/Saída posterior ao permitido"}},
      // Before the emission too, since the emission is at most 30 days old.
      {505, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.dSaiEnt = diasDeAgora(-31); }, nada,
       {"505-Rejeição: Data de Entrada/Saída anterior ao permitido",
        "506-Rejeição: Data de Saída menor que a Data de Emissão"}},
      {506, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.dSaiEnt = minutosDeAgora(-61); },
       [](NFe& n, ConfiguracoesNFe&) { n.Ide.dSaiEnt = minutosDeAgora(-60); },
       {"506-Rejeição: Data de Saída menor que a Data de Emissão"}},
      {710, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.tpImp = tiNFCe; }, nada,
       {"710-Rejeição: NF-e com formato de DANFE inválido"}},
      {711, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The justification prevents 557, leaving the off-line type itself as the only fault. The
         // passing note differs from this one in nothing but the contingency type.
         n.Ide.tpEmis = teOffLine;
         n.Ide.xJust = "FALHA NA INTERNET";
       },
       [](NFe& n, ConfiguracoesNFe&) {
         n.Ide.tpEmis = teContingencia;
         n.Ide.xJust = "FALHA NA INTERNET";
       },
       {"711-Rejeição: NF-e com contingência off-line"}},
      {254, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.finNFe = fnComplementar; },
       [](NFe& n, ConfiguracoesNFe&) { complementar(n); },
       {"254-Rejeição: NF-e complementar não possui NF referenciada"}},
      {255, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // complementar already added one reference, so this second one makes two, the smallest
         // number that 255 refuses.
         complementar(n);
         n.Ide.NFref.New();
       },
       nada, {"255-Rejeição: NF-e complementar possui mais de uma NF referenciada"}},
      {269, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The reference exists, so 254 is content, but it names another company than the issuer
         // of the complementary note.
         complementar(n);
         n.Ide.NFref[0].RefNF.CNPJ = nfetest::kCNPJDestinatario;
       },
       [](NFe& n, ConfiguracoesNFe&) {
         // Both kinds of reference in the same entry carry the issuer's CNPJ, so the passing note
         // covers the two fields that the two 269 rows spoil one at a time.
         complementar(n);
         n.Ide.NFref[0].RefNF.CNPJ = nfetest::kCNPJEmitente;
         n.Ide.NFref[0].RefNFP.CNPJCPF = nfetest::kCNPJEmitente;
       },
       {"269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada"}},
      {269, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The producer's reference is compared in its own right: the other group is left empty
         // and the mismatch here is enough for 269.
         complementar(n);
         n.Ide.NFref[0].RefNFP.CNPJCPF = nfetest::kCPFValido;
       },
       nada, {"269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada"}},
      {678, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // 33 is Rio de Janeiro, while the complementary note comes from São Paulo, 35. The
         // failing note uses the producer's group and the passing one the ordinary group, so
         // between them the row reaches both.
         complementar(n);
         n.Ide.NFref[0].RefNFP.nNF = 5;
         n.Ide.NFref[0].RefNFP.cUF = 33;
       },
       [](NFe& n, ConfiguracoesNFe&) {
         complementar(n);
         n.Ide.NFref[0].RefNF.nNF = 5;
         n.Ide.NFref[0].RefNF.cUF = 35;
       },
       {"678-Rejeição: NF referenciada com UF diferente da NF-e complementar"}},
      {321, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The payment is switched to "no payment" because a return with a real one would draw
         // 871. Its amount stays, however, which is why 904 appears next to 321.
         n.Ide.finNFe = fnDevolucao;
         n.pag[0].tPag = fpSemPagamento;
       },
       [](NFe& n, ConfiguracoesNFe&) {
         // Still carries the amount behind 904, so this note is not accepted as a whole. The test
         // asks only that 321 be gone, which the added reference achieves.
         n.Ide.finNFe = fnDevolucao;
         n.pag[0].tPag = fpSemPagamento;
         n.Ide.NFref.New();
       },
       {"321-Rejeição: NF-e devolução não possui NF referenciada", "904-Rejeição: Informado indevidamente campo valor de pagamento"}},
      {794, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.indPres = pcEntregaDomicilio; }, nada,
       {"794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio"}},
      {237, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Dest.CNPJCPF = "12345678908"; },
       [](NFe& n, ConfiguracoesNFe&) { n.Dest.CNPJCPF = ""; }, {"237-Rejeição: CPF do destinatário inválido"}},
      // To a contributor: a person would owe the destination's share as well (694).
      {721, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // Marking the operation interstate has two side effects on an otherwise domestic note:
         // its 18 % rate exceeds the interstate one (693) and its CFOP 5102 is an internal one.
         // Both lines are therefore expected after 721.
         n.Ide.idDest = doInterestadual;
         n.Dest.CNPJCPF = " ";
         n.Dest.indIEDest = inContribuinte;
       },
       [](NFe& n, ConfiguracoesNFe&) { n.Dest.CNPJCPF = ""; },
       {"721-Rejeição: Operação interestadual deve informar CNPJ ou CPF", "693-Rejeição: Alíquota de ICMS superior a definida para a operação interestadual [nItem: 1]",
        "Rejeição: CFOP 5102 de operação interna incompatível com o destino da operação (idDest 2) [nItem: 1]"}},
      // A contributor buying for resale: a non-contributor would draw 696 as well.
      {723, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // All three fields are needed: the foreign identification, a sale not meant for a final
         // consumer, and a contributor. The passing note leaves the last two as they are in the
         // valid note, where the buyer is a final consumer.
         n.Dest.idEstrangeiro = "AB123";
         n.Ide.indFinal = cfNao;
         n.Dest.indIEDest = inContribuinte;
       },
       [](NFe& n, ConfiguracoesNFe&) { n.Dest.idEstrangeiro = "AB123"; },
       {"723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final"}},
      {724, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Dest.xNome = " "; }, nada,
       {"724-Rejeição: NF-e sem o nome do destinatário"}},
      {726, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Dest.EnderDest.xLgr = ""; }, nada,
       {"726-Rejeição: NF-e sem a informação de endereço do destinatário"}},
      {509, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Dest.EnderDest.UF = "EX"; },
       [](NFe& n, ConfiguracoesNFe&) {
         // An address abroad takes the reserved municipality code 9999999; changing the state
         // alone leaves a domestic code behind, and that is what 509 refuses.
         n.Dest.EnderDest.UF = "EX";
         n.Dest.EnderDest.cMun = 9999999;
       },
       {"509-Rejeição: Informado código de município diferente de \"9999999\" para operação com o exterior"}},
      {727, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.idDest = doExterior; },
       [](NFe& n, ConfiguracoesNFe&) {
         // Moving the address abroad satisfies 727, but CFOP 5102 is kept, so the line about the
         // CFOP remains. It does not disturb the row because the search is for 727 alone.
         n.Ide.idDest = doExterior;
         n.Dest.EnderDest.UF = "EX";
         n.Dest.EnderDest.cMun = 9999999;
       },
       {"727-Rejeição: Operação com Exterior e UF diferente de EX",
        "Rejeição: CFOP 5102 de operação interna incompatível com o destino da operação (idDest 3) [nItem: 1]"}},
      {771, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The municipality code avoids 509, the contributor avoids 694 and CFOP 6102 fits an
         // interstate operation. What cannot be avoided without more changes is 693, as the item
         // still carries 18 %.
         n.Ide.idDest = doInterestadual;
         n.Dest.EnderDest.UF = "EX";
         n.Dest.EnderDest.cMun = 9999999;
         n.Dest.indIEDest = inContribuinte;
         P(n).CFOP = "6102";
       },
       nada, {"771-Rejeição: Operação Interestadual e UF de destino com EX", "693-Rejeição: Alíquota de ICMS superior a definida para a operação interestadual [nItem: 1]"}},
      {773, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The state differs in both notes; only the sale over the internet makes it a fault. A
         // buyer from another state who is present at the shop may buy as in an internal
         // operation.
         n.Dest.EnderDest.UF = "RJ";
         n.Ide.indPres = pcInternet;
       },
       [](NFe& n, ConfiguracoesNFe&) { n.Dest.EnderDest.UF = "RJ"; },
       {"773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial"}},
      {790, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The address, municipality code and CFOP 7102 are all made right for an export, so that
         // the recipient's status as contributor is the one thing left to refuse.
         n.Ide.idDest = doExterior;
         n.Dest.EnderDest.UF = "EX";
         n.Dest.EnderDest.cMun = 9999999;
         n.Dest.indIEDest = inContribuinte;
         P(n).CFOP = "7102";
       },
       nada, {"790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS"}},
      // An export to a buyer abroad may be for resale.
      {696, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.indFinal = cfNao; },
       [](NFe& n, ConfiguracoesNFe&) {
         // The indicator that fails within the country is kept, and the note is turned into a
         // consistent export: destination, state, municipality code and a CFOP beginning with 7.
         n.Ide.indFinal = cfNao;
         n.Ide.idDest = doExterior;
         n.Dest.EnderDest.UF = "EX";
         n.Dest.EnderDest.cMun = 9999999;
         P(n).CFOP = "7102";
       },
       {"696-Rejeição: Operação com não contribuinte deve indicar operação com consumidor final"}},
      {696, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // Names the non-contributor status outright, whereas the row before relies on what the
         // valid note already has. Changing that status alone to contributor lets the same
         // indicator through.
         n.Ide.indFinal = cfNao;
         n.Dest.indIEDest = inNaoContribuinte;
       },
       [](NFe& n, ConfiguracoesNFe&) {
         n.Ide.indFinal = cfNao;
         n.Dest.indIEDest = inContribuinte;
       },
       {"696-Rejeição: Operação com não contribuinte deve indicar operação com consumidor final"}},
      {769, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.pag.Clear(); }, nada,
       {"769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento"}},
      {768, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.infNFe.Versao = 3.10; },
       [](NFe& n, ConfiguracoesNFe&) {
         // Layout 3.10 has no payment group on an NF-e, the reverse of what 769 demands of the
         // valid note, so the version and the payments have to change together.
         n.infNFe.Versao = 3.10;
         n.pag.Clear();
       },
       {"768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento"}},
      {864, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.indPres = pcPresencialForaEstabelecimento; },
       [](NFe& n, ConfiguracoesNFe&) {
         // The reference may be empty: its presence is what 864 asks for here.
         n.Ide.indPres = pcPresencialForaEstabelecimento;
         n.Ide.NFref.New();
       },
       {"864-Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não informada NF "
        "referenciada"}},
      {868, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // Only the interstate operation makes the trailer a fault; the passing note has the same
         // trailer inside the state. The contributor status keeps 694 out, while 693 and the CFOP
         // line come from the unchanged rate and CFOP 5102.
         n.Ide.idDest = doInterestadual;
         n.Dest.indIEDest = inContribuinte;
         n.Transp.Reboque.New();
       },
       [](NFe& n, ConfiguracoesNFe&) { n.Transp.Reboque.New(); },
       {"868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados", "693-Rejeição: Alíquota de ICMS superior a definida para a operação interestadual [nItem: 1]",
        "Rejeição: CFOP 5102 de operação interna incompatível com o destino da operação (idDest 2) [nItem: 1]"}},
      {895, kNFe, [](NFe& n, ConfiguracoesNFe&) { comFatura(n, 10, 20, -10); },
       [](NFe& n, ConfiguracoesNFe&) { comFatura(n, 10, 10, 0); },
       {"895-Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura"}},
      {896, kNFe, [](NFe& n, ConfiguracoesNFe&) { comFatura(n, 10, 1, 9.01); },
       [](NFe& n, ConfiguracoesNFe&) { comFatura(n, 10, 1, 9); },
       {"896-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto"}},
      {857, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // Invoice and instalment are both 3.00, so neither 896 nor 872 can answer and the empty
         // number is the only fault.
         comFatura(n, 3, 0, 3);
         comParcela(n, "", diasDeAgora(30), 3);
       },
       [](NFe& n, ConfiguracoesNFe&) {
         comFatura(n, 3, 0, 3);
         comParcela(n, "001", diasDeAgora(30), 3);
       },
       {"857-Rejeição: Número da parcela inválido ou não informado"}},
      // Due before the emission's day: before the first "previous" due date too.
      {894, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The limit is the day, not the hour: the date part is used without a time, yesterday
         // fails and today passes even though midnight lies before the emission's hour.
         comFatura(n, 3, 0, 3);
         comParcela(n, "001", platform::DateTime(kAgora.date.addDays(-1)), 3);
       },
       [](NFe& n, ConfiguracoesNFe&) {
         comFatura(n, 3, 0, 3);
         comParcela(n, "001", platform::DateTime(kAgora.date), 3);
       },
       {"894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão"}},
      // Only a missing due date: a parcel due before the one before it is authorised (passes).
      {867, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // Two halves of 1.50 add up to the net of 3.00, which keeps 872 out. The default DateTime
         // of the second instalment means no due date and breaks two rules at once, 894 against
         // the emission and 867 against the instalment before it.
         comFatura(n, 3, 0, 3);
         comParcela(n, "001", diasDeAgora(30), 1.5);
         comParcela(n, "002", platform::DateTime(), 1.5);
       },
       [](NFe& n, ConfiguracoesNFe&) {
         comFatura(n, 3, 0, 3);
         comParcela(n, "001", diasDeAgora(30), 1.5);
         comParcela(n, "002", diasDeAgora(29), 1.5);
       },
       {"894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão",
        "867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento da parcela "
        "anterior"}},
      {872, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // One cent short, 2.99 against 3.00, is refused, while the passing note goes one cent
         // over at 3.01. The pair shows that the check does not treat the two directions alike.
         comFatura(n, 3, 0, 3);
         comParcela(n, "001", diasDeAgora(30), 2.99);
       },
       [](NFe& n, ConfiguracoesNFe&) {
         comFatura(n, 3, 0, 3);
         comParcela(n, "001", diasDeAgora(30), 3.01);
       },
       {"872-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura"}},
      {872, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // A net of 0 from an original of 3 without discount is itself wrong, hence 896 first. The
         // instalment of 2 then matches neither amount, so a zero net does not switch the
         // comparison off.
         comFatura(n, 3, 0, 0);
         n.Cobr.Fat.vLiq = C(0);
         comParcela(n, "001", diasDeAgora(30), 2);
       },
       [](NFe& n, ConfiguracoesNFe&) { comFatura(n, 3, 0, 3); },
       {"896-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto",
        "872-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura"}},

      // ---- authorised readers ----
      {325, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.autXML.New().CNPJCPF = "12345678908"; },
       [](NFe& n, ConfiguracoesNFe&) { n.autXML.New().CNPJCPF = nfetest::kCPFValido; },
       {"325-Rejeição: CPF autorizado para download inválido"}},
      {323, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.autXML.New().CNPJCPF = "11444777000162"; },
       [](NFe& n, ConfiguracoesNFe&) { n.autXML.New().CNPJCPF = nfetest::kCNPJDestinatario; },
       {"323-Rejeição: CNPJ autorizado para download inválido"}},

      // ---- items ----
      // NCM "00" is a service: no 777, and its value and PIS and COFINS go to other sums.
      {777, kNFe, [](NFe& n, ConfiguracoesNFe&) { P(n).NCM = "9608100"; },
       [](NFe& n, ConfiguracoesNFe&) { P(n).NCM = " 00 "; },
       {"777-Rejeição: Obrigatória a informação do NCM completo [nItem: 1]"}},
      // Chapter 77 is reserved; 97 is the last.
      {778, kNFe, [](NFe& n, ConfiguracoesNFe&) { P(n).NCM = "77081000"; },
       [](NFe& n, ConfiguracoesNFe&) { P(n).NCM = "97011000"; },
       {"778-Rejeição: Informado NCM inexistente [nItem: 1]"}},
      {778, kNFCe, [](NFe& n, ConfiguracoesNFe&) { P(n).NCM = "00000000"; },
       [](NFe& n, ConfiguracoesNFe&) { P(n).NCM = "01012100"; },
       {"778-Rejeição: Informado NCM inexistente [nItem: 1]"}},
      {383, kNFCe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The CEST is given because this is a substitution code; without it the item would also
         // fall under rule 806.
         I(n).ICMS.CSOSN = csosn203;
         P(n).CEST = "2803800";
       },
       [](NFe& n, ConfiguracoesNFe&) { I(n).ICMS.CSOSN = csosn500; },
       {"383-Rejeição: NFC-e Item com CSOSN indevido [nItem: 1]"}},
      {766, kNFCe, [](NFe& n, ConfiguracoesNFe&) { I(n).ICMS.CST = cst30; },
       [](NFe& n, ConfiguracoesNFe&) { I(n).ICMS.CST = cst60; },
       {"766-Rejeição: NFC-e Item com CST indevido [nItem: 1]"}},
      {725, kNFCe, [](NFe& n, ConfiguracoesNFe&) { P(n).CFOP = "6102"; },
       [](NFe& n, ConfiguracoesNFe&) { P(n).CFOP = "5.405"; }, {"725-Rejeição: NFC-e com CFOP inválido [nItem: 1]"}},
      // Only the ten codes whole: a piece of one is no code.
      {725, kNFCe, [](NFe& n, ConfiguracoesNFe&) { P(n).CFOP = "510"; },
       [](NFe& n, ConfiguracoesNFe&) { P(n).CFOP = "5949"; }, {"725-Rejeição: NFC-e com CFOP inválido [nItem: 1]"}},
      {725, kNFCe, [](NFe& n, ConfiguracoesNFe&) { P(n).CFOP = "1015"; }, nada,
       {"725-Rejeição: NFC-e com CFOP inválido [nItem: 1]"}},
      {725, kNFCe, [](NFe& n, ConfiguracoesNFe&) { P(n).CFOP = ""; }, nada,
       {"725-Rejeição: NFC-e com CFOP inválido [nItem: 1]"}},
      {774, kNFCe, [](NFe& n, ConfiguracoesNFe&) { P(n).IndTot = itNaoSomaTotalNFe; }, nada,
       {"774-Rejeição: NFC-e com indicador de item não participante do total [nItem: 1]",
        "564-Rejeição: Total do Produto / Serviço difere do somatório dos itens",
        "610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."}},
      {736, kNFCe, [](NFe& n, ConfiguracoesNFe&) { P(n).veicProd.chassi = "9BWZZZ377VT004251"; }, nada,
       {"736-Rejeição: NFC-e com grupo de Veículos novos [nItem: 1]"}},
      {737, kNFCe, [](NFe& n, ConfiguracoesNFe&) { P(n).med.New(); }, nada,
       {"737-Rejeição: NFC-e com grupo de Medicamentos [nItem: 1]"}},
      {738, kNFCe, [](NFe& n, ConfiguracoesNFe&) { P(n).arma.New(); }, nada,
       {"738-Rejeição: NFC-e com grupo de Armamentos [nItem: 1]"}},
      {348, kNFCe, [](NFe& n, ConfiguracoesNFe&) { P(n).nRECOPI = "20150101000000000123"; }, nada,
       {"348-Rejeição: NFC-e com grupo RECOPI [nItem: 1]"}},
      {740, kNFCe, [](NFe& n, ConfiguracoesNFe&) { I(n).ICMS.CST = cst51; }, nada,
       {"766-Rejeição: NFC-e Item com CST indevido [nItem: 1]",
        "740-Rejeição: NFC-e com CST 51-Diferimento [nItem: 1]"}},
      {741, kNFCe, [](NFe& n, ConfiguracoesNFe&) { I(n).ICMS.CST = cstPart90; },
       [](NFe& n, ConfiguracoesNFe&) { I(n).ICMS.CST = cst90; },
       {"741-Rejeição: NFC-e com Partilha de ICMS entre UF [nItem: 1]"}},
      {742, kNFCe, [](NFe& n, ConfiguracoesNFe&) { I(n).IPI.cEnq = "999"; }, nada,
       {"742-Rejeição: NFC-e com grupo do IPI [nItem: 1]"}},
      {742, kNFCe, [](NFe& n, ConfiguracoesNFe&) { I(n).IPI.qUnid = C(-1); }, nada,
       {"742-Rejeição: NFC-e com grupo do IPI [nItem: 1]"}},
      {743, kNFCe, [](NFe& n, ConfiguracoesNFe&) { I(n).II.vDespAdu = C(1); }, nada,
       {"743-Rejeição: NFC-e com grupo do II [nItem: 1]"}},
      {746, kNFCe, [](NFe& n, ConfiguracoesNFe&) { I(n).PISST.qBCProd = C(1); }, nada,
       {"746-Rejeição: NFC-e com grupo do PIS-ST [nItem: 1]"}},
      {749, kNFCe, [](NFe& n, ConfiguracoesNFe&) { I(n).COFINSST.vAliqProd = C(1); }, nada,
       {"749-Rejeição: NFC-e com grupo da COFINS-ST [nItem: 1]"}},
      // 3 at 0.333 is 0.999: 0.001 from 1.00, 0.019 from 0.98.
      {629, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The taxable side is set to 1 × 0.98, equal to vProd, so that 630 stays quiet and only
         // the commercial side is off. The totals still speak of the original 3.00, which explains
         // 564 and 610.
         P(n).qCom = C(3);
         P(n).vUnCom = 0.333;
         P(n).vProd = C(0.98);
         P(n).qTrib = C(1);
         P(n).vUnTrib = 0.98;
       },
       [](NFe& n, ConfiguracoesNFe&) {
         // The rounding difference of 0.001 is accepted here. The totals are not adjusted, so this
         // note is still refused by others; only 629 must be missing.
         P(n).qCom = C(3);
         P(n).vUnCom = 0.333;
         P(n).vProd = C(1);
         P(n).qTrib = C(1);
         P(n).vUnTrib = 1;
       },
       {"629-Rejeição: Valor do Produto difere do produto Valor Unitário de Comercialização e Quantidade Comercial "
        "[nItem: 1]",
        "564-Rejeição: Total do Produto / Serviço difere do somatório dos itens",
        "610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."}},
      {629, kNFe, [](NFe& n, ConfiguracoesNFe&) { P(n).vUnCom = 1.51; },
       [](NFe& n, ConfiguracoesNFe&) { P(n).vUnCom = 1.505; },
       {"629-Rejeição: Valor do Produto difere do produto Valor Unitário de Comercialização e Quantidade Comercial "
        "[nItem: 1]"}},
      {630, kNFe, [](NFe& n, ConfiguracoesNFe&) { P(n).vUnTrib = 1.51; },
       [](NFe& n, ConfiguracoesNFe&) {
         // Keeps the very unit value that fails and changes the purpose of the note: an adjustment
         // note is exempt from this comparison.
         P(n).vUnTrib = 1.51;
         n.Ide.finNFe = fnAjuste;
       },
       {"630-Rejeição: Valor do Produto difere do produto Valor Unitário de Tributação e Quantidade Tributável "
        "[nItem: 1]"}},
      {528, kNFe, [](NFe& n, ConfiguracoesNFe&) { I(n).ICMS.pICMS = C(19); },
       [](NFe& n, ConfiguracoesNFe&) {
         // At 19 % the tax on 3.00 would be 0.57, while the item states 0.54. Under CST 40 the
         // same mismatch is let through, so the comparison depends on the tax situation.
         I(n).ICMS.pICMS = C(19);
         I(n).ICMS.CST = cst40;
       },
       {"528-Rejeição: Valor do ICMS difere do produto BC e Alíquota [nItem: 1]"}},
      {625, kNFe, [](NFe& n, ConfiguracoesNFe&) { I(n).ICMS.motDesICMS = mdiSuframa; },
       [](NFe& n, ConfiguracoesNFe&) {
         // The reason for the exemption is what calls for the SUFRAMA number. The passing note
         // keeps the reason and supplies the number.
         I(n).ICMS.motDesICMS = mdiSuframa;
         n.Dest.ISUF = "123456789";
       },
       {"625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM [nItem: 1]"}},
      {530, kNFe, [](NFe& n, ConfiguracoesNFe&) { I(n).ISSQN.vAliq = C(2); },
       [](NFe& n, ConfiguracoesNFe&) {
         // A rate on the service tax group is enough for the item to count as subject to that tax,
         // which in turn requires the issuer's municipal registration.
         I(n).ISSQN.vAliq = C(2);
         n.Emit.IM = "12345";
       },
       {"530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal [nItem: 1]"}},
      {287, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The registration is supplied first so that 530 does not answer in place of 287.
         n.Emit.IM = "12345";
         I(n).ISSQN.cMunFG = kSaoPauloDigitoErrado;
       },
       [](NFe& n, ConfiguracoesNFe&) {
         n.Emit.IM = "12345";
         I(n).ISSQN.cMunFG = nfetest::kSaoPaulo;
       },
       {"287-Rejeição: Código Município do FG - ISSQN: dígito inválido [nItem: 1]"}},
      // The CFOP against the note's direction and destination (NF-e items).
      {518, kNFe, [](NFe& n, ConfiguracoesNFe&) { P(n).CFOP = "1102"; },
       [](NFe& n, ConfiguracoesNFe&) { P(n).CFOP = "5.102"; },
       {"518-Rejeição: CFOP de entrada para NF-e de saída [nItem: 1]"}},
      {519, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Ide.tpNF = tnEntrada; },
       [](NFe& n, ConfiguracoesNFe&) {
         // Turning the note into an entry obliges the item's CFOP to begin with 1, 2 or 3; 1102 is
         // the entry counterpart of the valid note's 5102.
         n.Ide.tpNF = tnEntrada;
         P(n).CFOP = "1102";
       },
       {"519-Rejeição: CFOP de saída para NF-e de entrada [nItem: 1]"}},
      // 5102 to a contributor in another state; 6102 is its CFOP.
      {521, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // Three faults follow from one unchanged item: 5102 is refused once for the recipient's
         // state and once for the destination indicator, and the 18 % rate exceeds the interstate
         // one.
         n.Ide.idDest = doInterestadual;
         n.Dest.EnderDest.UF = "RJ";
         n.Dest.indIEDest = inContribuinte;
       },
       [](NFe& n, ConfiguracoesNFe&) {
         // Corrects only the CFOP. The rate is still 18 %, so 693 stays in the answer, but the row
         // looks for 521 alone.
         n.Ide.idDest = doInterestadual;
         n.Dest.EnderDest.UF = "RJ";
         n.Dest.indIEDest = inContribuinte;
         P(n).CFOP = "6102";
       },
       {"521-Rejeição: CFOP de Operação Estadual e UF do emitente difere da UF do destinatário para destinatário "
        "contribuinte do ICMS. [nItem: 1]",
        "693-Rejeição: Alíquota de ICMS superior a definida para a operação interestadual [nItem: 1]", "Rejeição: CFOP 5102 de operação interna incompatível com o destino da operação (idDest 2) [nItem: 1]"}},
      // 6101 within the state.
      {523, kNFe, [](NFe& n, ConfiguracoesNFe&) { P(n).CFOP = "6101"; },
       [](NFe& n, ConfiguracoesNFe&) {
         // The same CFOP becomes right when destination indicator and recipient's state both say
         // interstate; changing only one of them would leave a contradiction.
         P(n).CFOP = "6101";
         n.Ide.idDest = doInterestadual;
         n.Dest.EnderDest.UF = "MG";
         n.Dest.indIEDest = inContribuinte;
       },
       {"523-Rejeição: CFOP não é de Operação Estadual e UF emitente igual a UF destinatário. [nItem: 1]",
        "Rejeição: CFOP 6101 de operação interestadual incompatível com o destino da operação (idDest 1) [nItem: 1]"}},
      {523, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The first digit 2 is an entry, so the direction agrees with tpNF and 519 is silent. It
         // is an interstate entry, though, and both parties are in the same state.
         n.Ide.tpNF = tnEntrada;
         P(n).CFOP = "2102";
       },
       [](NFe& n, ConfiguracoesNFe&) {
         n.Ide.tpNF = tnEntrada;
         P(n).CFOP = "1102";
       },
       {"523-Rejeição: CFOP não é de Operação Estadual e UF emitente igual a UF destinatário. [nItem: 1]",
        "Rejeição: CFOP 2102 de operação interestadual incompatível com o destino da operação (idDest 1) [nItem: 1]"}},
      // The interstate sale to a person without its destination share.
      {694, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // Assigning a default group removes the share from the item. The totals are zeroed with
         // it so that they do not announce amounts which no item carries.
         n = nfeInterestadualValida();
         I(n).ICMSUFDest = nfe::ICMSUFDest();
         T(n).vFCPUFDest = T(n).vICMSUFDest = C(0);
       },
       [](NFe& n, ConfiguracoesNFe&) { n = nfeInterestadualValida(); },
       {"694-Rejeição: Não informado o grupo de ICMS para a UF de destino [nItem: 1]"}},
      // The CEST of goods under tax substitution, on both models, refused in the test environment
      // (in production a warning: Rule806 below).
      {806, kNFe,
       [](NFe& n, ConfiguracoesNFe& c) {
         // The environment is switched first because it decides the outcome: with the same missing
         // CEST, a production note is warned and a test note is refused.
         homologacao(n, c);
         comCST60(n);
       },
       [](NFe& n, ConfiguracoesNFe& c) {
         homologacao(n, c);
         comCST60(n);
         P(n).CEST = "2803800";
       },
       {"806-Rejeição: Operação com ICMS-ST sem informação do CEST [nItem: 1]"}},
      {806, kNFe,
       [](NFe& n, ConfiguracoesNFe& c) {
         // The counterpart of this row is the same CST without a retained base, which needs no
         // CEST. It is the base, not code 90 by itself, that brings the rule in.
         homologacao(n, c);
         comCST90eST(n);
       },
       [](NFe& n, ConfiguracoesNFe& c) {
         homologacao(n, c);
         I(n).ICMS.CST = cst90;
       },
       {"806-Rejeição: Operação com ICMS-ST sem informação do CEST [nItem: 1]"}},
      {806, kNFCe,
       [](NFe& n, ConfiguracoesNFe& c) {
         // Covers the other model and the Simples Nacional codes: CSOSN 500 is substitution
         // without a base having to be given, as CST 60 is in the first row.
         homologacao(n, c);
         I(n).ICMS.CSOSN = csosn500;
       },
       [](NFe& n, ConfiguracoesNFe& c) {
         homologacao(n, c);
         I(n).ICMS.CSOSN = csosn500;
         P(n).CEST = "2803800";
       },
       {"806-Rejeição: Operação com ICMS-ST sem informação do CEST [nItem: 1]"}},
      // The own rate of an interstate sale above the law's: 12 % from São Paulo to Rio, 7 % to Bahia.
      {693, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The amount follows the rate, 3.00 × 18 % = 0.54, so 528 and 532 are satisfied. The
         // destination group keeps its 12 %, which is right for São Paulo to Rio, so 698 does not
         // join in.
         n = nfeInterestadualValida();
         comIcmsProprio(n, 18, 0.54);
       },
       [](NFe& n, ConfiguracoesNFe&) { n = nfeInterestadualValida(); },
       {"693-Rejeição: Alíquota de ICMS superior a definida para a operação interestadual [nItem: 1]"}},
      {693, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // 12 % is accepted on the way to Rio but not to Bahia, where 7 % is the limit. The own
         // tax becomes 3.00 × 12 % = 0.36, while the destination group stays at 7 %.
         paraBahia(n);
         comIcmsProprio(n, 12, 0.36);
       },
       [](NFe& n, ConfiguracoesNFe&) { paraBahia(n); },
       {"693-Rejeição: Alíquota de ICMS superior a definida para a operação interestadual [nItem: 1]"}},
      // An imported good at 12 %; 4 % is its rate.
      {697, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // Only the origin changes. The 12 % that was right for national goods is then above the 4
         // % limit in two places, the item's own rate (693) and the rate of the destination group
         // (697).
         n = nfeInterestadualValida();
         I(n).ICMS.orig = oeEstrangeiraImportacaoDireta;
       },
       [](NFe& n, ConfiguracoesNFe&) {
         // Both rates go down to 4 %, and the amounts with them: 3.00 × 4 % = 0.12 and a share of
         // 3.00 × (20 − 4) % = 0.48.
         n = nfeInterestadualValida();
         I(n).ICMS.orig = oeEstrangeiraImportacaoDireta;
         comIcmsProprio(n, 4, 0.12);
         partilha(n, 4, 0.48);
       },
       {"693-Rejeição: Alíquota de ICMS superior a definida para a operação interestadual [nItem: 1]",
        "697-Rejeição: Alíquota interestadual do ICMS com origem diferente do previsto [nItem: 1]"}},
      // 7 % from São Paulo to Rio, where 12 % is the law's.
      {698, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // Being below the limit, 7 % does not disturb 693, and the share of 0.39 matches 20 − 7,
         // which keeps 815 out. The remaining fault is that the pair of states calls for 12 %.
         n = nfeInterestadualValida();
         comIcmsProprio(n, 7, 0.21);
         partilha(n, 7, 0.39);
       },
       [](NFe& n, ConfiguracoesNFe&) { paraBahia(n); },
       {"698-Rejeição: Alíquota interestadual do ICMS incompatível com as UF envolvidas na operação [nItem: 1]"}},
      // 2018's percentage in a later year.
      {699, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The expected percentage depends on the year of emission, so the same 80 is tried under
         // two dates. The passing note is far older than a note may be on receipt, and other lines
         // about its date do not matter to this row.
         n = nfeInterestadualValida();
         I(n).ICMSUFDest.pICMSInterPart = C(80);
       },
       [](NFe& n, ConfiguracoesNFe&) {
         n = nfeInterestadualValida();
         I(n).ICMSUFDest.pICMSInterPart = C(80);
         n.Ide.dEmi = platform::DateTime(2018, 6, 1, 10);
       },
       {"699-Rejeição: Percentual do ICMS Interestadual para a UF de destino difere do previsto para o ano da Data "
        "de Emissão [nItem: 1]"}},
      // 3,00 × (20 − 12) % is 0,24: a cent away passes.
      {815, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The item and total agree on 1.00, so the difference from the calculated 0.24 is the
         // only thing wrong. The passing 0.25 stays within the cent allowed.
         n = nfeInterestadualValida();
         partilha(n, 12, 1.00);
       },
       [](NFe& n, ConfiguracoesNFe&) {
         n = nfeInterestadualValida();
         partilha(n, 12, 0.25);
       },
       {"815-Rejeição: Valor do ICMS Interestadual para UF de Destino difere do calculado [nItem: 1]"}},
      // 3,00 × 2 % is 0,06.
      {793, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // Four cents above the calculated 0.06 is refused and one cent above is accepted. Item
         // and total move together here as well.
         n = nfeInterestadualValida();
         I(n).ICMSUFDest.vFCPUFDest = T(n).vFCPUFDest = C(0.10);
       },
       [](NFe& n, ConfiguracoesNFe&) {
         n = nfeInterestadualValida();
         I(n).ICMSUFDest.vFCPUFDest = T(n).vFCPUFDest = C(0.07);
       },
       {"793-Rejeição: Valor do ICMS relativo ao Fundo de Combate à Pobreza na UF de destino difere do calculado "
        "[nItem: 1]"}},
      // The CFOP against idDest, whoever the recipient: an internal CFOP to a person in Rio, an
      // interstate one within the state.
      {0, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // 5405 is wrong twice: it is an internal CFOP in an interstate sale, and it announces
         // substitution on an item with CST 00. The substitution line comes first, so the line
         // this row is about is the last one, which is the one the test uses as its mark.
         n = nfeInterestadualValida();
         P(n).CFOP = "5405";
       },
       [](NFe& n, ConfiguracoesNFe&) { n = nfeInterestadualValida(); },
       {"Rejeição: CFOP 5405 de substituição tributária em item sem ICMS-ST (CST 00) [nItem: 1]",
        "Rejeição: CFOP 5405 de operação interna incompatível com o destino da operação (idDest 2) [nItem: 1]"}},
      {0, kNFe, [](NFe& n, ConfiguracoesNFe&) { P(n).CFOP = "6102"; }, nada,
       {"523-Rejeição: CFOP não é de Operação Estadual e UF emitente igual a UF destinatário. [nItem: 1]",
        "Rejeição: CFOP 6102 de operação interestadual incompatível com o destino da operação (idDest 1) [nItem: 1]"}},
      // The substitution CFOPs on an item whose ICMS is not under substitution: CST 00 sold as
      // 5405, a CSOSN 102 as 5405, CST 90 with no ST value as 5403.
      {0, kNFe, [](NFe& n, ConfiguracoesNFe&) { P(n).CFOP = "5405"; },
       [](NFe& n, ConfiguracoesNFe&) {
         // The CFOP is kept and the item is made to fit it. The CEST goes with CST 60 so that rule
         // 806 has nothing to add.
         P(n).CFOP = "5405";
         comCST60(n);
         P(n).CEST = "2803800";
       },
       {"Rejeição: CFOP 5405 de substituição tributária em item sem ICMS-ST (CST 00) [nItem: 1]"}},
      {0, kNFCe, [](NFe& n, ConfiguracoesNFe&) { P(n).CFOP = "5405"; },
       [](NFe& n, ConfiguracoesNFe&) {
         // For a Simples Nacional item the CSOSN decides in place of the CST, as the text "(CSOSN
         // 102)" of the failing note shows.
         P(n).CFOP = "5405";
         I(n).ICMS.CSOSN = csosn500;
         P(n).CEST = "2803800";
       },
       {"Rejeição: CFOP 5405 de substituição tributária em item sem ICMS-ST (CSOSN 102) [nItem: 1]"}},
      {0, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // CST 90 can be either kind, so the values decide: with no retained base it counts as
         // outside substitution, and with the base added by comCST90eST it fits 5403.
         P(n).CFOP = "5403";
         I(n).ICMS.CST = cst90;
       },
       [](NFe& n, ConfiguracoesNFe&) {
         P(n).CFOP = "5403";
         comCST90eST(n);
         P(n).CEST = "2803800";
       },
       {"Rejeição: CFOP 5403 de substituição tributária em item sem ICMS-ST (CST 90) [nItem: 1]"}},
      // The destination's base (its share recomputed from it) that is neither the item's 3,00 nor
      // its ICMS base; a cent away passes.
      {0, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The share is recomputed from the wrong base, 5.00 × (20 − 12) % = 0.40, so that 815
         // finds it consistent and the base alone is refused.
         n = nfeInterestadualValida();
         I(n).ICMSUFDest.vBCUFDest = C(5);
         partilha(n, 12, 0.40);
       },
       [](NFe& n, ConfiguracoesNFe&) {
         // The share is left at 0.24; 3.01 × 8 % is 0.2408, so the calculation is not upset by the
         // extra cent either.
         n = nfeInterestadualValida();
         I(n).ICMSUFDest.vBCUFDest = C(3.01);
       },
       {"Rejeição: Base de cálculo do ICMS da UF de destino (vBCUFDest 5.00) difere do valor da operação (3.00) e "
        "da BC do ICMS (3.00) [nItem: 1]"}},
      {0, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // As with the share above, the amount follows the wrong base: 5.00 × 2 % = 0.10 in item
         // and total keeps 793 silent.
         n = nfeInterestadualValida();
         I(n).ICMSUFDest.vBCFCPUFDest = C(5);
         I(n).ICMSUFDest.vFCPUFDest = T(n).vFCPUFDest = C(0.10);
       },
       [](NFe& n, ConfiguracoesNFe&) {
         n = nfeInterestadualValida();
         I(n).ICMSUFDest.vBCFCPUFDest = C(2.99);
       },
       {"Rejeição: Base de cálculo do FCP da UF de destino (vBCFCPUFDest 5.00) difere do valor da operação (3.00) "
        "e da BC do ICMS (3.00) [nItem: 1]"}},
      // "Sem pagamento" with a value.
      {904, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.pag[0].tPag = fpSemPagamento; },
       [](NFe& n, ConfiguracoesNFe&) {
         // The means of payment stays and its amount becomes zero, which is the form 904 accepts.
         n.pag[0].tPag = fpSemPagamento;
         n.pag[0].vPag = C(0);
       },
       {"904-Rejeição: Informado indevidamente campo valor de pagamento"}},
      // Zeros carry a right check digit, and name no product.
      {611, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // Both codes are filled in this and the following rows because one without the other
         // raises 885 or 886. The one not under test is 7891000000014, valid in digit and prefix.
         P(n).cEAN = "0000000000000";
         P(n).cEANTrib = "7891000000014";
       },
       nada, {"611-Rejeição: GTIN (cEAN) inválido [nItem: 1]"}},
      {612, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The mirror of the row before, with the faulty code on the taxable unit. Eight zeros are
         // used here, so the shorter length is covered as well.
         P(n).cEAN = "7891000000014";
         P(n).cEANTrib = "00000000";
       },
       nada, {"612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem: 1]"}},
      // The shop's own codes (a scale's label beginning with 2, GS1's restricted 04).
      {882, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The check digit is right (2 + 1×3 = 5, and 5 completes ten), so 611 stays silent and
         // only the prefix is refused.
         P(n).cEAN = "2000000000015";
         P(n).cEANTrib = "7891000000014";
       },
       nada, {"882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: 1]"}},
      {884, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // Same idea for the taxable unit: 4×3 + 1×3 = 15 gives the digit 5, leaving the prefix as
         // the only fault.
         P(n).cEAN = "7891000000014";
         P(n).cEANTrib = "0400000000015";
       },
       nada, {"884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem: 1]"}},
      {611, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The weighted sum of 789100000001 is 7 + 24 + 9 + 3 + 3 = 46, so the right digit is 4
         // and this 5 is wrong.
         P(n).cEAN = "7891000000015";
         P(n).cEANTrib = "7891000000014";
       },
       [](NFe& n, ConfiguracoesNFe&) {
         P(n).cEAN = "7891000000014";
         P(n).cEANTrib = "7891000000014";
       },
       // The prefix check refuses a wrong check digit too.
       {"611-Rejeição: GTIN (cEAN) inválido [nItem: 1]",
        "882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: 1]"}},
      {882, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // gtin13 supplies the right digit, 9, which keeps 611 out and isolates the unassigned
         // prefix 381.
         P(n).cEAN = gtin13("381000000001");
         P(n).cEANTrib = "7891000000014";
       },
       nada, {"882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: 1]"}},
      {885, kNFe, [](NFe& n, ConfiguracoesNFe&) { P(n).cEAN = "7891000000014"; },
       [](NFe& n, ConfiguracoesNFe&) {
         // The two codes are different but valid each on its own: the rule asks that both be
         // present, not that they be equal.
         P(n).cEAN = "7891000000014";
         P(n).cEANTrib = "7891000000021";
       },
       {"885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável [nItem: 1]"}},
      {612, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The right digit after 789100000001 is 4, so this 6 fails, and as with cEAN the prefix
         // check repeats the refusal.
         P(n).cEAN = "7891000000014";
         P(n).cEANTrib = "7891000000016";
       },
       nada,
       {"612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem: 1]",
        "884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem: 1]"}},
      {884, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         P(n).cEAN = "7891000000014";
         P(n).cEANTrib = gtin13("381000000001");
       },
       nada, {"884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem: 1]"}},
      {886, kNFe, [](NFe& n, ConfiguracoesNFe&) { P(n).cEANTrib = "7891000000014"; }, nada,
       {"886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN [nItem: 1]"}},
      {879, kNFe, [](NFe& n, ConfiguracoesNFe&) { P(n).indEscala = ieNaoRelevante; },
       [](NFe& n, ConfiguracoesNFe&) {
         // An item declared as not produced on a relevant scale needs its manufacturer. The number
         // must be a valid one too, since 489 checks it.
         P(n).indEscala = ieNaoRelevante;
         P(n).CNPJFab = nfetest::kCNPJDestinatario;
       },
       {"879-Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do Fabricante [nItem: "
        "1]"}},
      {489, kNFe, [](NFe& n, ConfiguracoesNFe&) { P(n).CNPJFab = "11444777000162"; }, nada,
       {"489-Rejeição: CNPJFab informado inválido (DV ou zeros) [nItem: 1]"}},
      // GLP 60/30/10 in "kg" passes both.
      {854, kNFe, [](NFe& n, ConfiguracoesNFe&) { glp(n, "UN", 60, 30, 10); },
       [](NFe& n, ConfiguracoesNFe&) { glp(n, "kg", 60, 30, 10); },
       {"854-Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado [nItem: 1]"}},
      {877, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The limit sits an hour before the present, the same instant at which row 506 begins to
         // accept the exit date. 59 minutes back is therefore too late and exactly 60 passes. The
         // distant expiry date keeps 870 out.
         auto& r = P(n).rastro.New();
         r.dFab = minutosDeAgora(-59);
         r.dVal = diasDeAgora(365);
       },
       [](NFe& n, ConfiguracoesNFe&) {
         auto& r = P(n).rastro.New();
         r.dFab = minutosDeAgora(-60);
         r.dVal = diasDeAgora(365);
       },
       {"877-Rejeição: Data de fabricação maior que a data de processamento [nItem: 1]"}},
      // One line for each failing batch.
      {870, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // Two equal batches are added to prove that the check does not stop at the first one.
         // Each was made two days ago and expired the day before that.
         for (int i = 0; i < 2; ++i) {
           auto& r = P(n).rastro.New();
           r.dFab = diasDeAgora(-2);
           r.dVal = diasDeAgora(-3);
         }
       },
       [](NFe& n, ConfiguracoesNFe&) {
         // Expiry on the very date of manufacture is accepted; only an earlier one is refused.
         auto& r = P(n).rastro.New();
         r.dFab = diasDeAgora(-2);
         r.dVal = diasDeAgora(-2);
       },
       {"870-Rejeição: Data de validade incompatível com data de fabricação [nItem: 1]",
        "870-Rejeição: Data de validade incompatível com data de fabricação [nItem: 1]"}},
      {873, kNFe, [](NFe& n, ConfiguracoesNFe&) { P(n).med.New().cProdANVISA = "1234567890123"; },
       [](NFe& n, ConfiguracoesNFe&) {
         // The medicine still has no batch data. CFOP 5922 exempts the item from the tracing rule.
         P(n).med.New().cProdANVISA = "1234567890123";
         P(n).CFOP = "5922";
       },
       {"873-Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade [nItem: 1]"}},
      {461, kNFe, [](NFe& n, ConfiguracoesNFe&) { P(n).comb.pGNi = C(1); },
       [](NFe& n, ConfiguracoesNFe&) { P(n).comb.pGNi = C(-1); },
       {"461-Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto diferente de GLP "
        "[nItem: 1]"}},
      {855, kNFe, [](NFe& n, ConfiguracoesNFe&) { glp(n, "KG", 60, 30, 9.9999); }, nada,
       {"855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de 100 [nItem: "
        "1]"}},

      // ---- totals ----
      {772, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The delivery place in the issuer's own state contradicts an interstate operation. The
         // contributor status keeps 694 out, while 693 and the CFOP line are the usual result of
         // leaving rate and CFOP 5102 untouched.
         n.Ide.idDest = doInterestadual;
         n.Dest.indIEDest = inContribuinte;
         n.Entrega.UF = "SP";
       },
       [](NFe& n, ConfiguracoesNFe&) {
         // The contradiction with the delivery place is still there, but a state of consumption
         // other than the issuer's, given in the fuel group, lifts the refusal. Other lines may
         // remain and are not examined.
         n.Ide.idDest = doInterestadual;
         n.Entrega.UF = "SP";
         P(n).comb.UFcons = "RJ";
       },
       {"693-Rejeição: Alíquota de ICMS superior a definida para a operação interestadual [nItem: 1]", "Rejeição: CFOP 5102 de operação interna incompatível com o destino da operação (idDest 2) [nItem: 1]",
        "772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente"}},
      {531, kNFe, [](NFe& n, ConfiguracoesNFe&) { T(n).vBC = C(3.0001); }, nada,
       {"531-Rejeição: Total da BC ICMS difere do somatório dos itens"}},
      {532, kNFe, [](NFe& n, ConfiguracoesNFe&) { T(n).vICMS = C(0.5401); }, nada,
       {"532-Rejeição: Total do ICMS difere do somatório dos itens"}},
      {795, kNFe, [](NFe& n, ConfiguracoesNFe&) { T(n).vICMSDeson = C(1); }, nada,
       {"795-Rejeição: Total do ICMS desonerado difere do somatório dos itens"}},
      {533, kNFe, [](NFe& n, ConfiguracoesNFe&) { T(n).vBCST = C(1); }, nada,
       {"533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens"}},
      {534, kNFe, [](NFe& n, ConfiguracoesNFe&) { T(n).vST = C(1); }, nada,
       {"534-Rejeição: Total do ICMS-ST difere do somatório dos itens"}},
      {564, kNFe, [](NFe& n, ConfiguracoesNFe&) { T(n).vProd = C(3.0091); },
       [](NFe& n, ConfiguracoesNFe&) { T(n).vProd = C(3.009); },
       {"564-Rejeição: Total do Produto / Serviço difere do somatório dos itens"}},
      // A sum one cent off the total passes (items rounded one by one); two cents fail.
      {535, kNFe, [](NFe& n, ConfiguracoesNFe&) { T(n).vFrete = C(0.02); },
       [](NFe& n, ConfiguracoesNFe&) { T(n).vFrete = C(0.01); },
       {"535-Rejeição: Total do Frete difere do somatório dos itens"}},
      {536, kNFe, [](NFe& n, ConfiguracoesNFe&) { T(n).vSeg = C(1); }, nada,
       {"536-Rejeição: Total do Seguro difere do somatório dos itens"}},
      {537, kNFe, [](NFe& n, ConfiguracoesNFe&) { T(n).vDesc = C(1); }, nada,
       {"537-Rejeição: Total do Desconto difere do somatório dos itens"}},
      {601, kNFe, [](NFe& n, ConfiguracoesNFe&) { T(n).vII = C(1); }, nada,
       {"601-Rejeição: Total do II difere do somatório dos itens"}},
      {538, kNFe, [](NFe& n, ConfiguracoesNFe&) { T(n).vIPI = C(1); }, nada,
       {"538-Rejeição: Total do IPI difere do somatório dos itens"}},
      {602, kNFe, [](NFe& n, ConfiguracoesNFe&) { T(n).vPIS = C(0.07); },
       [](NFe& n, ConfiguracoesNFe&) { T(n).vPIS = C(0.06); },
       {"602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS"}},
      {603, kNFe, [](NFe& n, ConfiguracoesNFe&) { T(n).vCOFINS = C(0.25); },
       [](NFe& n, ConfiguracoesNFe&) { T(n).vCOFINS = C(0.22); },
       {"603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS"}},
      {604, kNFe, [](NFe& n, ConfiguracoesNFe&) { T(n).vOutro = C(1); }, nada,
       {"604-Rejeição: Total do vOutro difere do somatório dos itens"}},
      {608, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Total.ISSQNtot.vPIS = C(1); }, nada,
       {"608-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ISSQN"}},
      {609, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.Total.ISSQNtot.vCOFINS = C(1); }, nada,
       {"609-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ISSQN"}},
      {861, kNFe, [](NFe& n, ConfiguracoesNFe&) { T(n).vFCP = C(1); }, nada,
       {"861-Rejeição: Total do FCP difere do somatório dos itens"}},
      // The last three only on an NF-e.
      {862, kNFe, [](NFe& n, ConfiguracoesNFe&) { T(n).vFCPST = C(1); },
       [](NFe& n, ConfiguracoesNFe&) {
         // Model 56 is neither the NF-e's 55 nor the NFC-e's 65. The wrong total is kept to show
         // that this check is skipped outside the NF-e; the next two rows do the same for their
         // totals.
         n.Ide.modelo = 56;
         T(n).vFCPST = C(1);
       },
       {"862-Rejeição: Total do FCP ST difere do somatório dos itens"}},
      {859, kNFe, [](NFe& n, ConfiguracoesNFe&) { T(n).vFCPSTRet = C(1); },
       [](NFe& n, ConfiguracoesNFe&) {
         n.Ide.modelo = 56;
         T(n).vFCPSTRet = C(1);
       },
       {"859-Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do somatório dos "
        "itens"}},
      {863, kNFe, [](NFe& n, ConfiguracoesNFe&) { T(n).vIPIDevol = C(1); },
       [](NFe& n, ConfiguracoesNFe&) {
         n.Ide.modelo = 56;
         T(n).vIPIDevol = C(1);
       },
       {"863-Rejeição: Total do IPI devolvido difere do somatório dos itens"}},
      {610, kNFe, [](NFe& n, ConfiguracoesNFe&) { T(n).vNF = C(3.0101); },
       [](NFe& n, ConfiguracoesNFe&) { T(n).vNF = C(2.99); },
       {"610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."}},
      {685, kNFe, [](NFe& n, ConfiguracoesNFe&) { T(n).vTotTrib = C(1); }, nada,
       {"685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens"}},

      // ---- payments ----
      {767, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.infNFe.Versao = 3.10; },
       [](NFe& n, ConfiguracoesNFe&) {
         // In layout 3.10 the payments must equal the total itself, so the passing note pays
         // exactly 3.00.
         n.infNFe.Versao = 3.10;
         n.pag[0].vPag = C(3);
       },
       {"767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal"}},
      {899, kNFCe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The means is set before the payment is copied, so both copies say "no payment" and
         // still carry an amount, hence two 904 lines. 899 refuses that means on an NFC-e. The
         // change of 7.00 is what two such payments leave over the 3.00 total, which keeps 869
         // silent.
         n.pag[0].tPag = fpSemPagamento;
         n.pag.New() = n.pag[0];
         n.pag.vTroco = C(7);
       },
       nada, {"899-Rejeição: Informado incorretamente o campo meio de pagamento", "904-Rejeição: Informado indevidamente campo valor de pagamento", "904-Rejeição: Informado indevidamente campo valor de pagamento"}},
      {865, kNFCe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The change is removed along with the lower payment; otherwise the amount of change
         // would be wrong as well and blur the comparison of 2.99, refused, with 3.00, accepted.
         n.pag[0].vPag = C(2.99);
         n.pag.vTroco = C(0);
       },
       [](NFe& n, ConfiguracoesNFe&) {
         n.pag[0].vPag = C(3);
         n.pag.vTroco = C(0);
       },
       {"865-Rejeição: Total dos pagamentos menor que o total da nota"}},
      {866, kNFe, [](NFe& n, ConfiguracoesNFe&) { n.pag[0].vPag = C(3.01); },
       [](NFe& n, ConfiguracoesNFe&) {
         // The excess is explained by the change: 3.01 − 0.01 is the note's 3.00 again.
         n.pag[0].vPag = C(3.01);
         n.pag.vTroco = C(0.01);
       },
       {"866-Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o total da nota"}},
      {869, kNFCe, [](NFe& n, ConfiguracoesNFe&) { n.pag.vTroco = C(1.99); }, nada,
       {"869-Rejeição: Valor do troco incorreto"}},
      {871, kNFe,
       [](NFe& n, ConfiguracoesNFe&) {
         // The note ends with three payments: its original one, the card and a "no payment". The
         // first two break the rule for returns and give one line each, while the last shows that
         // a right entry does not excuse the others. The reference keeps 321 out.
         n.Ide.finNFe = fnDevolucao;
         n.Ide.NFref.New();
         n.pag.New().tPag = fpCartaoCredito;
         n.pag.New().tPag = fpSemPagamento;
       },
       [](NFe& n, ConfiguracoesNFe&) {
         n.Ide.finNFe = fnDevolucao;
         n.Ide.NFref.New();
         n.pag[0].tPag = fpSemPagamento;
       },
       {"871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento",
        "871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento"}},
  };
  return k;
}

// Turns a row into a ready note. It works on the fixture's single component, so settings changed
// for one note stay in force until the next call; a note must be validated before another is
// prepared.
class TabelaRegras : public RegrasTeste {
 protected:
  NFe aplicar(const Caso& caso, Mudanca m) {
    // Runs for each note and not once per test because a change may alter the configuration. The
    // 226 row depends on it: its failing half moves the service to RJ, and its passing half must
    // find the original state again.
    configurar();
    NFe n = caso.nfce ? nfceValida() : nfeValida();
    // The change receives the live configuration of the component, not a copy, since that is what
    // validation will consult afterwards.
    m(n, componente.Configuracoes());
    // Comes after the change because the key is composed from fields the change may have touched,
    // such as the issuer, the number or the emission type. Without it many rows would answer with
    // 502 instead of their own rule.
    if (!caso.chaveFixa) rechavear(n);
    return n;
  }
};

// For each row the failing note must give the complete expected text, so an extra or missing line
// is caught as well. The passing note is held to less: only the row's own rule must be absent, and
// lines from other rules are tolerated. This is why some passing changes leave a note that is
// still refused.
TEST_F(TabelaRegras, EachRuleFailsOnItsChangedFieldWithTheExactTextAndPassesBesideIt) {
  for (const Caso& caso : casos()) {
    // Several rows share a code, so the first expected line is added to tell them apart in a
    // failure message.
    SCOPED_TRACE("rule " + std::to_string(caso.codigo) + ": " + caso.linhas.front());
    const NFe falha = aplicar(caso, caso.falha);
    // The number is read from the changed note, since row 502 changes it from the valid note's to
    // 1235. Each line, the heading included, ends in a carriage return and line feed.
    std::string esperado = std::string(kCabecalho) + std::to_string(falha.Ide.nNF) + "\r\n";
    for (const std::string& l : caso.linhas) esperado += l + "\r\n";
    // Starts as true so that the later check proves validar set it to false, rather than finding a
    // value that was false from the beginning.
    bool ok = true;
    EXPECT_EQ(validar(falha, &ok), esperado);
    EXPECT_FALSE(ok);

    // Prepared only after the failing note has been validated, because aplicar sets the shared
    // configuration anew.
    const std::string passa = validar(aplicar(caso, caso.passa));
    // A check without the authority's code is known by its text.
    const std::string marca = caso.codigo ? std::to_string(caso.codigo) + "-" : caso.linhas.back().substr(0, 20);
    // The preceding line end anchors the mark to the start of a line, so the same digits inside a
    // text do not count. Rows with code 0 use the first 20 bytes of their last line, enough to
    // separate a CFOP text from a base text but not one 540x CFOP from another. The whole answer
    // is printed on failure.
    EXPECT_EQ(passa.find("\r\n" + marca), std::string::npos) << passa;
  }
}

// Notes of other issuers the authority authorised (cStat 100) with items under ST and no CEST. In
// production the authority asks for the CEST only for the goods of the CEST table, so the rules,
// which have no such table, warn and let the note through; the test environment refuses it.

// A Simples Nacional shop of Paraná selling, within the state, paper goods whose ICMS was retained
// before (CSOSN 500, NCM 4818, CFOP 5405), April 2019.
NFe simplesParanaRetidoAntes() {
  // Starts from the São Paulo note and moves both parties to Paraná. State code, taxable event,
  // addresses and the issuer's registration must all change together, or the municipality and
  // registration rules would answer before 806 could be seen alone.
  NFe n = nfeValida();
  n.Ide.cUF = 41;
  n.Ide.cMunFG = 4106902;
  n.Ide.dEmi = platform::DateTime(2019, 4, 23, 14, 12, 5);
  n.Emit.CRT = crtSimplesNacional;
  n.Emit.IE = "1234567850";
  n.Emit.EnderEmit.UF = "PR";
  n.Emit.EnderEmit.cMun = 4106902;
  n.Emit.EnderEmit.xMun = "CURITIBA";
  n.Emit.EnderEmit.CEP = 80010000;
  n.Dest.EnderDest.UF = "PR";
  n.Dest.EnderDest.cMun = 4106902;
  n.Dest.EnderDest.xMun = "CURITIBA";
  n.Dest.EnderDest.CEP = 80020000;
  P(n).NCM = "48181000";
  P(n).CFOP = "5405";
  // Cleared explicitly, since the missing CEST is the whole point of the note and must not depend
  // on what the valid note holds.
  P(n).CEST = "";
  nfe::ICMS& icms = I(n).ICMS;
  icms.CSOSN = csosn500;
  // The tax was collected earlier in the chain, so the item has no own base, rate or amount, and
  // the totals are zeroed with it to keep 531 and 532 quiet. The note's value is untouched because
  // this tax is not added to it.
  icms.vBC = icms.pICMS = icms.vICMS = T(n).vBC = T(n).vICMS = C(0);
  // Last, since state, month of emission and other parts of the key have changed above.
  rechavear(n);
  return n;
}

// A Simples Nacional producer of Santa Catarina selling frozen fruit to a shop registered in Rio
// Grande do Sul, charging the ST of the sale (CSOSN 202, NCM 0811, CFOP 6401), August 2020.
NFe simplesSantaCatarinaComST() {
  // Unlike the Paraná note, this one crosses a state border and charges the substitution itself,
  // so it also has to keep the interstate rules and the sums of the note in order.
  NFe n = nfeValida();
  n.Ide.cUF = 42;
  n.Ide.cMunFG = 4205407;
  n.Ide.dEmi = platform::DateTime(2020, 8, 14, 9, 47, 30);
  // Interstate, for resale and to a registered buyer belong together: a non-contributor would draw
  // 696 for the resale and would need the destination's share that 694 asks for.
  n.Ide.idDest = doInterestadual;
  n.Ide.indFinal = cfNao;
  n.Emit.CRT = crtSimplesNacional;
  n.Emit.IE = "251040852";
  n.Emit.EnderEmit.UF = "SC";
  n.Emit.EnderEmit.cMun = 4205407;
  n.Emit.EnderEmit.xMun = "FLORIANOPOLIS";
  n.Emit.EnderEmit.CEP = 88010000;
  n.Dest.indIEDest = inContribuinte;
  n.Dest.IE = "2243658792";
  n.Dest.EnderDest.UF = "RS";
  n.Dest.EnderDest.cMun = 4314902;
  n.Dest.EnderDest.xMun = "PORTO ALEGRE";
  n.Dest.EnderDest.CEP = 90010000;
  P(n).NCM = "08119000";
  // 6401 fits on both counts, interstate by its first digit and a substitution sale by the rest,
  // so the checks of CFOP against destination and against the item's ICMS stay silent.
  P(n).CFOP = "6401";
  P(n).CEST = "";
  nfe::ICMS& icms = I(n).ICMS;
  icms.CSOSN = csosn202;
  icms.vBC = icms.pICMS = icms.vICMS = T(n).vBC = T(n).vICMS = C(0);
  icms.modBCST = dbisMargemValorAgregado;
  icms.pMVAST = C(35);
  // The base is the item's 3.00 raised by the 35 % margin: 3.00 × 1.35 = 4.05, written to item and
  // total alike.
  icms.vBCST = T(n).vBCST = C(4.05);
  icms.pICMSST = C(17);
  // 4.05 × 17 % is 0.6885; less the 12 % interstate tax on 3.00, which is 0.36, it leaves 0.3285,
  // rounded to 0.33.
  icms.vICMSST = T(n).vST = C(0.33);
  // The retained tax is charged to the buyer, so the note's value rises from 3.00 to 3.33 and the
  // payment with it. Raising only one of them would set off the rule on the total or those on the
  // payments. The right side is read before either is written.
  T(n).vNF = n.pag[0].vPag = T(n).vNF + C(0.33);
  rechavear(n);
  return n;
}

// Calls the validator directly with its own parameters instead of going through the component,
// because it needs the warnings apart from the errors and a receipt time near each note's own
// date. Each of the two notes is tried in four situations, and at most one of warning and refusal
// is expected in each.
TEST_F(TabelaRegras, Rule806WarnsInProductionOnNotesTheAuthorityAuthorisedAndRefusesInTheTestEnvironment) {
  // The warning and the refusal differ in form as well as in destination: " - " after the number
  // here, "-Rejeição:" in the other. Both are compared whole, line end included.
  const std::string aviso = "806 - Operação com ICMS-ST sem informação do CEST [nItem: 1]\r\n";
  const std::string recusa = "806-Rejeição: Operação com ICMS-ST sem informação do CEST [nItem: 1]\r\n";
  // Holds the function and not a finished note, so each situation below starts from a newly built
  // one and a CEST added in one does not carry over to the next.
  const struct {
    const char* nome;
    NFe (*nota)();
    int uf;
  } notas[] = {{"Paraná, April 2019, CSOSN 500, NCM 4818, CFOP 5405", simplesParanaRetidoAntes, 41},
               {"Santa Catarina, August 2020, CSOSN 202, NCM 0811, CFOP 6401", simplesSantaCatarinaComST, 42}};
  const struct {
    const char* nome;
    TpcnTipoAmbiente ambiente;
    bool comCEST;
    // These say where the text must appear: avisa in the separate warnings, recusa in the returned
    // errors. Both false means that the validator must be entirely silent.
    bool avisa, recusa;
  } casos[] = {
      {"production, as authorised", taProducao, false, true, false},
      {"production, with a CEST", taProducao, true, false, false},
      {"test environment", taHomologacao, false, false, true},
      {"test environment, with a CEST", taHomologacao, true, false, false},
  };
  for (const auto& nota : notas)
    for (const auto& c : casos) {
      SCOPED_TRACE(std::string(nota.nome) + ", " + c.nome);
      NFe n = nota.nota();
      // Set to the same environment as the parameters, as a difference would be refused by 252.
      // The key need not be made anew, because neither the environment nor the CEST is part of it.
      n.Ide.tpAmb = c.ambiente;
      if (c.comCEST) P(n).CEST = "1700700";
      regras::ParametrosRegras p;
      p.Ambiente = c.ambiente;
      // The authorising state follows the note, 41 or 42; leaving it at another state would raise
      // 226.
      p.UFCodigo = nota.uf;
      // Received at the authority three minutes after its emission.
      p.R = platform::DateTime(n.Ide.dEmi.date, n.Ide.dEmi.time).addSeconds(180);
      // Begins with a text of its own so that an empty result proves the validator cleared the
      // string, and a warning proves it replaced the text rather than adding to it.
      std::string avisos = "antes";
      const std::string erros = regras::ValidarRegrasdeNegocios(n, p, &avisos);
      // An accepted note returns an empty string without even the heading, whereas a refused one
      // has the heading, the number and the single line. The field c.recusa chooses, and the outer
      // string recusa is the text.
      EXPECT_EQ(erros, c.recusa ? std::string(kCabecalho) + std::to_string(n.Ide.nNF) + "\r\n" + recusa : "");
      EXPECT_EQ(avisos, c.avisa ? aviso : "");
    }
  // Before the CEST agreement's start a production note is told nothing.
  NFe antiga = simplesParanaRetidoAntes();
  // The same goods, only earlier. Year and month of emission are part of the key, so it has to be
  // made anew after this change.
  antiga.Ide.dEmi = platform::DateTime(2016, 9, 30, 10, 0, 0);
  rechavear(antiga);
  regras::ParametrosRegras p;
  p.Ambiente = taProducao;
  p.UFCodigo = 41;
  // Three minutes after the emission, as in the loop above, so that the date rules judge the note
  // by its own time and not by today.
  p.R = platform::DateTime(2016, 9, 30, 10, 3, 0);
  std::string avisos = "antes";
  EXPECT_EQ(regras::ValidarRegrasdeNegocios(antiga, p, &avisos), "");
  EXPECT_EQ(avisos, "");
}

// Guards against a rule losing its row. The list is kept by hand and the comparison goes one way:
// a row whose code is not listed goes unnoticed, so a new rule has to be added both here and to
// the table. The entry 0 stands for the checks without a code together and is met by a single such
// row.
TEST_F(TabelaRegras, EveryRuleOfTheValidatorHasARow) {
  const int kRegras[] = {
      701, 502, 897, 226, 703, 228, 253, 270, 271, 570, 571, 713, 252, 370, 556, 557, 558, 569, 207, 272, 273, 229,
      209, 208, 513, 276, 277, 515, 278, 279, 542, 543, 559, 544, 704, 705, 706, 707, 709, 782, 783, 715, 716, 717,
      785, 708, 718, 787, 789, 729, 730, 753, 754, 786, 755, 756, 757, 758, 759, 760, 769, 762, 763, 504, 505, 506,
      710, 711, 254, 255, 269, 678, 321, 794, 237, 721, 723, 724, 726, 509, 727, 771, 773, 790, 768, 864, 868, 895,
      896, 857, 894, 867, 872, 325, 323, 777, 778, 383, 766, 725, 774, 736, 737, 738, 348, 740, 741, 742, 743, 746,
      749, 629, 630, 528, 625, 530, 287, 611, 882, 885, 612, 884, 886, 879, 489, 854, 877, 870, 873, 461, 855, 772,
      531, 532, 795, 533, 534, 564, 535, 536, 537, 601, 538, 602, 603, 604, 608, 609, 861, 862, 859, 863, 610, 685,
      767, 899, 865, 866, 869, 871, 518, 519, 521, 523, 694, 696, 806, 693, 697, 698, 699, 815, 793, 0,   904};
  for (int r : kRegras) {
    bool achou = false;
    // One row with the code is enough; how many ways of failing it covers is not measured.
    for (const Caso& c : casos()) achou = achou || c.codigo == r;
    // A non-fatal expectation, so one run names each missing code instead of stopping at the
    // first.
    EXPECT_TRUE(achou) << r;
  }
}

}  // namespace
}  // namespace fiscal::teste
