// The validator's frame and the cases where several rules meet: the header and order of the
// lines, the collection's text, the running sums behind the totals, the change of an NFC-e, home
// delivery, the complementary note's references, the access-key check, and notes with nothing in
// them.

#include <algorithm>
#include <regex>
#include <vector>

#include "fiscal/component/rules/validador_regras.h"
#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "tests/fiscal/component/rules/regras_teste.h"

namespace fiscal::teste {
namespace {

using nfe::NFe;

// The rule codes of a text's lines, in order.
std::vector<int> codigos(const std::string& texto) {
  std::vector<int> r;
  // The pattern starts at the break before a line, so the header that opens the text never
  // matches, and a rule line that begins with "Rejeição:" and has no number is passed over. Tests
  // that care about such lines compare the whole text or search for words in it. The regex is a
  // named static because sregex_iterator keeps a pointer to it, and a temporary would be gone by
  // the first increment.
  static const std::regex kLinha("\r\n(\\d{3})-");
  for (auto it = std::sregex_iterator(texto.begin(), texto.end(), kLinha); it != std::sregex_iterator(); ++it)
    r.push_back(std::stoi((*it)[1]));
  return r;
}

// Adds nothing to the shared fixture; it exists so that gtest groups these cases under their own
// suite name.
class Validador : public RegrasTeste {};

// The baseline for the suite: later tests change one thing in these two notes and blame the change
// for the lines that appear, which holds only while both start with an empty text.
TEST_F(Validador, TheValidNFeAndNFCePassEveryRuleWithAnEmptyText) {
  for (const NFe& n : {nfeValida(), nfceValida()}) {
    bool ok = false;
    EXPECT_EQ(validar(n, &ok), "");
    EXPECT_TRUE(ok);
  }
  // Emptied so that the collection holds exactly the two notes added next, whatever the single
  // validations above left in it.
  componente.NotasFiscais().Clear();
  componente.NotasFiscais().Add().NFe() = nfeValida();
  componente.NotasFiscais().Add().NFe() = nfceValida();
  // Starts with text in it to show that a passing collection clears the caller's string instead of
  // leaving it as it was.
  std::string erros = "antes";
  EXPECT_TRUE(componente.NotasFiscais().ValidarRegrasdeNegocios(erros));
  EXPECT_EQ(erros, "");
}

// Compares the whole text, character by character: header, breaks, and even the blank that ends
// the 209 message. The numbers come as 252, 229, 209, so the order is the one the rules run in and
// not a numeric one.
TEST_F(Validador, TheHeaderNamesTheNoteAndTheLinesFollowTheRulesOrder) {
  NFe n = nfeValida();
  n.Ide.nNF = 123;
  n.Emit.IE = "";
  // The note's number is part of the access key. Without a new key the changed nNF would add the
  // key's own rejection, 502, to the expected lines.
  rechavear(n);
  // The note itself stays in production, so setting the component alone to homologation is what
  // makes the two differ and draws 252.
  componente.Configuracoes().WebServices().setAmbiente(taHomologacao);
  EXPECT_EQ(validar(n), std::string("Erro(s) nas Regras de negócios da nota: 123\r\n") +
                            "252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente "
                            "da NF-e difere do ambiente do Web Service)\r\n" +
                            "229-Rejeição: IE do emitente não informada\r\n" +
                            "209-Rejeição: IE do emitente inválida \r\n");
}

// One NotaFiscal is validated twice, failing and then corrected. The second run must replace the
// stored text, otherwise a repaired note would go on showing its old rejection.
TEST_F(Validador, EachValidationLeavesOnlyItsOwnText) {
  NotaFiscal& nota = componente.NotasFiscais().Add();
  nota.NFe() = nfeValida();
  nota.NFe().Emit.IE = "";
  EXPECT_FALSE(nota.ValidarRegrasdeNegocios());
  EXPECT_NE(nota.ErroRegrasdeNegocios(), "");
  // The registration is given in its printed form, with dots, and still passes.
  nota.NFe().Emit.IE = "110.042.490.114";
  EXPECT_TRUE(nota.ValidarRegrasdeNegocios());
  EXPECT_EQ(nota.ErroRegrasdeNegocios(), "");
}

// Four notes: two identical failures, a good one, and a different failure. The gathered text must
// hold the first failure once and the last one after it, while every note keeps its own result.
TEST_F(Validador, TheCollectionGathersEachFailingNotesTextOnce) {
  NotasFiscais& notas = componente.NotasFiscais();
  NFe ruim = nfeValida();
  ruim.Emit.IE = "";
  NFe outra = nfeValida();
  // A number of its own gives this note a different header, so its text can't be taken for a
  // repeat of the other failing one.
  outra.Ide.nNF = 55;
  outra.Dest.xNome = "";
  rechavear(outra);
  notas.Add().NFe() = ruim;
  notas.Add().NFe() = nfeValida();
  notas.Add().NFe() = ruim;
  notas.Add().NFe() = outra;
  std::string erros = "texto de antes";
  EXPECT_FALSE(notas.ValidarRegrasdeNegocios(erros));
  // Each text already ends with a break and gets one more after it, which leaves an empty line
  // between notes. The earlier content of erros is gone, and note 2 adds nothing because its text
  // equals that of note 0.
  EXPECT_EQ(erros, notas.Items(0).ErroRegrasdeNegocios() + "\r\n" + notas.Items(3).ErroRegrasdeNegocios() + "\r\n");
  // Being left out of the gathered text doesn't empty the repeated note's own error: it still
  // holds the full text.
  EXPECT_EQ(notas.Items(2).ErroRegrasdeNegocios(), notas.Items(0).ErroRegrasdeNegocios());
  EXPECT_EQ(notas.Items(1).ErroRegrasdeNegocios(), "");
}

// The same unchanged note is judged at three moments. Only the injected clock moves, so the result
// doesn't depend on the day the suite runs.
TEST_F(Validador, TheReferenceTimeFollowsTheComponentsClock) {
  const NFe n = nfeValida();  // issued an hour before the fixed now
  EXPECT_EQ(validar(n), "");
  // The note was issued 60 minutes before kAgora. Moving the clock back 66 minutes puts its issue
  // 6 minutes in the future, which draws 703.
  relogio.set(kAgora.addSeconds(-66 * 60));
  EXPECT_EQ(codigos(validar(n)), std::vector<int>{703});
  // Seen from 31 days ahead, the same note has been issued too long ago and draws 228 instead.
  relogio.set(diasDeAgora(31));
  EXPECT_EQ(codigos(validar(n)), std::vector<int>{228});
}

// Guards against rules that take an item, payment or key for granted. A default note and a note
// with hollow entries must both give rejections and never throw.
TEST_F(Validador, ANoteWithNothingInItIsJudgedByWhatEachRuleFinds) {
  NFe vazia;
  std::string texto;
  ASSERT_NO_THROW(texto = validar(vazia));
  // Searching backwards from position 0 can match only at the start, so this is a "starts with"
  // test. The number after the header is 0 because nNF was never set.
  EXPECT_EQ(texto.rfind(std::string(kCabecalho) + "0\r\n", 0), 0u);
  // The exact list in rule order: a rule that starts or stops firing on absent data, or changes
  // its place, shows up here.
  EXPECT_EQ(codigos(texto), (std::vector<int>{701, 502, 897, 226, 228, 253, 270, 207, 272, 229, 209}));

  // Items, parcels, batches and payments with nothing in them either.
  NFe oca = nfeValida();
  // The valid first item stays, so Det[1] is the hollow one, and it gets an empty batch and an
  // empty medicine group of its own. The note's other groups remain good, which ties the expected
  // codes to the hollow entries.
  oca.Det.New();
  oca.Det[1].Prod.rastro.New();
  oca.Det[1].Prod.med.New();
  oca.Cobr.Dup.New();
  oca.pag.New();
  oca.autXML.New();
  ASSERT_NO_THROW(texto = validar(oca));
  EXPECT_EQ(codigos(texto), (std::vector<int>{857, 894, 867, 325, 777}));
}

// The sums must survive amounts whose total can't fit a signed 64-bit integer. If an addition
// wrapped, a huge sum could turn negative or small and a rule might compare the wrong figures.
TEST_F(Validador, AmountsAtTheEndsOfTheFixedPointRangeAreSummedWithoutWrapping) {
  NFe n = nfeValida();
  // The largest raw value the fixed-point type can hold; adding even one unit to it would
  // overflow.
  const platform::Currency maximo = platform::Currency::fromRaw(9223372036854775807LL);
  for (int i = 0; i < 3; ++i) {
    // The assignment yields its left side, so d refers to the new item after it has received the
    // copy of the first one.
    nfe::DetCollectionItem& d = n.Det.New() = n.Det[0];
    // The first item is number 1, so the copies are numbered 2, 3 and 4.
    d.Prod.nItem = i + 2;
    d.Prod.vProd = d.Prod.vFrete = d.Imposto.ICMS.vICMSDeson = maximo;
    // Quantity times this price lies far beyond the fixed-point range, so the check of the item's
    // value has to cope with a product it can't store as an amount.
    d.Prod.vUnCom = d.Prod.vUnTrib = 1e300;
  }
  n.Cobr.Fat.vOrig = maximo;
  // Original value less discount becomes maximum minus negative maximum, about twice the range, so
  // the subtraction is tried at its limit as well as the additions. The negated maximum itself
  // still fits.
  n.Cobr.Fat.vDesc = -maximo;
  n.Cobr.Dup.New().vDup = maximo;
  n.Cobr.Dup.New().vDup = maximo;
  n.pag.New().vPag = maximo;
  std::string texto;
  ASSERT_NO_THROW(texto = validar(n));
  // Looks for these codes one by one instead of comparing the list, because such amounts may upset
  // other rules too. Each search includes the line break, so digits inside a message can't match.
  for (int codigo : {564, 535, 795, 610, 629, 896, 866})
    EXPECT_NE(texto.find("\r\n" + std::to_string(codigo) + "-"), std::string::npos) << codigo;
}

// With two items, a message must point at the faulty one. The first item stays valid, and the
// expected text has a single line, marked with number 2.
TEST_F(Validador, ItemMessagesNameTheirItem) {
  NFe n = nfeValida();
  n.Det.New() = n.Det[0];
  n.Det[1].Prod.nItem = 2;
  n.Det[1].Prod.NCM = "123";
  // Value, prices and taxes of the second item are emptied so that the totals written for one item
  // still agree. Otherwise total rejections would stand beside the NCM line.
  n.Det[1].Prod.vProd = C(0);
  n.Det[1].Prod.vUnCom = n.Det[1].Prod.vUnTrib = 0;
  n.Det[1].Imposto = nfe::Imposto();
  EXPECT_EQ(validar(n), texto(1234, {"777-Rejeição: Obrigatória a informação do NCM completo [nItem: 2]"}));
}

// The second item has IndTot set to stay out of the total. Its 3,00 of product value is not
// summed, yet its freight, insurance, other costs, discount, II, IPI, desonerated ICMS, PIS and
// COFINS are.
TEST_F(Validador, AnItemOutsideTheTotalAddsOnlyItsCostsTaxesAndDiscounts) {
  NFe n = nfeValida();
  nfe::DetCollectionItem& d = n.Det.New() = n.Det[0];
  d.Prod.nItem = 2;
  d.Prod.IndTot = itNaoSomaTotalNFe;
  d.Prod.vFrete = d.Prod.vSeg = d.Prod.vOutro = d.Prod.vDesc = C(1);
  d.Imposto.II.vII = d.Imposto.IPI.vIPI = d.Imposto.ICMS.vICMSDeson = C(1);
  // These amounts get no counterpart in the totals below, so the empty text proves that the item's
  // ST base, ST and FCP are left out of the sums.
  d.Imposto.ICMS.vBCST = d.Imposto.ICMS.vICMSST = d.Imposto.ICMS.vFCP = C(1);
  d.Imposto.PISST.vPIS = C(1);
  // Even marked as part of the total, the PIS-ST of 1,00 doesn't enter vNF for an item of this
  // kind.
  d.Imposto.PISST.indSomaPISST = ispPISSTCompoe;
  nfe::ICMSTot& t = n.Total.ICMSTot;
  t.vFrete = t.vSeg = t.vOutro = t.vDesc = t.vII = t.vIPI = t.vICMSDeson = C(1);
  // Two items at 0,05 of PIS and 0,23 of COFINS: both contribute, although only the first one's
  // value counts.
  t.vPIS = C(0.10);
  t.vCOFINS = C(0.46);
  // The first item's 3,00, plus the second's freight, insurance, other costs, II and IPI, less its
  // discount and desonerated ICMS: 3 + 5 - 2 = 6,00. The payment must follow it.
  t.vNF = C(3 + 1 + 1 + 1 + 1 + 1 - 1 - 1);
  n.pag[0].vPag = t.vNF;
  EXPECT_EQ(validar(n), "");
}

// For an item of 3,00 with 0,50 desonerated, both 2,50 (deducted) and 3,00 (not deducted) are
// accepted, while 2,40 fits neither and draws 610. With CFOP 3102 even 10,00 passes, because the
// total isn't compared.
TEST_F(Validador, TheNoteTotalLeavesTheDesoneratedICMSAsideAndIsNotCheckedForAnImport) {
  struct Caso {
    const char* cfop;
    double vNF;
    bool falha610;
  };
  for (const Caso c : {Caso{"5102", 2.5, false}, Caso{"5102", 3, false}, Caso{"5102", 2.4, true},
                       Caso{"3102", 10, false}}) {
    SCOPED_TRACE(std::string(c.cfop) + " " + std::to_string(c.vNF));
    NFe n = nfeValida();
    n.Det[0].Prod.CFOP = c.cfop;
    // The import needs direction, destination, state and municipality to agree with its CFOP; left
    // as a domestic sale, the note would break other rules and the empty list couldn't be
    // expected.
    if (c.cfop[0] == '3') {  // an import enters from the supplier abroad
      n.Ide.tpNF = tnEntrada;
      n.Ide.idDest = doExterior;
      n.Dest.EnderDest.UF = "EX";
      n.Dest.EnderDest.cMun = 9999999;
    }
    n.Det[0].Imposto.ICMS.vICMSDeson = C(0.5);
    n.Total.ICMSTot.vICMSDeson = C(0.5);
    n.Total.ICMSTot.vNF = C(c.vNF);
    // The payment moves with the total so that no payment rule speaks and 610 alone is on trial.
    n.pag[0].vPag = C(c.vNF);
    EXPECT_EQ(codigos(validar(n)), c.falha610 ? std::vector<int>{610} : std::vector<int>{});
  }
}

// The total stays at the item's 3,00 while 1,00 of ST is added to the item and to vST. That is
// right under direct billing of a vehicle; in any other sale the total should be 4,00 and 610
// follows.
TEST_F(Validador, DirectBillingLeavesTheSTOutOfTheNoteTotal) {
  for (const bool direto : {true, false}) {
    NFe n = nfeValida();
    n.Det[0].Imposto.ICMS.vICMSST = C(1);
    n.Total.ICMSTot.vST = C(1);
    if (direto) n.Det[0].Prod.veicProd.tpOP = toFaturamentoDireto;
    EXPECT_EQ(codigos(validar(n)), direto ? std::vector<int>{} : std::vector<int>{610}) << direto;
  }
}

// The service item's PIS and COFINS move to the service totals in both cases. Its 3,00 counts in
// vProd and vNF only for the adjustment note, and an ordinary note must carry zero there.
TEST_F(Validador, AServiceItemGoesToTheServiceSumsAndItsValueOnlyIntoAnAdjustment) {
  for (const TpcnFinalidadeNFe fin : {fnNormal, fnAjuste}) {
    NFe n = nfeValida();
    n.Ide.finNFe = fin;
    // NCM "00" is what turns the copied product into a service item here; nothing else in the item
    // changes.
    n.Det[0].Prod.NCM = "00";
    nfe::ICMSTot& t = n.Total.ICMSTot;
    t.vProd = t.vNF = fin == fnAjuste ? C(3) : C(0);
    // The amounts may not stand in both places: the product totals drop to zero and the service
    // totals below take over the 0,05 and 0,23.
    t.vPIS = t.vCOFINS = C(0);
    n.Total.ISSQNtot.vPIS = C(0.05);
    n.Total.ISSQNtot.vCOFINS = C(0.23);
    n.pag[0].vPag = t.vNF;
    EXPECT_EQ(validar(n), "") << fin;
  }
}

// Paid 50,00 for 40,00, the change owed is 10,00. Giving none draws 866, giving 5,00 draws 869,
// and the exact amount passes.
TEST_F(Validador, TheChangeOfAnNFCeOf40PaidWith50) {
  struct Caso {
    double troco;
    std::vector<int> regras;
  };
  for (const Caso& c : {Caso{10, {}}, Caso{0, {866}}, Caso{5, {869}}}) {
    NFe n = nfceValida();
    nfe::Prod& p = n.Det[0].Prod;
    // One unit at 40,00 keeps quantity times price equal to the item's value, so nothing but the
    // change can fail.
    p.qCom = p.qTrib = C(1);
    p.vUnCom = p.vUnTrib = 40;
    p.vProd = n.Total.ICMSTot.vProd = n.Total.ICMSTot.vNF = C(40);
    n.pag[0].vPag = C(50);
    n.pag.vTroco = C(c.troco);
    EXPECT_EQ(codigos(validar(n)), c.regras) << c.troco;
  }
}

// Home delivery is what lets this consumer note name a freight mode, a carrier and a delivery
// address. The whole text must be empty, so none of the filled fields may draw a line.
TEST_F(Validador, AnNFCeDeliveredAtHomeMayCarryFreightAndItsCarrier) {
  NFe n = nfceValida();
  n.Ide.indPres = pcEntregaDomicilio;
  n.Transp.modFrete = mfContaDestinatario;
  n.Transp.Transporta.CNPJCPF = nfetest::kCNPJDestinatario;
  n.Transp.Transporta.xNome = "TRANSPORTES LTDA";
  n.Transp.Transporta.xEnder = "RUA DA TRANSPORTADORA";
  n.Entrega.xLgr = "RUA DA ENTREGA";
  EXPECT_EQ(validar(n), "");
}

// The note carries both kinds of reference, and each differs from the issuer in taxpayer and in
// state. Two faults of each kind must still give one 269 and one 678, not a line per reference.
TEST_F(Validador, AComplementaryNoteGetsOneLineWhenBothReferencesDiffer) {
  NFe n = nfeValida();
  n.Ide.finNFe = fnComplementar;
  nfe::NFrefCollectionItem& r = n.Ide.NFref.New();
  r.RefNF.CNPJ = nfetest::kCNPJDestinatario;
  r.RefNFP.CNPJCPF = nfetest::kCPFValido;
  r.RefNF.nNF = r.RefNFP.nNF = 9;
  // States 33 and 31 both differ from the issuer's São Paulo and from each other, so neither
  // reference can satisfy the state check for the other.
  r.RefNF.cUF = 33;
  r.RefNFP.cUF = 31;
  EXPECT_EQ(codigos(validar(n)), (std::vector<int>{269, 678}));
}

// Each case changes one field and deliberately leaves the key as it was, so the field and its
// stretch of the key disagree. Calling rechavear here would hide the difference.
TEST_F(Validador, TheKeyMustAgreeWithEachOfItsFields) {
  using Mudanca = void (*)(NFe&);
  // The lambdas capture nothing and so convert to plain function pointers. The month case uses m %
  // 12 + 1, which turns 12 into 1 and 11 into 12: always a valid month, never the same one. The
  // last two cases damage the key itself and must give false without reading past its end.
  const std::vector<std::pair<const char*, Mudanca>> casos = {
      {"cUF", [](NFe& n) { n.Ide.cUF = 33; }},
      {"year", [](NFe& n) { n.Ide.dEmi.date.year -= 1; }},
      {"month", [](NFe& n) { n.Ide.dEmi.date.month = n.Ide.dEmi.date.month % 12 + 1; }},
      {"CNPJ", [](NFe& n) { n.Emit.CNPJCPF = nfetest::kCNPJDestinatario; }},
      {"modelo", [](NFe& n) { n.Ide.modelo = 65; }},
      {"serie", [](NFe& n) { n.Ide.serie = 2; }},
      {"nNF", [](NFe& n) { n.Ide.nNF = 1; }},
      {"tpEmis", [](NFe& n) { n.Ide.tpEmis = teContingencia; }},
      {"cNF", [](NFe& n) { n.Ide.cNF = 1; }},
      {"a key cut short", [](NFe& n) { n.infNFe.ID.resize(30); }},
      {"no key", [](NFe& n) { n.infNFe.ID.clear(); }},
  };
  const NFe valida = nfeValida();
  // Without this the refusals below would prove nothing, since a check that always returned false
  // would pass them all.
  EXPECT_TRUE(regras::ValidarConcatChave(valida));
  for (const auto& [nome, mudar] : casos) {
    NFe n = valida;
    mudar(n);
    EXPECT_FALSE(regras::ValidarConcatChave(n)) << nome;
  }
  // An issuer's CPF is filled with zeros on the left; the check digit is not compared.
  NFe cpf = valida;
  cpf.Emit.CNPJCPF = nfetest::kCPFValido;
  rechavear(cpf);
  EXPECT_TRUE(regras::ValidarConcatChave(cpf));
  // Swaps the last digit for one that surely differs: 0 becomes 1, anything else becomes 0. The
  // key must still be accepted, because this check compares the fields and not the digit computed
  // from them.
  cpf.infNFe.ID.back() = cpf.infNFe.ID.back() == '0' ? '1' : '0';
  NotaFiscal& nota = componente.NotasFiscais().Add();
  nota.NFe() = cpf;
  // Asked through the note object this time, which must give the same answer as the free function
  // used above.
  EXPECT_TRUE(nota.ValidarConcatChave());
}

namespace corpus {

using platform::Currency;

// A sale of three items whose freight of R$ 10,00 the issuing program spread as 3,33 per item:
// the items sum one cent less than the total freight.
NFe freteRateado() {
  NFe n = nfeValida();
  // Each call adds one more item, so the note has three, and every total below is three times that
  // of one item: 9,00 of value, 1,62 of ICMS, 0,15 of PIS and 0,69 of COFINS.
  nfetest::NovoItem(n);
  nfetest::NovoItem(n);
  for (auto& d : n.Det) d.Prod.vFrete = C(3.33);
  nfe::ICMSTot& t = n.Total.ICMSTot;
  t.vBC = C(9);
  t.vICMS = C(1.62);
  t.vProd = C(9);
  t.vPIS = C(0.15);
  t.vCOFINS = C(0.69);
  // The items give 3 × 3,33 = 9,99 against 10,00 here. This cent is the point of the note, and the
  // rules have to tolerate it.
  t.vFrete = C(10);
  // Computed from the total freight, 9,00 + 10,00; the items' own freight would give 18,99.
  t.vNF = C(19);
  n.Transp.modFrete = mfContaEmitente;
  n.pag[0].vPag = C(19);
  return n;
}

// Four instalments, the fourth due before the third.
NFe parcelasForaDeOrdem() {
  NFe n = nfeValida();
  n.Cobr.Fat.nFat = "1";
  n.Cobr.Fat.vOrig = C(3);
  n.Cobr.Fat.vLiq = C(3);
  // Days from the fixed now. The last two are out of order on purpose, while the four parts of
  // 0,75 still add up to the invoice's 3,00, so order is the only oddity.
  const int dias[] = {30, 60, 90, 75};
  for (int i = 0; i < 4; ++i) {
    auto& d = n.Cobr.Dup.New();
    d.nDup = "00" + std::to_string(i + 1);
    // Built from the date part alone, so a due date carries no time of day.
    d.dVenc = platform::DateTime(diasDeAgora(dias[i]).date);
    d.vDup = C(0.75);
  }
  n.pag[0].tPag = fpBoletoBancario;
  return n;
}

// A product without GTIN written as an empty element, as older issuing programs do.
NFe gtinVazio() {
  NFe n = nfeValida();
  n.Det[0].Prod.cEAN = "";
  n.Det[0].Prod.cEANTrib = "";
  return n;
}

// A note the tax office issued for a person: the issuer's CPF, the key with the office's CNPJ.
NFe notaDoFisco() {
  NFe n = nfeValida();
  n.Ide.procEmi = peAvulsaFisco;
  n.Emit.CNPJCPF = nfetest::kCPFValido;
  nfe::Avulsa& a = n.Avulsa;
  a.CNPJ = nfetest::kCNPJDestinatario;
  a.xOrgao = "POSTO FISCAL";
  a.matr = "12345";
  a.xAgente = "AGENTE FISCAL";
  a.UF = "SP";
  a.dEmi = platform::DateTime(n.Ide.dEmi.date);
  const nfe::Ide& i = n.Ide;
  // The key is put together by hand because it must carry the office's CNPJ while Emit holds the
  // person's CPF. The other parts come from the note itself, so only the taxpayer differs from
  // what the issuer's data would give.
  n.infNFe.ID = "NFe" + GerarChaveAcesso(i.cUF, i.dEmi, nfetest::kCNPJDestinatario, i.serie, i.nNF,
                                         std::stoi(TpEmisToStr(i.tpEmis)), i.cNF, i.modelo);
  return n;
}

}  // namespace corpus

// Each note is judged twice, as built in memory and after a round through its XML. A rule that
// leans on something the text doesn't carry, or that reads an absent element differently, would
// pass the first time and fail the second.
TEST_F(Validador, NotesTheAuthorityAuthorisedPassEveryRuleAlsoReadBackFromTheirText) {
  const std::vector<std::pair<const char*, NFe (*)()>> notas = {
      {"a freight spread leaving one cent", corpus::freteRateado},
      {"a fourth instalment due before the third", corpus::parcelasForaDeOrdem},
      {"an empty GTIN", corpus::gtinVazio},
      {"a note of the tax office", corpus::notaDoFisco},
  };
  for (const auto& [nome, fazer] : notas) {
    SCOPED_TRACE(nome);
    NFe n = fazer();
    EXPECT_EQ(validar(n), "");
    const std::string xml = nfetest::Escrever(n).xml;
    // Read into a fresh note, so nothing from the one in memory can fill a gap in the text.
    NFe lida;
    lida.SetXMLString(xml);
    EXPECT_EQ(validar(lida), "");
  }
  // The tax office's exemption stops at its own notes: a taxpayer's key must carry its CNPJ.
  NFe n = corpus::notaDoFisco();
  n.Ide.procEmi = peAplicativoContribuinte;
  EXPECT_NE(validar(n).find("\r\n502-"), std::string::npos);
}

// ---- the CFOP against the destination, and the destination state's share ----

bool temLinha(const std::string& texto, int codigo) {
  // Works on the parsed codes, so a number inside a message can't count as a line. Rejections
  // without a code can't be found this way; temTexto serves for those.
  const std::vector<int> c = codigos(texto);
  return std::find(c.begin(), c.end(), codigo) != c.end();
}

// The interstate sale to a person with its item's group taken away.
NFe semPartilha() {
  NFe n = nfeInterestadualValida();
  n.Det[0].Imposto.ICMSUFDest = nfe::ICMSUFDest();
  // The totals of the group go to zero together with it. Left as they were, they would disagree
  // with the items, and the missing group wouldn't be the sole complaint.
  n.Total.ICMSTot.vFCPUFDest = n.Total.ICMSTot.vICMSUFDest = C(0);
  return n;
}

TEST_F(Validador, TheDestinationShareIsOwedExactlyWhenEveryConditionHolds) {
  using Mudanca = void (*)(NFe&);
  const struct {
    const char* nome;
    Mudanca mudar;
    bool devido;
  } casos[] = {
      {"as sold", [](NFe&) {}, true},
      {"CST 10", [](NFe& n) { n.Det[0].Imposto.ICMS.CST = cst10; }, true},
      {"CST 20", [](NFe& n) { n.Det[0].Imposto.ICMS.CST = cst20; }, true},
      {"CST 51", [](NFe& n) { n.Det[0].Imposto.ICMS.CST = cst51; }, true},
      {"CST 70", [](NFe& n) { n.Det[0].Imposto.ICMS.CST = cst70; }, true},
      {"CST 90", [](NFe& n) { n.Det[0].Imposto.ICMS.CST = cst90; }, true},
      {"CST 40", [](NFe& n) { n.Det[0].Imposto.ICMS.CST = cst40; }, false},
      {"CST 41", [](NFe& n) { n.Det[0].Imposto.ICMS.CST = cst41; }, false},
      {"CST 50", [](NFe& n) { n.Det[0].Imposto.ICMS.CST = cst50; }, false},
      {"CST 60", [](NFe& n) { n.Det[0].Imposto.ICMS.CST = cst60; }, false},
      {"a contributor", [](NFe& n) { n.Dest.indIEDest = inContribuinte; }, false},
      {"exempt from registration", [](NFe& n) { n.Dest.indIEDest = inIsento; }, false},
      {"not a final consumer", [](NFe& n) { n.Ide.indFinal = cfNao; }, false},
      {"within the state",
       [](NFe& n) {
         // Destination, state and CFOP change together so that the sale is coherently internal,
         // not an interstate one with a wrong field.
         n.Ide.idDest = doInterna;
         n.Dest.EnderDest.UF = "SP";
         n.Det[0].Prod.CFOP = "5102";
       },
       false},
      {"an entry",
       [](NFe& n) {
         n.Ide.tpNF = tnEntrada;
         n.Det[0].Prod.CFOP = "2202";
       },
       false},
      {"the Simples",
       [](NFe& n) {
         n.Emit.CRT = crtSimplesNacional;
         n.Det[0].Imposto.ICMS.CSOSN = csosn102;
       },
       false},
      // Over its sub-limit the Simples pays its ICMS by the normal rules, share included.
      {"the Simples over its limit", [](NFe& n) { n.Emit.CRT = crtSimplesExcessoReceita; }, true},
      {"the MEI",
       [](NFe& n) {
         n.Emit.CRT = crtMEI;
         n.Det[0].Imposto.ICMS.CSOSN = csosn102;
       },
       false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The change is made on two notes: one without the group, where 694 must follow the expected
    // answer, and one with it, where 694 must never appear. Only this line is examined, because
    // the changes don't adjust amounts and other rules may speak.
    NFe sem = semPartilha();
    c.mudar(sem);
    rechavear(sem);
    EXPECT_EQ(temLinha(validar(sem), 694), c.devido);
    // With its group the note never draws the line.
    NFe com = nfeInterestadualValida();
    c.mudar(com);
    rechavear(com);
    EXPECT_FALSE(temLinha(validar(com), 694));
  }
}

// Three items side by side: the first has its group, the second owes it and lacks it, the third
// lacks it but is exempt. Only the second may be named, so the rule has to decide item by item.
TEST_F(Validador, EachItemOwesItsOwnShareAndTheLineNamesTheOneWithout) {
  NFe n = nfeInterestadualValida();
  nfe::DetCollectionItem& d = n.Det.New() = n.Det[0];
  d.Prod.nItem = 2;
  d.Imposto.ICMSUFDest = nfe::ICMSUFDest();
  nfe::DetCollectionItem& isento = n.Det.New() = n.Det[0];
  isento.Prod.nItem = 3;
  isento.Imposto.ICMS.CST = cst40;
  // An exempt item carries no base, rate or value, and so the totals below count two items for
  // ICMS, 6,00 and 0,72, but three for value, PIS and COFINS.
  isento.Imposto.ICMS.vBC = isento.Imposto.ICMS.pICMS = isento.Imposto.ICMS.vICMS = C(0);
  isento.Imposto.ICMSUFDest = nfe::ICMSUFDest();
  nfe::ICMSTot& t = n.Total.ICMSTot;
  t.vBC = C(6);
  t.vICMS = C(0.72);
  t.vProd = C(9);
  t.vPIS = C(0.15);
  t.vCOFINS = C(0.69);
  t.vNF = n.pag[0].vPag = C(9);
  EXPECT_EQ(validar(n), texto(1234, {"694-Rejeição: Não informado o grupo de ICMS para a UF de destino [nItem: 2]"}));
}

// Goods whose ICMS was retained before (CST 60), without their CEST.
void semCEST(NFe& n) { n.Det[0].Imposto.ICMS.CST = cst60; }

// Where the interstate, share and CEST rules stop: the dates the authority began them, a delivery
// in another state, a return.
TEST_F(Validador, TheShareAndCestRulesHoldFromTheirDatesAndNotForDeliveriesElsewhereOrReturns) {
  using Mudanca = void (*)(NFe&);
  // Every case names one rule code and says whether its line must appear, so near-identical notes
  // on both sides of a limit can stand next to each other.
  const struct {
    const char* nome;
    Mudanca mudar;
    int codigo;
    bool falha;
  } casos[] = {
      {"ST in production the day before the CEST",
       [](NFe& n) {
         semCEST(n);
         n.Ide.dEmi = platform::DateTime(2016, 9, 30, 10);
       },
       806, false},
      // Only a warning in production (the authority asks it for the goods of the CEST table).
      {"ST in production on the CEST's first day",
       [](NFe& n) {
         semCEST(n);
         n.Ide.dEmi = platform::DateTime(2016, 10, 1, 10);
       },
       806, false},
      {"ST in homologation before the CEST",
       [](NFe& n) {
         semCEST(n);
         n.Ide.tpAmb = taHomologacao;
         n.Ide.dEmi = platform::DateTime(2016, 9, 30, 10);
       },
       806, true},
      {"CST 90 without ST", [](NFe& n) { n.Det[0].Imposto.ICMS.CST = cst90; }, 806, false},
      {"CSOSN 900 with an ST value, in homologation",
       [](NFe& n) {
         n.Ide.tpAmb = taHomologacao;
         n.Emit.CRT = crtSimplesNacional;
         n.Det[0].Imposto.ICMS.CSOSN = csosn900;
         // CSOSN 900 may or may not involve substitution; the ST value is what makes this item
         // count as such and need its CEST.
         n.Det[0].Imposto.ICMS.vICMSST = C(0.5);
       },
       806, true},
      {"18 % delivered in Rio, another state than the issuer's",
       [](NFe& n) {
         // The loop hands over the note for a sale within the state. The interstate cases replace
         // it whole before changing it, so the assignment has to come first.
         n = nfeInterestadualValida();
         n.Det[0].Imposto.ICMS.pICMS = C(18);
         // The rate of 18 % is above what a sale from São Paulo to Rio allows. The delivery state
         // is what keeps 693 away.
         n.Entrega.UF = "RJ";
       },
       693, false},
      {"18 % on a return to Rio",
       [](NFe& n) {
         n = nfeInterestadualValida();
         n.Det[0].Imposto.ICMS.pICMS = C(18);
         n.Ide.finNFe = fnDevolucao;
       },
       693, false},
      {"an imported good at 12 % before July 2016",
       [](NFe& n) {
         n = nfeInterestadualValida();
         n.Det[0].Imposto.ICMS.orig = oeEstrangeiraImportacaoDireta;
         n.Ide.dEmi = platform::DateTime(2016, 6, 30, 10);
       },
       697, false},
      {"7 % to Rio on a return",
       [](NFe& n) {
         n = nfeInterestadualValida();
         // The interstate rate to Rio is 12 %, so 7 % would draw 698 on an ordinary sale, as the
         // next case shows; the return is what excuses it.
         n.Det[0].Imposto.ICMSUFDest.pICMSInter = C(7);
         n.Ide.finNFe = fnDevolucao;
       },
       698, false},
      {"7 % to Rio from an imported good's origin 6, without a national similar",
       [](NFe& n) {
         n = nfeInterestadualValida();
         n.Det[0].Imposto.ICMS.orig = oeEstrangeiraImportacaoDiretaSemSimilar;
         n.Det[0].Imposto.ICMSUFDest.pICMSInter = C(7);
       },
       698, true},
      {"40 % of the share in 2016",
       [](NFe& n) {
         n = nfeInterestadualValida();
         // In 2016 the destination's part is 40 %, so this passes and the 60 % of the next case
         // doesn't.
         n.Det[0].Imposto.ICMSUFDest.pICMSInterPart = C(40);
         n.Ide.dEmi = platform::DateTime(2016, 8, 1, 10);
       },
       699, false},
      {"60 % of the share in 2016",
       [](NFe& n) {
         n = nfeInterestadualValida();
         n.Det[0].Imposto.ICMSUFDest.pICMSInterPart = C(60);
         n.Ide.dEmi = platform::DateTime(2016, 8, 1, 10);
       },
       699, true},
      // 80 % of 0,24 is 0,19; the other reading, 3,00 × 20 % − 3,00 × 12 %, is 0,24: either passes.
      {"the share by either reading",
       [](NFe& n) {
         n = nfeInterestadualValida();
         n.Det[0].Imposto.ICMSUFDest.pICMSInterPart = C(80);
         n.Det[0].Imposto.ICMSUFDest.vICMSUFDest = C(0.19);
       },
       815, false},
      // The FCP over its own base when it has one.
      {"the fund over its own base",
       [](NFe& n) {
         n = nfeInterestadualValida();
         // The fund's amount stays as it was figured on 3,00, so lowering the base alone makes the
         // two disagree. A rule that ignored the fund's own base would let this through.
         n.Det[0].Imposto.ICMSUFDest.vBCFCPUFDest = C(2);
       },
       793, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    NFe n = nfeValida();
    c.mudar(n);
    // Some cases move the issue date, whose year and month are in the key. Rebuilding it after the
    // change keeps the key in step with the note.
    rechavear(n);
    // The streamed text is evaluated only when the expectation fails, so the second validation
    // costs nothing in a passing run.
    EXPECT_EQ(temLinha(validar(n), c.codigo), c.falha) << validar(n);
  }
}

// The notes as the authority receives them: written to XML and read back, the group is there
// exactly when the tree had it, and the CFOP rules read what the text carries.
TEST_F(Validador, TheNewRulesJudgeTheNoteReadBackFromItsText) {
  // Takes its note by value and returns a new one filled from the XML alone, so the rules see what
  // the written text preserves and nothing more.
  const auto lida = [](NFe n) {
    const std::string xml = nfetest::Escrever(n).xml;
    NFe l;
    l.SetXMLString(xml);
    return l;
  };
  EXPECT_EQ(validar(lida(nfeInterestadualValida())), "");
  // An emptied group must come back as absent. If writing and reading produced a group of zeros
  // that counted as present, 694 would vanish here.
  EXPECT_EQ(validar(lida(semPartilha())),
            texto(1234, {"694-Rejeição: Não informado o grupo de ICMS para a UF de destino [nItem: 1]"}));
  // CFOP 6101 with idDest 1, and 5102 to a contributor in another state.
  NFe dentro = nfeValida();
  // A single wrong CFOP draws two lines, and the second has no number. The whole text is compared
  // because codigos would not see that one.
  dentro.Det[0].Prod.CFOP = "6101";
  EXPECT_EQ(validar(lida(dentro)),
            texto(1234, {"523-Rejeição: CFOP não é de Operação Estadual e UF emitente igual a UF destinatário. "
                         "[nItem: 1]",
                         "Rejeição: CFOP 6101 de operação interestadual incompatível com o destino da operação "
                         "(idDest 1) [nItem: 1]"}));
  // The product's 18 % as sold within the state.
  NFe fora = nfeValida();
  // The recipient moves to another state as a contributor, while CFOP 5102 and the 18 % stay as
  // sold at home. That gives one line for the CFOP against the states, one for the rate and one
  // for the CFOP against idDest.
  fora.Ide.idDest = doInterestadual;
  fora.Dest.EnderDest.UF = "MG";
  fora.Dest.indIEDest = inContribuinte;
  fora.Dest.IE = "0623079040081";
  EXPECT_EQ(validar(lida(fora)),
            texto(1234, {"521-Rejeição: CFOP de Operação Estadual e UF do emitente difere da UF do destinatário "
                         "para destinatário contribuinte do ICMS. [nItem: 1]",
                         "693-Rejeição: Alíquota de ICMS superior a definida para a operação interestadual [nItem: 1]",
                         "Rejeição: CFOP 5102 de operação interna incompatível com o destino da operação (idDest 2) "
                         "[nItem: 1]"}));
}

// ---- bar codes and NCM by their structure ----

// The product editor refuses a bar code with FalhaGTIN's words, the rules with the authority's
// codes: the same code must draw both or neither, for the unit's code (cEANTrib) as for cEAN.
TEST_F(Validador, TheRulesAndTheProductEditorJudgeEachBarCodeAlike) {
  // Each code has the editor's words and the lines expected in either field: 611 or 612 for an
  // invalid code, 882 or 884 for its prefix. The prefix rows carry correct check digits so that
  // the prefix alone is judged: 2000000000015 weighs 2 × 1 + 1 × 3 = 5, and 10 - 5 gives the final
  // 5.
  const struct {
    const char* gtin;
    const char* falha;  // FalhaGTIN's words
    std::vector<int> cEAN, cEANTrib;
  } casos[] = {
      {"7891000315507", "", {}, {}},
      {"96385074", "", {}, {}},        // GTIN-8
      {"10000007", "", {}, {}},        // GTIN-8 beginning with 1
      {"036000291452", "", {}, {}},    // GTIN-12 beginning with 0
      {"300000000018", "", {}, {}},    // GTIN-12 beginning with 3
      {"0300000000018", "", {}, {}},   // GTIN-13 beginning with 03
      {"17891000315504", "", {}, {}},  // GTIN-14
      {"0000000000000", "só zeros", {611}, {612}},
      {"00000000", "só zeros", {611}, {612}},
      {"00000000000000", "só zeros", {611}, {612}},
      {"000", "só zeros", {611, 882}, {612, 884}},
      {"7891000315508", "dígito verificador", {611, 882}, {612, 884}},
      {"1400000000007", "prefixo", {882}, {884}},
      {"2000000000015", "prefixo de uso interno: use SEM GTIN", {882}, {884}},   // GTIN-13: 2
      {"0200000000011", "prefixo de uso interno: use SEM GTIN", {882}, {884}},   // 02
      {"0400000000015", "prefixo de uso interno: use SEM GTIN", {882}, {884}},   // 04
      {"200000000011", "prefixo de uso interno: use SEM GTIN", {882}, {884}},    // GTIN-12: 2
      {"400000000015", "prefixo de uso interno: use SEM GTIN", {882}, {884}},    // 4
      {"00000017", "prefixo de uso interno: use SEM GTIN", {882}, {884}},        // GTIN-8: 0
      {"20000004", "prefixo de uso interno: use SEM GTIN", {882}, {884}},        // 2
      {"12000000000012", "prefixo de uso interno: use SEM GTIN", {882}, {884}},  // GTIN-14: 2
      {"10200000000018", "prefixo de uso interno: use SEM GTIN", {882}, {884}},  // 02
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.gtin);
    EXPECT_EQ(FalhaGTIN(c.gtin), c.falha);
    NFe n = nfeValida();
    n.Det[0].Prod.cEAN = c.gtin;
    // The field not under test gets a well-formed code, so every line comes from the other one.
    // The two then change places, which shows that neither field borrows the other's verdict or
    // codes.
    n.Det[0].Prod.cEANTrib = "7891000000014";
    EXPECT_EQ(codigos(validar(n)), c.cEAN);
    n.Det[0].Prod.cEAN = "7891000000014";
    n.Det[0].Prod.cEANTrib = c.gtin;
    EXPECT_EQ(codigos(validar(n)), c.cEANTrib);
  }
}

TEST_F(Validador, AnNcmIsCompleteAndOfAnExistingChapterOnBothModels) {
  // Fewer than eight characters, or none, is incomplete and gives 777. A full code in chapter 00,
  // 77, 98 or 99 gives 778, and so do the dotted form and nine digits. Blanks around a good code
  // are ignored.
  const struct {
    const char* ncm;
    std::vector<int> codigos;
  } casos[] = {
      {"96081000", {}},    {"  96081000 ", {}},   {"01012100", {}},     {"97011000", {}},    {"", {777}},
      {"9608100", {777}},  {"00000000", {778}},   {"00123456", {778}},  {"77081000", {778}}, {"98010000", {778}},
      {"99999999", {778}}, {"9608.10.00", {778}}, {"960810000", {778}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ncm);
    // Copied by value because the body changes the note; the same table has to hold for both
    // models.
    for (NFe n : {nfeValida(), nfceValida()}) {
      n.Det[0].Prod.NCM = c.ncm;
      EXPECT_EQ(codigos(validar(n)), c.codigos);
    }
  }
}

// ---- the substitution CFOPs, the imported goods' rate and the destination's base ----

bool temTexto(const std::string& texto, std::string_view parte) { return texto.find(parte) != std::string::npos; }
// This rejection has no number, so it is recognised by words that stand after the CFOP in its
// message and don't depend on which CFOP it was.
constexpr std::string_view kCfopST = "de substituição tributária em item sem ICMS-ST";

// The CFOPs from 5401 to 5415 are tried at both ends, with 5400 and 5416 just outside. The tax
// situation decides the rest: some codes imply substitution by themselves, while CST 90 and CSOSN
// 900 do so only when the item carries an ST amount.
TEST_F(Validador, ASubstitutionCfopGoesOnlyOnAnItemWhoseIcmsIsUnderSubstitution) {
  using Mudanca = void (*)(NFe&);
  const struct {
    const char* nome;
    const char* cfop;
    Mudanca mudar;
    bool falha;
  } casos[] = {
      {"CST 00", "5405", [](NFe&) {}, true},
      {"CST 00, the printed form", "5.405", [](NFe&) {}, true},
      {"CST 00, the group's first", "5401", [](NFe&) {}, true},
      {"CST 00, the group's last", "5415", [](NFe&) {}, true},
      {"CST 00 before the group", "5400", [](NFe&) {}, false},
      {"CST 00 after the group", "5416", [](NFe&) {}, false},
      {"CST 00 on a plain sale", "5102", [](NFe&) {}, false},
      {"CST 51", "5405", [](NFe& n) { n.Det[0].Imposto.ICMS.CST = cst51; }, true},
      {"CST 10", "5401", [](NFe& n) { n.Det[0].Imposto.ICMS.CST = cst10; }, false},
      {"CST 30", "5405", [](NFe& n) { n.Det[0].Imposto.ICMS.CST = cst30; }, false},
      {"CST 60", "5405", [](NFe& n) { n.Det[0].Imposto.ICMS.CST = cst60; }, false},
      {"CST 70", "5403", [](NFe& n) { n.Det[0].Imposto.ICMS.CST = cst70; }, false},
      {"CST 90 without ST", "5405", [](NFe& n) { n.Det[0].Imposto.ICMS.CST = cst90; }, true},
      {"CST 90 with an ST value", "5405",
       [](NFe& n) {
         n.Det[0].Imposto.ICMS.CST = cst90;
         n.Det[0].Imposto.ICMS.vICMSST = C(0.5);
       },
       false},
      {"CSOSN 102", "5405",
       [](NFe& n) {
         n.Emit.CRT = crtSimplesNacional;
         n.Det[0].Imposto.ICMS.CSOSN = csosn102;
       },
       true},
      {"CSOSN 500", "5405",
       [](NFe& n) {
         n.Emit.CRT = crtSimplesNacional;
         n.Det[0].Imposto.ICMS.CSOSN = csosn500;
       },
       false},
      {"CSOSN 201", "5401",
       [](NFe& n) {
         n.Emit.CRT = crtSimplesNacional;
         n.Det[0].Imposto.ICMS.CSOSN = csosn201;
       },
       false},
      {"CSOSN 900 without ST", "5405",
       [](NFe& n) {
         n.Emit.CRT = crtMEI;
         // The MEI is judged by its CSOSN just as the Simples is, so changing the regime without
         // the CSOSN would leave the rule reading the wrong field.
         n.Det[0].Imposto.ICMS.CSOSN = csosn900;
       },
       true},
      {"CSOSN 900 with an ST base", "5405",
       [](NFe& n) {
         n.Emit.CRT = crtSimplesNacional;
         n.Det[0].Imposto.ICMS.CSOSN = csosn900;
         // A base is enough; the ST value stays at zero here, while the CST 90 case above has a
         // value and no base.
         n.Det[0].Imposto.ICMS.vBCST = C(3);
       },
       false},
      {"CST 00 to another state", "6404", [](NFe& n) { n = nfeInterestadualValida(); }, true},
      {"CST 60 to another state", "6404",
       [](NFe& n) {
         n = nfeInterestadualValida();
         n.Det[0].Imposto.ICMS.CST = cst60;
       },
       false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.nome) + " as " + c.cfop);
    NFe n = nfeValida();
    c.mudar(n);
    // Set after the change, since two of the cases replace the whole note and would bring back its
    // original CFOP.
    n.Det[0].Prod.CFOP = c.cfop;
    rechavear(n);
    EXPECT_EQ(temTexto(validar(n), kCfopST), c.falha) << validar(n);
  }
}

// Senate Resolution 13/2012: 4 % for goods of imported origin to another state; the national caps
// (12 % from São Paulo to Rio, 7 % to Bahia) for the rest, origins 6 and 7 among them.
TEST_F(Validador, ImportedGoodsGoToAnotherStateAtFourPercentAndTheRestAtTheNationalCaps) {
  // Origins 1, 2, 3 and 8 are held to 4 % wherever the goods go; the others follow the cap of the
  // destination. The rows at 4,01 and 12,01 show that a hundredth above the limit is already
  // refused.
  const struct {
    TpcnOrigemMercadoria orig;
    double pICMS;
    bool bahia;
    bool falha;
  } casos[] = {
      {oeEstrangeiraImportacaoDireta, 4, false, false},
      {oeEstrangeiraImportacaoDireta, 4.01, false, true},
      {oeEstrangeiraImportacaoDireta, 12, false, true},
      {oeEstrangeiraAdquiridaBrasil, 7, true, true},
      {oeNacionalConteudoImportacaoSuperior40, 12, false, true},
      {oeNacionalConteudoImportacaoSuperior40, 4, false, false},
      {oeNacionalConteudoImportacaoSuperior70, 12, false, true},
      {oeNacionalConteudoImportacaoSuperior70, 4, true, false},
      {oeNacional, 12, false, false},
      {oeNacional, 12.01, false, true},
      {oeNacionalProcessosBasicos, 12, false, false},
      {oeNacionalConteudoImportacaoInferiorIgual40, 12, false, false},
      {oeEstrangeiraImportacaoDiretaSemSimilar, 12, false, false},
      {oeEstrangeiraImportacaoDiretaSemSimilar, 12, true, true},
      {oeEstrangeiraAdquiridaBrasilSemSimilar, 7, true, false},
      {oeEstrangeiraAdquiridaBrasilSemSimilar, 18, false, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE("origin " + OrigToStr(c.orig) + " at " + std::to_string(c.pICMS) +
                 (c.bahia ? " to Bahia" : " to Rio"));
    NFe n = nfeInterestadualValida();
    // Municipality, name and postal code move together with the state so that the address stays
    // coherent. The state is what brings the cap down from 12 % to 7 %.
    if (c.bahia) {
      n.Dest.EnderDest.UF = "BA";
      n.Dest.EnderDest.cMun = 2927408;
      n.Dest.EnderDest.xMun = "SALVADOR";
      n.Dest.EnderDest.CEP = 40010000;
    }
    nfe::ICMS& icms = n.Det[0].Imposto.ICMS;
    icms.orig = c.orig;
    icms.pICMS = C(c.pICMS);
    rechavear(n);
    // Only 693 is looked for: the rate changes without its ICMS value being recomputed, so other
    // lines may appear beside it.
    EXPECT_EQ(temLinha(validar(n), 693), c.falha) << validar(n);
  }
}

// The destination's base is the operation's value (3,00 less 0,30 of discount, with 0,50 of
// freight, 0,25 of insurance, 0,25 of other costs and 0,30 of IPI: 4,00) or the item's ICMS base
// (3,00, or 2,00 reduced); anything else more than a cent away is refused, for the fund's own base
// too when the item has one.
TEST_F(Validador, TheDestinationsBaseIsTheOperationsValueOrTheIcmsBase) {
  // Changes the item alone and leaves the totals behind, which is enough because the test looks
  // for the two base messages and not for an empty text.
  const auto comCustos = [](NFe& n) {
    nfe::Prod& p = n.Det[0].Prod;
    p.vDesc = C(0.3);
    p.vFrete = C(0.5);
    p.vSeg = C(0.25);
    p.vOutro = C(0.25);
    n.Det[0].Imposto.IPI.vIPI = C(0.3);
  };
  // The two bases are judged apart, as the "neither" row shows: 4,50 matches neither 4,00 nor 3,00
  // and is refused, while the fund's 4,00 passes beside it. A fund base of zero means it has none
  // of its own and isn't compared.
  const struct {
    const char* nome;
    bool custos;
    bool reduzida;  // CST 20, base 2,00
    double vBCUFDest, vBCFCPUFDest;
    bool falhaICMS, falhaFCP;
  } casos[] = {
      {"the item's value", false, false, 3, 3, false, false},
      {"a cent above", false, false, 3.01, 2.99, false, false},
      {"two cents above", false, false, 3.02, 3.02, true, true},
      {"the fund without a base of its own", false, false, 3, 0, false, false},
      {"the operation's value with its costs", true, false, 4, 4, false, false},
      {"the ICMS base beside the costs", true, false, 3, 3, false, false},
      {"the product's value alone beside the costs", true, false, 2.7, 2.7, true, true},
      {"neither", true, false, 4.5, 4, true, false},
      {"the reduced ICMS base", false, true, 2, 2, false, false},
      {"the value beside a reduced base", false, true, 3, 2, false, false},
      {"below a reduced base", false, true, 1.5, 1.5, true, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    NFe n = nfeInterestadualValida();
    if (c.custos) comCustos(n);
    if (c.reduzida) {
      nfe::ICMS& icms = n.Det[0].Imposto.ICMS;
      icms.CST = cst20;
      // Taking a third off 3,00 leaves the base of 2,00, and 12 % of that is the 0,24 below. Item
      // and totals get the same figures.
      icms.pRedBC = C(33.3333);
      icms.vBC = n.Total.ICMSTot.vBC = C(2);
      icms.vICMS = n.Total.ICMSTot.vICMS = C(0.24);
    }
    nfe::ICMSUFDest& u = n.Det[0].Imposto.ICMSUFDest;
    u.vBCUFDest = C(c.vBCUFDest);
    u.vBCFCPUFDest = C(c.vBCFCPUFDest);
    const std::string t = validar(n);
    // These rejections have no number, so each is found by its opening words, which differ in
    // naming ICMS or FCP.
    EXPECT_EQ(temTexto(t, "Base de cálculo do ICMS da UF de destino"), c.falhaICMS) << t;
    EXPECT_EQ(temTexto(t, "Base de cálculo do FCP da UF de destino"), c.falhaFCP) << t;
  }
  // Without the share group there is no base to compare.
  NFe n = semPartilha();
  // An amount in this field alone doesn't make the group count as filled in, so even 9,00, far
  // from the item's 3,00, draws no base line.
  n.Det[0].Imposto.ICMSUFDest.vBCUFDest = C(9);
  EXPECT_FALSE(temTexto(validar(n), "Base de cálculo do ICMS da UF de destino"));
}

// The CFOP, base and bar-code rules read what the written text carries: the regime that decides
// between CST and CSOSN, the fund's own base, the codes as written.
TEST_F(Validador, TheCodeAndBaseRulesJudgeTheNoteReadBackFromItsText) {
  const auto lida = [](NFe n) {
    const std::string xml = nfetest::Escrever(n).xml;
    NFe l;
    l.SetXMLString(xml);
    return l;
  };
  NFe nfce = nfceValida();
  // The item has no substitution, and the message must name CSOSN 102. That works only if the
  // issuer's regime survives the XML, because it decides which of the two codes is read.
  nfce.Det[0].Prod.CFOP = "5405";
  EXPECT_EQ(validar(lida(nfce)),
            texto(77, {"Rejeição: CFOP 5405 de substituição tributária em item sem ICMS-ST (CSOSN 102) [nItem: 1]"}));
  // With a situation that implies earlier retention, and a CEST beside it, the same CFOP is right
  // and the text is empty.
  nfce.Det[0].Imposto.ICMS.CSOSN = csosn500;
  nfce.Det[0].Prod.CEST = "2803800";
  EXPECT_EQ(validar(lida(nfce)), "");

  NFe fcp = nfeInterestadualValida();
  fcp.Det[0].Imposto.ICMSUFDest.vBCFCPUFDest = C(5);
  // The amount follows the altered base, 2 % of 5,00, in the item and in the total. The
  // calculation is then consistent, and the base itself is the only thing left to refuse.
  fcp.Det[0].Imposto.ICMSUFDest.vFCPUFDest = fcp.Total.ICMSTot.vFCPUFDest = C(0.10);
  EXPECT_EQ(validar(lida(fcp)),
            texto(1234, {"Rejeição: Base de cálculo do FCP da UF de destino (vBCFCPUFDest 5.00) difere do valor da "
                         "operação (3.00) e da BC do ICMS (3.00) [nItem: 1]"}));

  NFe gtin = nfeValida();
  // One fault in each of three fields: a prefix for internal use, a code of zeros and a chapter
  // that doesn't exist. The exact text also fixes their order, with the NCM first, then cEAN, then
  // cEANTrib.
  gtin.Det[0].Prod.cEAN = "2000000000015";
  gtin.Det[0].Prod.cEANTrib = "00000000";
  gtin.Det[0].Prod.NCM = "98010000";
  EXPECT_EQ(validar(lida(gtin)),
            texto(1234, {"778-Rejeição: Informado NCM inexistente [nItem: 1]",
                         "882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: 1]",
                         "612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem: 1]"}));
}

// An NFC-e to an unidentified consumer has no recipient's state; its own rules judge its CFOP,
// and none of the NF-e's destination rules adds a line to it.
TEST_F(Validador, AnNFCeGetsNoneOfTheNFeDestinationRules) {
  NFe n = nfceValida();
  EXPECT_EQ(validar(n), "");
  // An interstate CFOP and a buyer who isn't a final consumer would concern the destination rules
  // on an NF-e. Here the consumer note's own 716 and 725 answer, and the exact list leaves no room
  // for 521, 523, 693 or 694.
  n.Det[0].Prod.CFOP = "6102";
  n.Ide.indFinal = cfNao;
  rechavear(n);
  EXPECT_EQ(codigos(validar(n)), (std::vector<int>{716, 725}));
}

}  // namespace
}  // namespace fiscal::teste
