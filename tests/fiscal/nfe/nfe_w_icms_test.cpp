// The ICMS group of an item: one case per CST and CSOSN variant, each written inside a whole note
// that must validate against the official schema, with the exact ICMS element expected; then the
// choices and forcing options that depend on the regime, the environment and the layout version.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "fiscal/nfe/nfe_w_grupos.h"
#include "nfe_factory.h"
#include "tests/support/case_name.h"

using namespace fiscal;
using namespace fiscal::nfe;
using namespace nfetest;
using platform::Currency;

namespace {

Currency C(double v) { return Currency::fromDouble(v); }

// Leaves the base reduction, FCP and exemption untouched, so a case can add them afterwards. The
// XML in kProprio matches one set of arguments, 100, 18 and 18; cases that pass other amounts, or
// that have a reduction placed between these fields, spell out their own XML.
void icmsProprio(ICMS& i, double vBC, double pICMS, double vICMS) {
  i.modBC = dbiValorOperacao;
  i.vBC = C(vBC);
  i.pICMS = C(pICMS);
  i.vICMS = C(vICMS);
}

// These values are mirrored by hand in kST, so a change to one needs the other, and the case for
// CST 10 as well. The tax is the ST amount less the own ICMS of 18.00: 140.17 at 18% is 25.23, and
// 25.23 - 18.00 = 7.23.
void st(ICMS& i) {
  i.modBCST = dbisMargemValorAgregado;
  i.pMVAST = C(40.1234);
  i.vBCST = C(140.17);
  i.pICMSST = C(18);
  i.vICMSST = C(7.23);
}

// Uses the same base as st(): 2% of 140.17 is 2.8034, written with two places as 2.80. kFCPST
// holds the matching XML and must change together with it.
void fcpst(ICMS& i) {
  i.vBCFCPST = C(140.17);
  i.pFCPST = C(2);
  i.vFCPST = C(2.8);
}

// Fills three sets that CST 60 and CSOSN 500 write in the same way. Retained ST: 18% of 50 is 9,
// split into 5 of the substitute and 4 retained. Retained FCP: 2% of 50 is 1. Effective ICMS: 100
// reduced by 10% gives 90, and 18% of that is 16.20.
void retido(ICMS& i) {
  i.vBCSTRet = C(50);
  i.pST = C(18);
  i.vICMSSubstituto = C(5);
  i.vICMSSTRet = C(4);
  i.vBCFCPSTRet = C(50);
  i.pFCPSTRet = C(2);
  i.vFCPSTRet = C(1);
  i.pRedBCEfet = C(10);
  i.vBCEfet = C(90);
  i.pICMSEfet = C(18);
  i.vICMSEfet = C(16.2);
}

// Expected text for what st() fills, in the order the writer must emit it. Percentages carry four
// places and amounts two, which is why the margin 40.1234 has to survive unrounded. It cannot be
// used where pRedBCST is present, because that field falls between pMVAST and vBCST.
constexpr const char* kST =
    "<modBCST>4</modBCST><pMVAST>40.1234</pMVAST><vBCST>140.17</vBCST><pICMSST>18.0000</pICMSST>"
    "<vICMSST>7.23</vICMSST>";
constexpr const char* kFCPST = "<vBCFCPST>140.17</vBCFCPST><pFCPST>2.0000</pFCPST><vFCPST>2.80</vFCPST>";
constexpr const char* kRetido =
    "<vBCSTRet>50.00</vBCSTRet><pST>18.0000</pST><vICMSSubstituto>5.00</vICMSSubstituto><vICMSSTRet>4.00"
    "</vICMSSTRet><vBCFCPSTRet>50.00</vBCFCPSTRet><pFCPSTRet>2.0000</pFCPSTRet><vFCPSTRet>1.00</vFCPSTRet>"
    "<pRedBCEfet>10.0000</pRedBCEfet><vBCEfet>90.00</vBCEfet><pICMSEfet>18.0000</pICMSEfet><vICMSEfet>16.20"
    "</vICMSEfet>";
constexpr const char* kProprio = "<modBC>3</modBC><vBC>100.00</vBC><pICMS>18.0000</pICMS><vICMS>18.00</vICMS>";

struct CasoIcms {
  const char* nome;
  // Steers the choice between the two families of groups: in these cases the normal regime and the
  // Simples issuer over its limit get the CST group, while Simples Nacional and MEI get the CSOSN
  // group. CST 02 is the exception, keeping its CST group under Simples.
  TpcnCRT crt;
  // Runs on an ICMS that has just been reset, so it sets just the fields its case is about;
  // whatever it leaves out stays at the default and shows whether the writer omits the field or
  // writes it as zero.
  std::function<void(ICMS&)> preparar;
  std::string esperado;  // the group inside ICMS
};

const CasoIcms kCasos[] = {
    {"00 with FCP", crtRegimeNormal,
     [](ICMS& i) {
       // ICMS00 has no FCP base of its own, so pFCP and vFCP come without vBCFCP, unlike the
       // three-field FCP set of groups such as 10, 20 and 90.
       i.CST = cst00;
       icmsProprio(i, 100, 18, 18);
       i.pFCP = C(2);
       i.vFCP = C(2);
     },
     std::string("<ICMS00><orig>0</orig><CST>00</CST>") + kProprio + "<pFCP>2.0000</pFCP><vFCP>2.00</vFCP></ICMS00>"},
    {"00 without FCP", crtRegimeNormal,
     [](ICMS& i) {
       i.CST = cst00;
       icmsProprio(i, 100, 18, 18);
     },
     std::string("<ICMS00><orig>0</orig><CST>00</CST>") + kProprio + "</ICMS00>"},
    {"10 with every block", crtRegimeNormal,
     [](ICMS& i) {
       i.CST = cst10;
       icmsProprio(i, 100, 18, 18);
       i.vBCFCP = C(100);
       i.pFCP = C(2);
       i.vFCP = C(2);
       st(i);
       // The reduction of the ST base lands in the middle of the ST block, so this case writes
       // that block out instead of using kST.
       i.pRedBCST = C(10);
       fcpst(i);
       i.vICMSSTDeson = C(1);
       i.motDesICMSST = mdiProdutorAgropecuario;
     },
     std::string("<ICMS10><orig>0</orig><CST>10</CST>") + kProprio +
         "<vBCFCP>100.00</vBCFCP><pFCP>2.0000</pFCP><vFCP>2.00</vFCP><modBCST>4</modBCST><pMVAST>40.1234</pMVAST>"
         "<pRedBCST>10.0000</pRedBCST><vBCST>140.17</vBCST><pICMSST>18.0000</pICMSST><vICMSST>7.23</vICMSST>" +
         kFCPST + "<vICMSSTDeson>1.00</vICMSSTDeson><motDesICMSST>3</motDesICMSST></ICMS10>"},
    {"partition 10, base reduction with four places", crtRegimeNormal,
     [](ICMS& i) {
       i.CST = cstPart10;
       icmsProprio(i, 100, 12, 12);
       // The place of pRedBC depends on the group: here, in 90 and in SN 900 it follows vBC, while
       // in 20, 51 and 70 it comes before vBC. A shared routine for the own ICMS must keep both
       // orders or the schema check fails.
       i.pRedBC = C(10.1234);
       st(i);
       i.pBCOp = C(50);
       i.UFST = "RJ";
     },
     std::string("<ICMSPart><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>100.00</vBC><pRedBC>10.1234</pRedBC>"
                 "<pICMS>12.0000</pICMS><vICMS>12.00</vICMS>") +
         kST + "<pBCOp>50.0000</pBCOp><UFST>RJ</UFST></ICMSPart>"},
    {"20 with FCP and exemption", crtRegimeNormal,
     [](ICMS& i) {
       i.CST = cst20;
       // The amounts follow from an operation of 100: reduced by 33.33% the base is 66.67, 18% of
       // it is 12.00, and the 6.00 missing from the full 18.00 is the exempted ICMS. FCP is 1% of
       // 66.67, rounded to 0.67.
       icmsProprio(i, 66.67, 18, 12);
       i.pRedBC = C(33.33);
       i.vBCFCP = C(66.67);
       i.pFCP = C(1);
       i.vFCP = C(0.67);
       i.vICMSDeson = C(6);
       i.motDesICMS = mdiOutros;
       // The indicator has three outcomes across the table: tieSim writes 1, tieNao in the case
       // for CST 30 writes 0, and where it is left at its default, as in the case for CST 41, the
       // element is absent.
       i.indDeduzDeson = tieSim;
     },
     "<ICMS20><orig>0</orig><CST>20</CST><modBC>3</modBC><pRedBC>33.3300</pRedBC><vBC>66.67</vBC>"
     "<pICMS>18.0000</pICMS><vICMS>12.00</vICMS><vBCFCP>66.67</vBCFCP><pFCP>1.0000</pFCP><vFCP>0.67</vFCP>"
     "<vICMSDeson>6.00</vICMSDeson><motDesICMS>9</motDesICMS><indDeduzDeson>1</indDeduzDeson></ICMS20>"},
    {"30 with FCP-ST and exemption", crtRegimeNormal,
     [](ICMS& i) {
       i.CST = cst30;
       st(i);
       fcpst(i);
       i.vICMSDeson = C(18);
       i.motDesICMS = mdiSuframa;
       i.indDeduzDeson = tieNao;
     },
     std::string("<ICMS30><orig>0</orig><CST>30</CST>") + kST + kFCPST +
         "<vICMSDeson>18.00</vICMSDeson><motDesICMS>7</motDesICMS><indDeduzDeson>0</indDeduzDeson></ICMS30>"},
    {"40 without exemption", crtRegimeNormal, [](ICMS& i) { i.CST = cst40; },
     "<ICMS40><orig>0</orig><CST>40</CST></ICMS40>"},
    {"41 with exemption", crtRegimeNormal,
     [](ICMS& i) {
       // 40, 41 and 50 share the ICMS40 element, and the CST inside it keeps the item's own code.
       // With no exempted value the exemption fields vanish, as the cases for 40 and 50 show.
       i.CST = cst41;
       i.orig = oeEstrangeiraImportacaoDireta;
       i.vICMSDeson = C(18);
       i.motDesICMS = mdiTaxi;
     },
     "<ICMS40><orig>1</orig><CST>41</CST><vICMSDeson>18.00</vICMSDeson><motDesICMS>1</motDesICMS></ICMS40>"},
    {"50", crtRegimeNormal, [](ICMS& i) { i.CST = cst50; }, "<ICMS40><orig>0</orig><CST>50</CST></ICMS40>"},
    {"51 deferred with FCP", crtRegimeNormal,
     [](ICMS& i) {
       i.CST = cst51;
       // The ICMS passed here is what remains after deferral: 18.00 on the operation, 33.33% of it
       // deferred as 6.00, 12.00 due. FCP follows the same path: 2.00, of which 0.67 is deferred
       // and 1.33 is effective. pRedBC is left unset and still appears as 0.0000.
       icmsProprio(i, 100, 18, 12);
       i.cBenefRBC = "SP000001";
       i.vICMSOp = C(18);
       i.pDif = C(33.33);
       i.vICMSDif = C(6);
       i.vBCFCP = C(100);
       i.pFCP = C(2);
       i.vFCP = C(2);
       i.pFCPDif = C(33.33);
       i.vFCPDif = C(0.67);
       i.vFCPEfet = C(1.33);
     },
     "<ICMS51><orig>0</orig><CST>51</CST><modBC>3</modBC><pRedBC>0.0000</pRedBC><cBenefRBC>SP000001</cBenefRBC>"
     "<vBC>100.00</vBC><pICMS>18.0000</pICMS><vICMSOp>18.00</vICMSOp><pDif>33.3300</pDif><vICMSDif>6.00</vICMSDif>"
     "<vICMS>12.00</vICMS><vBCFCP>100.00</vBCFCP><pFCP>2.0000</pFCP><vFCP>2.00</vFCP><pFCPDif>33.3300</pFCPDif>"
     "<vFCPDif>0.67</vFCPDif><vFCPEfet>1.33</vFCPEfet></ICMS51>"},
    {"51 without base mode", crtRegimeNormal,
     [](ICMS& i) {
       i.CST = cst51;
       // In group 51 a missing base mode drops modBC without an alert, while the amounts are still
       // written as zeros. Group 90 treats the same value differently once FCP is present: there
       // it writes an empty modBC and raises an alert.
       i.modBC = dbiNenhum;
     },
     "<ICMS51><orig>0</orig><CST>51</CST><pRedBC>0.0000</pRedBC><vBC>0.00</vBC><pICMS>0.0000</pICMS>"
     "<vICMSOp>0.00</vICMSOp><pDif>0.0000</pDif><vICMSDif>0.00</vICMSDif><vICMS>0.00</vICMS></ICMS51>"},
    {"60 with retention, FCP and effective ICMS", crtRegimeNormal,
     [](ICMS& i) {
       i.CST = cst60;
       retido(i);
     },
     std::string("<ICMS60><orig>0</orig><CST>60</CST>") + kRetido + "</ICMS60>"},
    {"60 without retention", crtRegimeNormal, [](ICMS& i) { i.CST = cst60; },
     "<ICMS60><orig>0</orig><CST>60</CST></ICMS60>"},
    {"70 with every block", crtRegimeNormal,
     [](ICMS& i) {
       i.CST = cst70;
       // An operation of 100 reduced by 20% leaves a base of 80: 18% gives 14.40, the exempted
       // part is 18.00 - 14.40 = 3.60, and 2% of FCP gives 1.60.
       icmsProprio(i, 80, 18, 14.4);
       i.pRedBC = C(20);
       i.vBCFCP = C(80);
       i.pFCP = C(2);
       i.vFCP = C(1.6);
       st(i);
       fcpst(i);
       i.vICMSDeson = C(3.6);
       i.motDesICMS = mdiOrgaoFomento;
       i.vICMSSTDeson = C(1);
       i.motDesICMSST = mdiOutros;
     },
     std::string("<ICMS70><orig>0</orig><CST>70</CST><modBC>3</modBC><pRedBC>20.0000</pRedBC><vBC>80.00</vBC>"
                 "<pICMS>18.0000</pICMS><vICMS>14.40</vICMS><vBCFCP>80.00</vBCFCP><pFCP>2.0000</pFCP>"
                 "<vFCP>1.60</vFCP>") +
         kST + kFCPST +
         "<vICMSDeson>3.60</vICMSDeson><motDesICMS>12</motDesICMS><vICMSSTDeson>1.00</vICMSSTDeson>"
         "<motDesICMSST>9</motDesICMSST></ICMS70>"},
    {"90 with every block, margin with four places", crtRegimeNormal,
     [](ICMS& i) {
       i.CST = cst90;
       icmsProprio(i, 100, 18, 18);
       i.pRedBC = C(10);
       i.vBCFCP = C(100);
       i.pFCP = C(2);
       i.vFCP = C(2);
       st(i);
       fcpst(i);
       i.vICMSDeson = C(2);
       i.motDesICMS = mdiProdutorAgropecuario;
       i.vICMSSTDeson = C(1);
       i.motDesICMSST = mdiProdutorAgropecuario;
     },
     std::string("<ICMS90><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>100.00</vBC><pRedBC>10.0000</pRedBC>"
                 "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS><vBCFCP>100.00</vBCFCP><pFCP>2.0000</pFCP>"
                 "<vFCP>2.00</vFCP>") +
         kST + kFCPST +
         "<vICMSDeson>2.00</vICMSDeson><motDesICMS>3</motDesICMS><vICMSSTDeson>1.00</vICMSSTDeson>"
         "<motDesICMSST>3</motDesICMSST></ICMS90>"},
    {"90 with an FCP that rounds to zero keeps the whole FCP set", crtRegimeNormal,
     [](ICMS& i) {
       i.CST = cst90;
       icmsProprio(i, 0.1, 18, 0.02);
       // 2% of 0.10 is 0.002, which is 0.00 at two places, so vFCP stays at its default. The set
       // must be judged as a whole: testing each field for zero would drop vFCP and leave an
       // incomplete sequence.
       i.vBCFCP = C(0.1);
       i.pFCP = C(2);
     },
     "<ICMS90><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>0.10</vBC><pICMS>18.0000</pICMS><vICMS>0.02</vICMS>"
     "<vBCFCP>0.10</vBCFCP><pFCP>2.0000</pFCP><vFCP>0.00</vFCP></ICMS90>"},
    {"90 without values", crtRegimeNormal, [](ICMS& i) { i.CST = cst90; },
     "<ICMS90><orig>0</orig><CST>90</CST></ICMS90>"},
    {"90 with FCP but no own ICMS writes the own fields around it, zero where zero", crtRegimeNormal,
     [](ICMS& i) {
       i.CST = cst90;
       // The base mode must be given even though the own ICMS is zero: FCP makes the own fields
       // required around it, and a mode has no zero to fall back on. The case with dbiNenhum in
       // kIncompletos shows the result without it.
       i.modBC = dbiValorOperacao;
       i.vBCFCP = C(100);
       i.pFCP = C(2);
       i.vFCP = C(2);
     },
     "<ICMS90><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>0.00</vBC><pICMS>0.0000</pICMS><vICMS>0.00</vICMS>"
     "<vBCFCP>100.00</vBCFCP><pFCP>2.0000</pFCP><vFCP>2.00</vFCP></ICMS90>"},
    {"90 with FCP-ST but no ST base writes the ST fields around it, zero where zero", crtRegimeNormal,
     [](ICMS& i) {
       i.CST = cst90;
       // The same rule for the ST side: vBCFCPST needs vBCST, pICMSST and vICMSST in front of it,
       // so these appear as zeros. The margin, optional and zero, stays out.
       i.modBCST = dbisMargemValorAgregado;
       fcpst(i);
     },
     std::string("<ICMS90><orig>0</orig><CST>90</CST><modBCST>4</modBCST><vBCST>0.00</vBCST>"
                 "<pICMSST>0.0000</pICMSST><vICMSST>0.00</vICMSST>") +
         kFCPST + "</ICMS90>"},
    {"partition 90 with no own ICMS still holds the operation and ST fields", crtRegimeNormal,
     [](ICMS& i) {
       i.CST = cstPart90;
       // Unlike group 90, the partition group has its own ICMS fields even when nothing else calls
       // for them, so vBC, pICMS and vICMS are written as zeros here.
       i.modBC = dbiValorOperacao;
       st(i);
       i.pBCOp = C(100);
       i.UFST = "MG";
     },
     std::string("<ICMSPart><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>0.00</vBC><pICMS>0.0000</pICMS>"
                 "<vICMS>0.00</vICMS>") +
         kST + "<pBCOp>100.0000</pBCOp><UFST>MG</UFST></ICMSPart>"},
    {"ST passed on, 41", crtRegimeNormal,
     [](ICMS& i) {
       // The cstRep kinds select the ICMSST element but write the plain code, here 41. pST is not
       // set and so is left out, in contrast to the next case, where 18 is given.
       i.CST = cstRep41;
       i.vBCSTRet = C(50);
       i.vICMSSTRet = C(9);
       i.vBCSTDest = C(50);
       i.vICMSSTDest = C(6);
     },
     "<ICMSST><orig>0</orig><CST>41</CST><vBCSTRet>50.00</vBCSTRet><vICMSSTRet>9.00</vICMSSTRet>"
     "<vBCSTDest>50.00</vBCSTDest><vICMSSTDest>6.00</vICMSSTDest></ICMSST>"},
    {"ST passed on, 60, with a zero FCP base kept in its set", crtRegimeNormal,
     [](ICMS& i) {
       i.CST = cstRep60;
       i.vBCSTRet = C(50);
       i.pST = C(18);
       i.vICMSSTRet = C(9);
       // vBCFCPSTRet is deliberately not set: a rate and an amount are enough to bring out the
       // whole retained FCP set, with the base as 0.00.
       i.pFCPSTRet = C(2);
       i.vFCPSTRet = C(0.1);
       i.vBCSTDest = C(50);
       i.vICMSSTDest = C(6);
     },
     "<ICMSST><orig>0</orig><CST>60</CST><vBCSTRet>50.00</vBCSTRet><pST>18.0000</pST><vICMSSTRet>9.00</vICMSSTRet>"
     "<vBCFCPSTRet>0.00</vBCFCPSTRet><pFCPSTRet>2.0000</pFCPSTRet><vFCPSTRet>0.10</vFCPSTRet>"
     "<vBCSTDest>50.00</vBCSTDest><vICMSSTDest>6.00</vICMSSTDest></ICMSST>"},
    {"02 single-phase fuel", crtRegimeNormal,
     [](ICMS& i) {
       i.CST = cst02;
       i.qBCMono = C(100);
       // The ad rem rate is an amount per unit of quantity, not a percentage: 100 x 1.2345 =
       // 123.45. Quantity and rate keep four places, the tax two.
       i.adRemICMS = C(1.2345);
       i.vICMSMono = C(123.45);
     },
     "<ICMS02><orig>0</orig><CST>02</CST><qBCMono>100.0000</qBCMono><adRemICMS>1.2345</adRemICMS>"
     "<vICMSMono>123.45</vICMSMono></ICMS02>"},
    {"02 keeps its CST group under the Simples Nacional", crtSimplesNacional,
     [](ICMS& i) {
       i.CST = cst02;
       // A valid CSOSN is set as well, to prove that the single-phase CST wins over it; otherwise
       // the expected group would be ICMSSN102.
       i.CSOSN = csosn102;
       i.qBCMono = C(100);
       i.adRemICMS = C(1.2345);
       i.vICMSMono = C(123.45);
     },
     "<ICMS02><orig>0</orig><CST>02</CST><qBCMono>100.0000</qBCMono><adRemICMS>1.2345</adRemICMS>"
     "<vICMSMono>123.45</vICMSMono></ICMS02>"},
    {"15 with reduced ad rem rate", crtRegimeNormal,
     [](ICMS& i) {
       i.CST = cst15;
       i.qBCMono = C(100);
       i.adRemICMS = C(1.2);
       i.vICMSMono = C(120);
       i.qBCMonoReten = C(50);
       i.adRemICMSReten = C(1.1);
       i.vICMSMonoReten = C(55);
       // pRedAdRem is written with two places, 10.00, where the other percentages of this layout
       // take four. It goes together with its reason, and the next case shows both absent when
       // there is no reduction.
       i.pRedAdRem = C(10);
       i.motRedAdRem = motTranspColetivo;
     },
     "<ICMS15><orig>0</orig><CST>15</CST><qBCMono>100.0000</qBCMono><adRemICMS>1.2000</adRemICMS>"
     "<vICMSMono>120.00</vICMSMono><qBCMonoReten>50.0000</qBCMonoReten><adRemICMSReten>1.1000</adRemICMSReten>"
     "<vICMSMonoReten>55.00</vICMSMonoReten><pRedAdRem>10.00</pRedAdRem><motRedAdRem>1</motRedAdRem></ICMS15>"},
    {"15 without reduction", crtRegimeNormal,
     [](ICMS& i) {
       i.CST = cst15;
       i.qBCMono = C(100);
       i.adRemICMS = C(1.2);
       i.vICMSMono = C(120);
       i.qBCMonoReten = C(50);
       i.adRemICMSReten = C(1.1);
       i.vICMSMonoReten = C(55);
     },
     "<ICMS15><orig>0</orig><CST>15</CST><qBCMono>100.0000</qBCMono><adRemICMS>1.2000</adRemICMS>"
     "<vICMSMono>120.00</vICMSMono><qBCMonoReten>50.0000</qBCMonoReten><adRemICMSReten>1.1000</adRemICMSReten>"
     "<vICMSMonoReten>55.00</vICMSMonoReten></ICMS15>"},
    {"53 deferred single-phase", crtRegimeNormal,
     [](ICMS& i) {
       i.CST = cst53;
       i.qBCMono = C(100);
       i.adRemICMS = C(1.2);
       // The tax on the operation is 100 x 1.2 = 120; 10% of it, 12, is deferred, which leaves 108
       // in vICMSMono. That final amount is written last, after the deferral fields.
       i.vICMSMonoOp = C(120);
       i.pDif = C(10);
       i.vICMSMonoDif = C(12);
       i.vICMSMono = C(108);
     },
     "<ICMS53><orig>0</orig><CST>53</CST><qBCMono>100.0000</qBCMono><adRemICMS>1.2000</adRemICMS>"
     "<vICMSMonoOp>120.00</vICMSMonoOp><pDif>10.0000</pDif><vICMSMonoDif>12.00</vICMSMonoDif>"
     "<vICMSMono>108.00</vICMSMono></ICMS53>"},
    {"61 single-phase retained earlier", crtRegimeNormal,
     [](ICMS& i) {
       i.CST = cst61;
       i.qBCMonoRet = C(100);
       i.adRemICMSRet = C(1.1);
       i.vICMSMonoRet = C(110);
     },
     "<ICMS61><orig>0</orig><CST>61</CST><qBCMonoRet>100.0000</qBCMonoRet><adRemICMSRet>1.1000</adRemICMSRet>"
     "<vICMSMonoRet>110.00</vICMSMonoRet></ICMS61>"},
    {"SN 101 with credit", crtSimplesNacional,
     [](ICMS& i) {
       i.CSOSN = csosn101;
       i.pCredSN = C(1.25);
       i.vCredICMSSN = C(1.25);
     },
     "<ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>1.2500</pCredSN><vCredICMSSN>1.25</vCredICMSSN>"
     "</ICMSSN101>"},
    {"SN 102", crtSimplesNacional, [](ICMS& i) { i.CSOSN = csosn102; },
     "<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>"},
    {"SN 102 without origin", crtSimplesNacional,
     [](ICMS& i) {
       i.CSOSN = csosn102;
       // An empty origin removes the orig element altogether, whereas a reset ICMS starts with the
       // origin written as 0, as the other cases show. 102, 103, 300 and 400 share the ICMSSN102
       // element and differ in the CSOSN inside it.
       i.orig = oeVazio;
     },
     "<ICMSSN102><CSOSN>102</CSOSN></ICMSSN102>"},
    {"SN 103", crtSimplesNacional, [](ICMS& i) { i.CSOSN = csosn103; },
     "<ICMSSN102><orig>0</orig><CSOSN>103</CSOSN></ICMSSN102>"},
    {"SN 300", crtSimplesNacional, [](ICMS& i) { i.CSOSN = csosn300; },
     "<ICMSSN102><orig>0</orig><CSOSN>300</CSOSN></ICMSSN102>"},
    {"SN 400 of a MEI", crtMEI, [](ICMS& i) { i.CSOSN = csosn400; },
     "<ICMSSN102><orig>0</orig><CSOSN>400</CSOSN></ICMSSN102>"},
    {"SN 201 with ST, FCP-ST and credit", crtSimplesNacional,
     [](ICMS& i) {
       // 201 has an element of its own because it ends with the credit fields. 202 and 203 carry
       // no credit and share ICMSSN202.
       i.CSOSN = csosn201;
       st(i);
       fcpst(i);
       i.pCredSN = C(1.25);
       i.vCredICMSSN = C(1.25);
     },
     std::string("<ICMSSN201><orig>0</orig><CSOSN>201</CSOSN>") + kST + kFCPST +
         "<pCredSN>1.2500</pCredSN><vCredICMSSN>1.25</vCredICMSSN></ICMSSN201>"},
    {"SN 202 with ST", crtSimplesNacional,
     [](ICMS& i) {
       i.CSOSN = csosn202;
       st(i);
     },
     std::string("<ICMSSN202><orig>0</orig><CSOSN>202</CSOSN>") + kST + "</ICMSSN202>"},
    {"SN 203 with ST and FCP-ST", crtSimplesNacional,
     [](ICMS& i) {
       i.CSOSN = csosn203;
       st(i);
       fcpst(i);
     },
     std::string("<ICMSSN202><orig>0</orig><CSOSN>203</CSOSN>") + kST + kFCPST + "</ICMSSN202>"},
    {"SN 500 with retention", crtSimplesNacional,
     [](ICMS& i) {
       i.CSOSN = csosn500;
       retido(i);
     },
     std::string("<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN>") + kRetido + "</ICMSSN500>"},
    {"SN 500 without retention", crtSimplesNacional, [](ICMS& i) { i.CSOSN = csosn500; },
     "<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN></ICMSSN500>"},
    {"SN 900 with every block", crtSimplesNacional,
     [](ICMS& i) {
       i.CSOSN = csosn900;
       icmsProprio(i, 100, 18, 18);
       i.pRedBC = C(5);
       st(i);
       fcpst(i);
       i.pCredSN = C(1.25);
       i.vCredICMSSN = C(1.25);
     },
     std::string("<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>3</modBC><vBC>100.00</vBC>"
                 "<pRedBC>5.0000</pRedBC><pICMS>18.0000</pICMS><vICMS>18.00</vICMS>") +
         kST + kFCPST + "<pCredSN>1.2500</pCredSN><vCredICMSSN>1.25</vCredICMSSN></ICMSSN900>"},
    {"SN 900 without values", crtSimplesNacional, [](ICMS& i) { i.CSOSN = csosn900; },
     "<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN></ICMSSN900>"},
    {"SN 900 with FCP-ST but no ST base writes the ST fields around it, zero where zero", crtSimplesNacional,
     [](ICMS& i) {
       i.CSOSN = csosn900;
       i.modBCST = dbisMargemValorAgregado;
       fcpst(i);
     },
     std::string("<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBCST>4</modBCST><vBCST>0.00</vBCST>"
                 "<pICMSST>0.0000</pICMSST><vICMSST>0.00</vICMSST>") +
         kFCPST + "</ICMSSN900>"},
    {"CST group of a Simples Nacional issuer over its revenue limit", crtSimplesExcessoReceita,
     [](ICMS& i) {
       i.CST = cst00;
       // Both codes are filled so that the regime alone decides: over the revenue limit the CST is
       // used and the CSOSN is ignored.
       i.CSOSN = csosn102;
       icmsProprio(i, 100, 18, 18);
     },
     std::string("<ICMS00><orig>0</orig><CST>00</CST>") + kProprio + "</ICMS00>"},
};

class IcmsVariante : public testing::TestWithParam<CasoIcms> {};

// Starts from a note that is valid apart from the ICMS, replaces that group and writes the whole
// note. The three checks complement each other: the exact text catches a wrong field or order, the
// alerts catch what the writer itself rejects, and the schema judges the complete document.
TEST_P(IcmsVariante, IsWrittenAsItsGroupAndTheNoteValidates) {
  const CasoIcms& caso = GetParam();
  NFe n = NotaValida();
  n.Emit.CRT = caso.crt;
  ICMS& icms = n.Det[0].Imposto.ICMS;
  // Clears what the factory note put in the group; without this its values would leak into the
  // expected XML of cases that set few fields.
  icms = ICMS();
  caso.preparar(icms);
  const Escrita e = Escrever(n);
  EXPECT_EQ(Elemento(e.xml, "ICMS"), "<ICMS>" + caso.esperado + "</ICMS>");
  // gtest evaluates the streamed message just on failure, so front() is not called on the empty
  // list of a clean note.
  EXPECT_TRUE(e.limpa) << e.alertas.front();
  EXPECT_EQ(SchemaNFe().Erros(e.xml), "");
}

// gtest needs unique test names made of letters, digits and underscores, while the case names hold
// spaces and commas, so the name suffix comes from nomeDoCaso.
INSTANTIATE_TEST_SUITE_P(Casos, IcmsVariante, testing::ValuesIn(kCasos),
                         testsupport::nomeDoCaso<CasoIcms>);

// Data that cannot make a valid group: the group is still written whole, its missing fields
// empty, and the alert of each stands, so the note is never reported clean.
struct CasoIcmsIncompleto {
  const char* nome;
  TpcnCRT crt;
  std::function<void(ICMS&)> preparar;
  std::string esperado;  // the group inside ICMS
  std::string alertas;   // one per line
};

// Common start of every expected alert below. Being defined before kIncompletos in the same file,
// it is initialised first, which the table relies on when it concatenates it. nItem is 1 for the
// item at index 0.
const std::string kNivelICMS = "TAG:<det nItem=\"1\"><imposto><ICMS>";

const CasoIcmsIncompleto kIncompletos[] = {
    {"partition without UFST and with a zero pBCOp", crtRegimeNormal,
     [](ICMS& i) {
       // pBCOp and UFST are both left out, but they fail differently: the zero percentage is
       // written as 0.0000 without an alert, while the missing state gives an empty element and
       // the one alert expected.
       i.CST = cstPart10;
       icmsProprio(i, 100, 18, 18);
       st(i);
     },
     std::string("<ICMSPart><orig>0</orig><CST>10</CST>") + kProprio + kST +
         "<pBCOp>0.0000</pBCOp><UFST/></ICMSPart>",
     kNivelICMS + "<ICMSPart> ID:N24/UFST(UF para qual é devido o ICMS ST) - Nenhum valor informado."},
    {"partition with an unknown UFST", crtRegimeNormal,
     [](ICMS& i) {
       i.CST = cstPart90;
       icmsProprio(i, 100, 18, 18);
       st(i);
       i.pBCOp = C(50);
       // An unknown state is still written as given, so the output shows the bad value; the alert
       // then reports invalid content instead of a missing value.
       i.UFST = "XX";
     },
     std::string("<ICMSPart><orig>0</orig><CST>90</CST>") + kProprio + kST +
         "<pBCOp>50.0000</pBCOp><UFST>XX</UFST></ICMSPart>",
     kNivelICMS + "<ICMSPart> ID:N24/UFST(UF para qual é devido o ICMS ST) - Conteúdo inválido."},
    {"90 with FCP and no base mode", crtRegimeNormal,
     [](ICMS& i) {
       i.CST = cst90;
       i.modBC = dbiNenhum;
       i.vBCFCP = C(100);
       i.pFCP = C(2);
       i.vFCP = C(2);
     },
     "<ICMS90><orig>0</orig><CST>90</CST><modBC/><vBC>0.00</vBC><pICMS>0.0000</pICMS><vICMS>0.00</vICMS>"
     "<vBCFCP>100.00</vBCFCP><pFCP>2.0000</pFCP><vFCP>2.00</vFCP></ICMS90>",
     kNivelICMS + "<ICMS90> ID:N13/modBC(Modalidade de determinação da BC do ICMS) - Nenhum valor informado."},
    {"SN 900 with FCP-ST and no ST base mode", crtSimplesNacional,
     [](ICMS& i) {
       i.CSOSN = csosn900;
       bool ok = false;
       // The ok flag is an output the call demands and is not checked here; what counts is the
       // resulting value, which must give an empty modBCST and an alert.
       i.modBCST = StrTomodBCST(ok, "");  // the code that is not informed
       fcpst(i);
     },
     std::string("<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBCST/><vBCST>0.00</vBCST>"
                 "<pICMSST>0.0000</pICMSST><vICMSST>0.00</vICMSST>") +
         kFCPST + "</ICMSSN900>",
     kNivelICMS +
         "<ICMSSN900> ID:N18/modBCST(Modalidade de determinação da BC do ICMS ST) - Nenhum valor informado."},
};

class IcmsIncompleto : public testing::TestWithParam<CasoIcmsIncompleto> {};

// Follows the same steps as the test of valid cases but leaves out the schema, since these groups
// are incomplete on purpose. The group must still be whole, and the alerts must match in full.
TEST_P(IcmsIncompleto, IsWrittenWholeWithTheAlertOfWhatIsMissing) {
  const CasoIcmsIncompleto& caso = GetParam();
  NFe n = NotaValida();
  n.Emit.CRT = caso.crt;
  ICMS& icms = n.Det[0].Imposto.ICMS;
  icms = ICMS();
  caso.preparar(icms);
  const Escrita e = Escrever(n);
  EXPECT_EQ(Elemento(e.xml, "ICMS"), "<ICMS>" + caso.esperado + "</ICMS>");
  std::string alertas;
  // Puts a line break between alerts but not before the first, so the single string compared next
  // also fails on an extra, missing or reordered alert.
  for (const std::string& a : e.alertas) alertas += (alertas.empty() ? "" : "\n") + a;
  EXPECT_EQ(alertas, caso.alertas);
  EXPECT_FALSE(e.limpa);
}

INSTANTIATE_TEST_SUITE_P(Casos, IcmsIncompleto, testing::ValuesIn(kIncompletos),
                         testsupport::nomeDoCaso<CasoIcmsIncompleto>);

// --- the ICMS writer alone ---------------------------------------------------------------------

// Writes only the ICMS group of the tree's first item.
std::string icmsSozinho(NFe& n, const NFeWOpcoes& opcoes = {}) {
  // A new generator for each call keeps the output of earlier calls out. Layout version,
  // environment and consumer type are taken from the note, so tests can change them in n between
  // calls.
  Gerador g;
  ContextoNFeW c(g, n, opcoes);
  nfew::GerarDetImpostoICMS(c, 0);
  return g.ArquivoFormatoXML;
}

TEST(IcmsWriter, Rejection938ForcesTheRetainedFieldsForTheChosenEnvironment) {
  NFe n = NotaValida();
  // A reference into the note, so fields changed later in the test are seen by the next call to
  // icmsSozinho.
  ICMS& i = n.Det[0].Imposto.ICMS;
  i = ICMS();
  i.CST = cst60;
  NFeWOpcoes opcoes;
  EXPECT_EQ(icmsSozinho(n, opcoes), "<ICMS><ICMS60><orig>0</orig><CST>60</CST></ICMS60></ICMS>");

  // Forces just the four retained ST fields, as zeros; the retained FCP and effective ICMS sets
  // stay out.
  opcoes.ForcarGerarTagRejeicao938 = fgtSempre;
  EXPECT_EQ(icmsSozinho(n, opcoes),
            "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST>"
            "<vICMSSubstituto>0.00</vICMSSubstituto><vICMSSTRet>0.00</vICMSSTRet></ICMS60></ICMS>");

  // Only for the named environment; the substitute's ICMS is then required even when zero.
  opcoes.ForcarGerarTagRejeicao938 = fgtSomenteHomologacao;
  EXPECT_EQ(icmsSozinho(n, opcoes), "<ICMS><ICMS60><orig>0</orig><CST>60</CST></ICMS60></ICMS>");
  i.vBCSTRet = C(50);
  i.pST = C(18);
  i.vICMSSTRet = C(9);
  // The note is not in the homologation environment yet, so the option has no effect and the zero
  // substitute's ICMS is omitted although the other retained fields have values. Changing tpAmb is
  // the sole difference before the next check.
  EXPECT_EQ(Elemento(icmsSozinho(n, opcoes), "vICMSSubstituto"), "");
  n.Ide.tpAmb = taHomologacao;
  EXPECT_EQ(Elemento(icmsSozinho(n, opcoes), "vICMSSubstituto"), "<vICMSSubstituto>0.00</vICMSSubstituto>");
}

TEST(IcmsWriter, Rejection906ForcesTheEffectiveFieldsOnlyForFinalConsumers) {
  NFe n = NotaValida();
  ICMS& i = n.Det[0].Imposto.ICMS;
  i = ICMS();
  i.CST = cst60;
  NFeWOpcoes opcoes;
  opcoes.ForcarGerarTagRejeicao906 = fgtSomenteProducao;
  // The environment already matches here, as the later check passes without touching it; what is
  // missing is the final consumer. Both conditions are needed before the zero fields are forced.
  EXPECT_EQ(Elemento(icmsSozinho(n, opcoes), "pRedBCEfet"), "");
  n.Ide.indFinal = cfConsumidorFinal;
  EXPECT_EQ(icmsSozinho(n, opcoes),
            "<ICMS><ICMS60><orig>0</orig><CST>60</CST><pRedBCEfet>0.0000</pRedBCEfet><vBCEfet>0.00</vBCEfet>"
            "<pICMSEfet>0.0000</pICMSEfet><vICMSEfet>0.00</vICMSEfet></ICMS60></ICMS>");
}

TEST(IcmsWriter, EarlierLayoutsUseTheirOwnGroupsAndKinds) {
  // BuscaTag gives the suffix of the group element from the kind and the layout version: the
  // passed-on ST kind has its own ICMSST in 4.00 but falls back to ICMS60 in 3.10. A kind without
  // a group gives an empty suffix.
  EXPECT_EQ(nfew::BuscaTag(cstRep60, 4.0), "ST");
  EXPECT_EQ(nfew::BuscaTag(cstRep60, 3.1), "60");
  EXPECT_EQ(nfew::BuscaTag(cst41, 4.0), "40");
  EXPECT_EQ(nfew::BuscaTag(cstICMSSN, 4.0), "");

  NFe n = NotaValida();
  n.infNFe.Versao = 3.10;
  ICMS& i = n.Det[0].Imposto.ICMS;
  i = ICMS();
  i.CST = cstRep60;
  i.vBCSTRet = C(50);
  // Set on purpose although 3.10 has no such field in this group: the expected XML goes from
  // vBCSTRet straight to vICMSSTRet.
  i.pST = C(18);
  i.vICMSSTRet = C(9);
  i.vBCSTDest = C(50);
  i.vICMSSTDest = C(6);
  EXPECT_EQ(icmsSozinho(n),
            "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>50.00</vBCSTRet><vICMSSTRet>9.00</vICMSSTRet>"
            "<vBCSTDest>50.00</vBCSTDest><vICMSSTDest>6.00</vICMSSTDest></ICMS60></ICMS>");

  // Before 4.00 there is no FCP; from 3.10 percentages keep four places.
  i = ICMS();
  i.CST = cst00;
  icmsProprio(i, 100, 18, 18);
  i.pFCP = C(2);
  i.vFCP = C(2);
  EXPECT_EQ(icmsSozinho(n), std::string("<ICMS><ICMS00><orig>0</orig><CST>00</CST>") + kProprio + "</ICMS00></ICMS>");

  // Below 3.10 percentages take two places, and CST 40 carries its ICMS and reason itself.
  n.infNFe.Versao = 3.0;
  // Still uses the CST 00 data set above, so the same 18 that was written as 18.0000 in 3.10 now
  // appears as 18.00. The reset has to come after this check.
  EXPECT_EQ(Elemento(icmsSozinho(n), "pICMS"), "<pICMS>18.00</pICMS>");
  i = ICMS();
  i.CST = cst40;
  // In this layout the value for CST 40 comes from vICMS and is written under that name, where
  // 4.00 uses vICMSDeson.
  i.vICMS = C(5);
  i.motDesICMS = mdiOutros;
  EXPECT_EQ(icmsSozinho(n), "<ICMS><ICMS40><orig>0</orig><CST>40</CST><vICMS>5.00</vICMS><motDesICMS>9</motDesICMS>"
                            "</ICMS40></ICMS>");
}

}  // namespace
