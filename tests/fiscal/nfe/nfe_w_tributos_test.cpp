// The item's taxes other than ICMS, the returned-goods group and the item observations: one case
// per group form, each written inside a whole note that must validate against the official schema,
// with the exact element expected; then what the writer gives back to the tree.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "nfe_factory.h"
#include "tests/support/case_name.h"

using namespace fiscal;
using namespace fiscal::nfe;
using namespace nfetest;
using platform::Currency;

namespace {

Currency C(double v) { return Currency::fromDouble(v); }

// Returns a reference into the note, so what a case assigns is what the writer later reads.
DetCollectionItem& item(NFe& n) { return n.Det[0]; }

// Turns the first item into a service: with a service code the writer gives it ISSQN in place of
// ICMS. The amounts agree, 5% of 3.00 being 0.15. indISS is not set, and the cases that use this
// expect it as 1.
void servico(NFe& n) {
  ISSQN& s = item(n).Imposto.ISSQN;
  s.vBC = C(3);
  s.vAliq = C(5);
  s.vISSQN = C(0.15);
  s.cMunFG = kSaoPaulo;
  s.cListServ = "14.01";
  s.indIncentivo = iiNao;
  item(n).Prod.CFOP = "5933";
}

// One row of the table. preparar changes a fresh valid note, the writer runs on it, and the
// element named by tag is compared with the exact text. A function object lets a row hold either a
// lambda or the plain function servico.
struct CasoTributo {
  const char* nome;
  std::function<void(NFe&)> preparar;
  const char* tag;       // the element checked
  std::string esperado;  // "" when it must be absent
};

const CasoTributo kCasos[] = {
    {"IPI taxed by rate",
     [](NFe& n) {
       // Base and rate without unit fields select the rate form: 5% of 3.00 is 0.15.
       IPI& i = item(n).Imposto.IPI;
       i.cEnq = "999";
       i.CST = ipi50;
       i.vBC = C(3);
       i.pIPI = C(5);
       i.vIPI = C(0.15);
     },
     "IPI",
     "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>3.00</vBC><pIPI>5.0000</pIPI><vIPI>0.15</vIPI></IPITrib>"
     "</IPI>"},
    {"IPI taxed by unit with producer and seal",
     [](NFe& n) {
       // No base or rate is set, so the unit form is written: 10 units at 0.50 give 5.00. Producer
       // and seal stand before the legal code and outside IPITrib.
       IPI& i = item(n).Imposto.IPI;
       i.CNPJProd = kCNPJDestinatario;
       i.cSelo = "SELO01";
       i.qSelo = 3;
       i.cEnq = "301";
       i.CST = ipi99;
       i.qUnid = C(10);
       i.vUnid = C(0.5);
       i.vIPI = C(5);
     },
     "IPI",
     "<IPI><CNPJProd>11444777000161</CNPJProd><cSelo>SELO01</cSelo><qSelo>3</qSelo><cEnq>301</cEnq><IPITrib>"
     "<CST>99</CST><qUnid>10.0000</qUnid><vUnid>0.5000</vUnid><vIPI>5.00</vIPI></IPITrib></IPI>"},
    {"IPI not taxed gets the default legal code",
     [](NFe& n) { item(n).Imposto.IPI.CST = ipi53; }, "IPI",
     "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>"},
    {"IPI taxed without values and without a legal code",
     [](NFe& n) { item(n).Imposto.IPI.CST = ipi50; }, "IPI",
     "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>0.00</vBC><pIPI>0.0000</pIPI><vIPI>0.00</vIPI></IPITrib></IPI>"},
    {"IPI left out when nothing is informed", [](NFe&) {}, "IPI", ""},
    {"II with values",
     [](NFe& n) {
       // All four values are written with two decimals. The row after this one shows that an
       // import CFOP alone is enough for the group, with zeros in it.
       II& i = item(n).Imposto.II;
       i.vBc = C(3);
       i.vDespAdu = C(1);
       i.vII = C(0.3);
       i.vIOF = C(0.05);
     },
     "II", "<II><vBC>3.00</vBC><vDespAdu>1.00</vDespAdu><vII>0.30</vII><vIOF>0.05</vIOF></II>"},
    {"II of an import CFOP even without values", [](NFe& n) { item(n).Prod.CFOP = "3102"; }, "II",
     "<II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII><vIOF>0.00</vIOF></II>"},
    {"PIS by rate", [](NFe&) {}, "PIS",
     "<PIS><PISAliq><CST>01</CST><vBC>3.00</vBC><pPIS>1.6500</pPIS><vPIS>0.05</vPIS></PISAliq></PIS>"},
    {"PIS by quantity",
     [](NFe& n) {
       PIS& p = item(n).Imposto.PIS;
       // The factory's item has PIS by rate, 1.65% of 3.00, which is 0.0495 and is written as
       // 0.05. Starting from an empty PIS removes those values; otherwise both forms would be
       // informed at once.
       p = PIS();
       p.CST = pis03;
       p.qBCProd = C(2);
       p.vAliqProd = C(0.1);
       p.vPIS = C(0.2);
     },
     "PIS",
     "<PIS><PISQtde><CST>03</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.1000</vAliqProd><vPIS>0.20</vPIS>"
     "</PISQtde></PIS>"},
    {"PIS not taxed",
     [](NFe& n) {
       // After the reset only the code is left, and a code that is not taxed is written with no
       // amounts at all.
       item(n).Imposto.PIS = PIS();
       item(n).Imposto.PIS.CST = pis06;
     },
     "PIS", "<PIS><PISNT><CST>06</CST></PISNT></PIS>"},
    {"PIS other by rate", [](NFe& n) { item(n).Imposto.PIS.CST = pis49; }, "PIS",
     "<PIS><PISOutr><CST>49</CST><vBC>3.00</vBC><pPIS>1.6500</pPIS><vPIS>0.05</vPIS></PISOutr></PIS>"},
    {"PIS other by quantity",
     [](NFe& n) {
       PIS& p = item(n).Imposto.PIS;
       p = PIS();
       // The amounts are the same as in the quantity case with code 03. The tax code chooses the
       // group, PISQtde or PISOutr, and the filled fields choose the form inside PISOutr.
       p.CST = pis99;
       p.qBCProd = C(2);
       p.vAliqProd = C(0.1);
       p.vPIS = C(0.2);
     },
     "PIS",
     "<PIS><PISOutr><CST>99</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.1000</vAliqProd><vPIS>0.20</vPIS>"
     "</PISOutr></PIS>"},
    {"PIS by rate without values in an NF-e", [](NFe& n) { item(n).Imposto.PIS = PIS(); }, "PIS",
     "<PIS><PISAliq><CST>01</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISAliq></PIS>"},
    {"COFINS by rate", [](NFe&) {}, "COFINS",
     "<COFINS><COFINSAliq><CST>01</CST><vBC>3.00</vBC><pCOFINS>7.6000</pCOFINS><vCOFINS>0.23</vCOFINS>"
     "</COFINSAliq></COFINS>"},
    {"COFINS by quantity",
     [](NFe& n) {
       COFINS& p = item(n).Imposto.COFINS;
       // Clears the rate values of the factory's item, 7.6% of 3.00, or 0.228 written as 0.23, so
       // that only the quantity form is informed: 2 at 0.40 give 0.80.
       p = COFINS();
       p.CST = cof03;
       p.qBCProd = C(2);
       p.vAliqProd = C(0.4);
       p.vCOFINS = C(0.8);
     },
     "COFINS",
     "<COFINS><COFINSQtde><CST>03</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.4000</vAliqProd>"
     "<vCOFINS>0.80</vCOFINS></COFINSQtde></COFINS>"},
    {"COFINS not taxed",
     [](NFe& n) {
       item(n).Imposto.COFINS = COFINS();
       item(n).Imposto.COFINS.CST = cof09;
     },
     "COFINS", "<COFINS><COFINSNT><CST>09</CST></COFINSNT></COFINS>"},
    {"COFINS other by quantity",
     [](NFe& n) {
       COFINS& p = item(n).Imposto.COFINS;
       p = COFINS();
       // Same amounts as with code 03, but 98 belongs to the COFINSOutr group.
       p.CST = cof98;
       p.qBCProd = C(2);
       p.vAliqProd = C(0.4);
       p.vCOFINS = C(0.8);
     },
     "COFINS",
     "<COFINS><COFINSOutr><CST>98</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.4000</vAliqProd>"
     "<vCOFINS>0.80</vCOFINS></COFINSOutr></COFINS>"},
    {"PIS-ST by rate",
     [](NFe& n) {
       PISST& p = item(n).Imposto.PISST;
       p.vBc = C(10);
       p.pPis = C(1.65);
       p.vPIS = C(0.17);
       // The indicator is written only when it is set: here it gives 1, while the quantity case
       // below leaves it unset and has no such element. The tax is 1.65% of 10.00, 0.165 written
       // as 0.17.
       p.indSomaPISST = ispPISSTCompoe;
     },
     "PISST", "<PISST><vBC>10.00</vBC><pPIS>1.6500</pPIS><vPIS>0.17</vPIS><indSomaPISST>1</indSomaPISST></PISST>"},
    {"PIS-ST by quantity",
     [](NFe& n) {
       PISST& p = item(n).Imposto.PISST;
       p.qBCProd = C(2);
       p.vAliqProd = C(0.1);
       p.vPIS = C(0.2);
     },
     "PISST", "<PISST><qBCProd>2.0000</qBCProd><vAliqProd>0.1000</vAliqProd><vPIS>0.20</vPIS></PISST>"},
    {"COFINS-ST by rate",
     [](NFe& n) {
       COFINSST& p = item(n).Imposto.COFINSST;
       p.vBC = C(10);
       p.pCOFINS = C(7.6);
       p.vCOFINS = C(0.76);
       // The answer "does not compose" is written as 0. That zero is information and must not be
       // dropped the way an unset indicator is.
       p.indSomaCOFINSST = iscCOFINSSTNaoCompoe;
     },
     "COFINSST",
     "<COFINSST><vBC>10.00</vBC><pCOFINS>7.6000</pCOFINS><vCOFINS>0.76</vCOFINS><indSomaCOFINSST>0"
     "</indSomaCOFINSST></COFINSST>"},
    {"COFINS-ST by quantity",
     [](NFe& n) {
       COFINSST& p = item(n).Imposto.COFINSST;
       p.qBCProd = C(2);
       p.vAliqProd = C(0.4);
       p.vCOFINS = C(0.8);
     },
     "COFINSST", "<COFINSST><qBCProd>2.0000</qBCProd><vAliqProd>0.4000</vAliqProd><vCOFINS>0.80</vCOFINS></COFINSST>"},
    {"ISSQN of a service item", servico, "imposto",
     "<imposto><ISSQN><vBC>3.00</vBC><vAliq>5.0000</vAliq><vISSQN>0.15</vISSQN><cMunFG>3550308</cMunFG>"
     "<cListServ>14.01</cListServ><indISS>1</indISS><indIncentivo>2</indIncentivo></ISSQN><PIS><PISAliq><CST>01"
     "</CST><vBC>3.00</vBC><pPIS>1.6500</pPIS><vPIS>0.05</vPIS></PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST>"
     "<vBC>3.00</vBC><pCOFINS>7.6000</pCOFINS><vCOFINS>0.23</vCOFINS></COFINSAliq></COFINS></imposto>"},
    {"ISSQN with every field and the IPI of a service item",
     [](NFe& n) {
       // Starts from the plain service item and fills in the optional fields, so the expected text
       // also fixes their order inside ISSQN.
       servico(n);
       ISSQN& s = item(n).Imposto.ISSQN;
       s.vDeducao = C(0.1);
       s.vOutro = C(0.2);
       s.vDescIncond = C(0.3);
       s.vDescCond = C(0.4);
       s.vISSRet = C(0.5);
       s.indISS = iiExportacao;
       s.cServico = "1401";
       s.cMun = kSaoPaulo;
       s.cPais = 1058;
       s.nProcesso = "PROC1";
       // A service item may carry IPI too. It is written before ISSQN, and its missing legal code
       // becomes 999 as elsewhere.
       item(n).Imposto.IPI.CST = ipi53;
     },
     "imposto",
     "<imposto><IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI><ISSQN><vBC>3.00</vBC><vAliq>5.0000</vAliq>"
     "<vISSQN>0.15</vISSQN><cMunFG>3550308</cMunFG><cListServ>14.01</cListServ><vDeducao>0.10</vDeducao>"
     "<vOutro>0.20</vOutro><vDescIncond>0.30</vDescIncond><vDescCond>0.40</vDescCond><vISSRet>0.50</vISSRet>"
     "<indISS>4</indISS><cServico>1401</cServico><cMun>3550308</cMun><cPais>1058</cPais><nProcesso>PROC1"
     "</nProcesso><indIncentivo>2</indIncentivo></ISSQN><PIS><PISAliq><CST>01</CST><vBC>3.00</vBC><pPIS>1.6500"
     "</pPIS><vPIS>0.05</vPIS></PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST><vBC>3.00</vBC><pCOFINS>7.6000"
     "</pCOFINS><vCOFINS>0.23</vCOFINS></COFINSAliq></COFINS></imposto>"},
    {"interstate ICMS share",
     [](NFe& n) {
       ICMSUFDest& u = item(n).Imposto.ICMSUFDest;
       u.vBCUFDest = C(100);
       u.vBCFCPUFDest = C(100);
       u.pFCPUFDest = C(2);
       u.pICMSUFDest = C(18);
       u.pICMSInter = C(12);
       // This percentage decides whether the group exists: the row after this one leaves it at
       // zero and gets nothing, even with a base. At 100 the whole difference goes to the
       // destination: (18 - 12)% of 100.00 is 6.00, and the sender's share is written as 0.00.
       u.pICMSInterPart = C(100);
       u.vFCPUFDest = C(2);
       u.vICMSUFDest = C(6);
     },
     "ICMSUFDest",
     "<ICMSUFDest><vBCUFDest>100.00</vBCUFDest><vBCFCPUFDest>100.00</vBCFCPUFDest><pFCPUFDest>2.0000</pFCPUFDest>"
     "<pICMSUFDest>18.0000</pICMSUFDest><pICMSInter>12.00</pICMSInter><pICMSInterPart>100.0000</pICMSInterPart>"
     "<vFCPUFDest>2.00</vFCPUFDest><vICMSUFDest>6.00</vICMSUFDest><vICMSUFRemet>0.00</vICMSUFRemet></ICMSUFDest>"},
    {"interstate ICMS share left out without a partition percentage",
     [](NFe& n) { item(n).Imposto.ICMSUFDest.vBCUFDest = C(100); }, "ICMSUFDest", ""},
    {"returned goods",
     [](NFe& n) {
       // The IPI given back is nested in an IPI element of its own inside impostoDevol, apart from
       // the item's ordinary IPI.
       item(n).pDevol = C(50);
       item(n).vIPIDevol = C(2.5);
     },
     "impostoDevol", "<impostoDevol><pDevol>50.00</pDevol><IPI><vIPIDevol>2.50</vIPIDevol></IPI></impostoDevol>"},
    {"item observations with an escaped field name",
     [](NFe& n) {
       item(n).infAdProd = "Brinde";
       // The field name becomes an XML attribute, so quotes must be escaped as well as '&'; a bare
       // quote would end the attribute early.
       item(n).obsCont.xCampo = "Cor & \"tom\"";
       item(n).obsCont.xTexto = "AZUL";
       item(n).obsFisco.xCampo = "Lei";
       item(n).obsFisco.xTexto = "ISENCAO";
     },
     "obsItem",
     "<obsItem><obsCont xCampo=\"Cor &amp; &quot;tom&quot;\"><xTexto>AZUL</xTexto></obsCont><obsFisco xCampo=\"Lei\">"
     "<xTexto>ISENCAO</xTexto></obsFisco></obsItem>"},
};

// Holds no state of its own; GoogleTest needs the type to hand each row to the test below.
class Tributo : public testing::TestWithParam<CasoTributo> {};

TEST_P(Tributo, IsWrittenAsItsGroupAndTheNoteValidates) {
  const CasoTributo& caso = GetParam();
  NFe n = NotaValida();
  caso.preparar(n);
  const Escrita e = Escrever(n);
  // The comparison is exact, so order, decimals and extra elements all count. Rows that expect ""
  // pass only when the element is missing, because that is what Elemento gives then.
  EXPECT_EQ(Elemento(e.xml, caso.tag), caso.esperado);
  EXPECT_TRUE(e.limpa) << e.alertas.front();
  // The exact text covers one element. This check covers the rest of the note, such as the
  // element's place among the other taxes.
  EXPECT_EQ(SchemaNFe().Erros(e.xml), "");
}

// Each row becomes a test of its own with a name made for it. GoogleTest refuses repeated names in
// one suite, so a new row needs a name of its own.
INSTANTIATE_TEST_SUITE_P(Casos, Tributo, testing::ValuesIn(kCasos),
                         testsupport::nomeDoCaso<CasoTributo>);

TEST(TributoWriter, AnEmptyLegalCodeBecomes999InTheTree) {
  NFe n = NotaValida();
  item(n).Imposto.IPI.CST = ipi53;
  // The returned text is ignored because the default is looked for in the tree: the writer stores
  // it there as well as writing it.
  Escrever(n);
  EXPECT_EQ(item(n).Imposto.IPI.cEnq, "999");
}

TEST(TributoWriter, NFCeLeavesOutIPIAndAnEmptyPISButKeepsNonTaxedCodes) {
  // The NFC-e model makes the difference. The same empty PIS in an NF-e is written as a group of
  // zeros, as the table above shows.
  NFe n = NFCeValida();
  item(n).Imposto.IPI.CST = ipi50;
  item(n).Imposto.IPI.cEnq = "999";
  item(n).Imposto.IPI.vIPI = C(1);
  item(n).Imposto.PIS = PIS();  // pis01 without values
  Escrita e = Escrever(n);
  EXPECT_EQ(Elemento(e.xml, "IPI"), "");
  EXPECT_EQ(Elemento(e.xml, "PIS"), "");
  // A code for an untaxed operation has no amounts by nature, so missing amounts must not cause it
  // to be dropped as an empty taxed group would be.
  EXPECT_EQ(Elemento(e.xml, "COFINS"), "<COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS>");
  EXPECT_EQ(SchemaNFe().Erros(e.xml), "");

  // One amount above zero is enough for the group to be written again, base and rate still being
  // zero.
  item(n).Imposto.PIS.vPIS = C(0.05);
  e = Escrever(n);
  EXPECT_NE(Elemento(e.xml, "PISAliq"), "");
}

TEST(TributoWriter, ServiceCodeAloneMakesAServiceItemAfterLayout300) {
  NFe n = NotaValida();
  // No tax amount and no situation code are given, so the service code alone has to move the item
  // from ICMS to ISSQN.
  item(n).Imposto.ISSQN.cListServ = "14.01";
  item(n).Imposto.ISSQN.cMunFG = kSaoPaulo;
  Escrita e = Escrever(n);
  EXPECT_EQ(Elemento(e.xml, "ICMS"), "");
  EXPECT_NE(Elemento(e.xml, "ISSQN"), "");

  // At layout 3.00 the same item goes back to ICMS: the service code counts only in later layouts.
  n.infNFe.Versao = 3.0;
  e = Escrever(n);
  EXPECT_NE(Elemento(e.xml, "ICMS"), "");
  EXPECT_EQ(Elemento(e.xml, "ISSQN"), "");

  // A tax situation code makes a service item at any layout.
  item(n).Imposto.ISSQN.cSitTrib = ISSQNcSitTribNORMAL;
  item(n).Imposto.ISSQN.cListServ = "1401";
  // The layout is still 3.00 here, so the return to ISSQN can come only from the situation code
  // set above.
  e = Escrever(n);
  EXPECT_EQ(Elemento(e.xml, "ICMS"), "");
  EXPECT_NE(Elemento(e.xml, "ISSQN"), "");
}

TEST(TributoWriter, BothPISSTFormsGiveOneGroupByRateAndTheAlert) {
  NFe n = NotaValida();
  PISST& p = item(n).Imposto.PISST;
  // Rate and quantity are filled together, for PIS and for COFINS. The writer reports the
  // conflict, writes the rate form and leaves the quantity fields out.
  p.vBc = C(10);
  p.pPis = C(1.65);
  p.qBCProd = C(2);
  p.vAliqProd = C(0.1);
  p.vPIS = C(0.17);
  COFINSST& q = item(n).Imposto.COFINSST;
  q.vBC = C(10);
  q.pCOFINS = C(7.6);
  q.qBCProd = C(2);
  q.vAliqProd = C(0.4);
  q.vCOFINS = C(0.76);
  const Escrita e = Escrever(n);
  EXPECT_EQ(Elemento(e.xml, "PISST"), "<PISST><vBC>10.00</vBC><pPIS>1.6500</pPIS><vPIS>0.17</vPIS></PISST>");
  EXPECT_EQ(Elemento(e.xml, "COFINSST"),
            "<COFINSST><vBC>10.00</vBC><pCOFINS>7.6000</pCOFINS><vCOFINS>0.76</vCOFINS></COFINSST>");
  const std::vector<std::string> esperados = {
      "TAG:<det nItem=\"1\"><imposto> ID:R01/PISST(Grupo PIS outras operações) - As TAG <vBC> e <pPIS> não podem ser "
      "informadas em conjunto com as TAG <qBCProd> e <vAliqProd>.",
      "TAG:<det nItem=\"1\"><imposto> ID:T01/COFINSST(Grupo de COFINS Substituição Tributária) - As TAG <vBC> e "
      "<pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>."};
  // Comparing the whole list also fixes the order, PIS before COFINS, and rules out any further
  // alert.
  EXPECT_EQ(e.alertas, esperados);
  // The conflict is reported, yet the text stays valid because only one of the two forms was
  // written.
  EXPECT_EQ(SchemaNFe().Erros(e.xml), "");
}

TEST(TributoWriter, RateAndUnitTogetherRaiseTheIPIAndPISOtherAlerts) {
  NFe n = NotaValida();
  IPI& i = item(n).Imposto.IPI;
  i.cEnq = "999";
  i.CST = ipi50;
  i.vBC = C(3);
  i.pIPI = C(5);
  i.qUnid = C(1);
  i.vUnid = C(1);
  i.vIPI = C(1);
  item(n).Imposto.PIS.CST = pis99;
  // The factory's base and rate are still in place, since only the code was changed. A quantity
  // alone, without its unit rate, is already enough to raise the alert.
  item(n).Imposto.PIS.qBCProd = C(2);
  const Escrita e = Escrever(n);
  const std::vector<std::string> esperados = {
      "TAG:<det nItem=\"1\"><imposto><IPI> ID:O07/IPITrib(IPI Tributável) - As TAG <vBC> e <pIPI> não podem ser "
      "informadas em conjunto com as TAG <qUnid> e <vUnid>.",
      "TAG:<det nItem=\"1\"><imposto><PIS> ID:Q05/PISOutr(Grupo PIS outras operações) - As TAG <vBC> e <pPIS> não "
      "podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>."};
  EXPECT_EQ(e.alertas, esperados);
  // The unit form wins, as the layout takes one of them.
  EXPECT_NE(Elemento(e.xml, "qUnid"), "");
  // Despite two alerts the note must fit the schema, which it could not if both forms had been
  // written in the same group. Note that the choice here is the opposite of the ST groups above,
  // where the rate form is kept.
  EXPECT_EQ(SchemaNFe().Erros(e.xml), "");
}

}  // namespace
