// The reader of the NF-e INI text: section and key names, presence, defaults and list ends, one
// table of texts per part of the note.

#include <gtest/gtest.h>

#include <functional>

#include "tests/fiscal/component/ini/ini_teste.h"
#include "tests/support/case_name.h"

namespace fiscal::teste {
namespace {

using platform::Currency;
using N = const nfe::NFe&;

// Lets an expected amount be written as a literal, such as C(2.5) for the text "2,5", and compared
// as Currency.
Currency C(double v) { return Currency::fromDouble(v); }

// One case is one small text and the checks on the note read from it. The texts hold just the
// sections the rule needs, so what they leave out shows the reader's defaults.
struct CasoLeitura {
  const char* nome;
  std::string ini;  // lines separated by "|"
  // Gets the note as const, so a check can't change what it looks at.
  std::function<void(N)> verificar;
};

// One fixture serves every table below; each table is a separate instantiation, so a failure names
// the part of the note it belongs to.
class Leitura : public IniTeste, public testing::WithParamInterface<CasoLeitura> {};

TEST_P(Leitura, ReadsTheTextIntoTheTree) {
  const CasoLeitura& c = GetParam();
  // The "|" becomes CRLF before reading, so no value in these tables may contain that character.
  // `ler` also expects the load to succeed: a case in which nothing is read from a section is
  // still a successful load.
  GetParam().verificar(ler(platform::replaceAll(c.ini, "|", "\r\n")).NFe());
}

// ---- frame and header sections ----

INSTANTIATE_TEST_SUITE_P(
    Cabecalho, Leitura,
    testing::Values(
        CasoLeitura{"mod wins over Modelo", "[Identificacao]|Modelo=55|mod=65",
                    [](N n) { EXPECT_EQ(n.Ide.modelo, 65); }},
        CasoLeitura{"without model and series the note is model 65 series 1", "[Identificacao]|nNF=3",
                    [](N n) {
                      // The text gives just nNF, so all of these are defaults. A text for an NF-e
                      // has to name its model, or it is read as model 65.
                      EXPECT_EQ(n.Ide.modelo, 65);
                      EXPECT_EQ(n.Ide.serie, 1);
                      EXPECT_EQ(n.Ide.tpNF, tnSaida);
                      EXPECT_EQ(n.Ide.verProc, "FyxoNFe");
                      EXPECT_EQ(n.infNFe.Versao, 4.0);
                    }},
        CasoLeitura{"a version that is no number takes the settings' version", "[infNFe]|Versao=abc",
                    [](N n) { EXPECT_EQ(n.infNFe.Versao, 4.0); }},
        CasoLeitura{"a version written with a comma", "[infNFe]|Versao=3,10",
                    [](N n) { EXPECT_EQ(n.infNFe.Versao, 3.1); }},
        CasoLeitura{"section ide when Identificacao is missing", "[ide]|natOp=VENDA|Numero=12|Emissao=01/02/2024 10:00",
                    [](N n) {
                      // Numero and Emissao stand for nNF and the issue date. Dates are day first,
                      // so 01/02/2024 is 1 February, and a time without seconds gets 0.
                      EXPECT_EQ(n.Ide.natOp, "VENDA");
                      EXPECT_EQ(n.Ide.nNF, 12);
                      EXPECT_EQ(n.Ide.dEmi, platform::DateTime(2024, 2, 1, 10, 0, 0));
                    }},
        CasoLeitura{"Identificacao wins over ide", "[ide]|nNF=1|[Identificacao]|nNF=2",
                    [](N n) { EXPECT_EQ(n.Ide.nNF, 2); }},
        CasoLeitura{"cUF from the issuer's state", "[Emitente]|UF=SP", [](N n) { EXPECT_EQ(n.Ide.cUF, 35); }},
        CasoLeitura{"a state not in the table gives cUF 0", "[Emitente]|UF=XX", [](N n) { EXPECT_EQ(n.Ide.cUF, 0); }},
        CasoLeitura{"cMunFG from the issuer's cMunFG", "[Emitente]|cMunFG=3550308|CidadeCod=2|cMun=3",
                    [](N n) { EXPECT_EQ(n.Ide.cMunFG, 3550308); }},
        CasoLeitura{"cMunFG from the issuer's CidadeCod", "[Emitente]|CidadeCod=3509502|cMun=3",
                    [](N n) {
                      // The two fields look up their keys in different orders. cMunFG tries the
                      // issuer's cMunFG, then CidadeCod, then cMun, and so gets 3509502; the
                      // address prefers cMun and gets 3.
                      EXPECT_EQ(n.Ide.cMunFG, 3509502);
                      EXPECT_EQ(n.Emit.EnderEmit.cMun, 3);
                    }},
        CasoLeitura{"cMunFG from the issuer's cMun", "[Emitente]|cMun=3550308",
                    [](N n) { EXPECT_EQ(n.Ide.cMunFG, 3550308); }},
        CasoLeitura{"the identification's cMunFG stays", "[Identificacao]|cMunFG=1|[Emitente]|cMun=3550308",
                    [](N n) { EXPECT_EQ(n.Ide.cMunFG, 1); }},
        CasoLeitura{"Razao names the issuer of section emit", "[emit]|Razao=LOJA A",
                    [](N n) { EXPECT_EQ(n.Emit.xNome, "LOJA A"); }},
        CasoLeitura{"xNome wins over Razao", "[emit]|Razao=LOJA A|xNome=LOJA B",
                    [](N n) { EXPECT_EQ(n.Emit.xNome, "LOJA B"); }},
        CasoLeitura{"Emitente wins over emit", "[emit]|xNome=A|[Emitente]|xNome=B",
                    [](N n) { EXPECT_EQ(n.Emit.xNome, "B"); }},
        CasoLeitura{"the issuer's number keeps SEM NUMERO", "[Emitente]|nro=|Numero=",
                    [](N n) {
                      // Both keys of the number are present but empty, and the default still
                      // stands. That is special to this field: an empty xPais, as a case below
                      // shows, replaces BRASIL with empty text.
                      EXPECT_EQ(n.Emit.EnderEmit.nro, "SEM NUMERO");
                      EXPECT_EQ(n.Emit.EnderEmit.cPais, 1058);
                      EXPECT_EQ(n.Emit.EnderEmit.xPais, "BRASIL");
                      EXPECT_EQ(n.Emit.CRT, crtRegimeNormal);
                    }},
        CasoLeitura{"an empty nro gives way to Numero", "[Emitente]|nro=|Numero=12",
                    [](N n) { EXPECT_EQ(n.Emit.EnderEmit.nro, "12"); }},
        CasoLeitura{"a key with an empty value reads as empty text", "[Emitente]|xPais=",
                    [](N n) { EXPECT_EQ(n.Emit.EnderEmit.xPais, ""); }},
        CasoLeitura{"the recipient of section dest with Portuguese keys",
                    "[dest]|CPF=12345678909|NomeRazao=FULANO|Logradouro=RUA A|Bairro=CENTRO|Cidade=X|PaisCod=1058",
                    [](N n) {
                      // Each value arrives under a Portuguese key or a document key of its own,
                      // and CPF fills the same field as a CNPJ would. With no indIEDest in the
                      // text the recipient counts as a contributor.
                      EXPECT_EQ(n.Dest.CNPJCPF, "12345678909");
                      EXPECT_EQ(n.Dest.xNome, "FULANO");
                      EXPECT_EQ(n.Dest.EnderDest.xLgr, "RUA A");
                      EXPECT_EQ(n.Dest.EnderDest.xBairro, "CENTRO");
                      EXPECT_EQ(n.Dest.indIEDest, inContribuinte);
                    }},
        CasoLeitura{"a reference with only refCTe is a CT-e", "[NFref001]|refCTe=35240411444777000161570010000000051102030401",
                    [](N n) {
                      // There is no Tipo here, so the kind of the reference is worked out from the
                      // key that is present.
                      ASSERT_EQ(n.Ide.NFref.Count(), 1);
                      EXPECT_EQ(n.Ide.NFref[0].refCTe, "35240411444777000161570010000000051102030401");
                    }},
        CasoLeitura{"a SAT reference reads refNFe and refNFeSig", "[NFref001]|Tipo=sat|refNFe=1|refNFeSig=2",
                    [](N n) {
                      // Tipo is given in small letters and still matched. refNFe is shared with
                      // the plain NF-e reference, so refNFeSig is what sets this one apart.
                      ASSERT_EQ(n.Ide.NFref.Count(), 1);
                      EXPECT_EQ(n.Ide.NFref[0].refNFe, "1");
                      EXPECT_EQ(n.Ide.NFref[0].refNFeSig, "2");
                    }},
        CasoLeitura{"references stop at the first number without type or key",
                    "[NFref001]|refNFe=1|[NFref002]|xyz=1|[NFref003]|refCTe=3",
                    [](N n) { EXPECT_EQ(n.Ide.NFref.Count(), 1); }},
        CasoLeitura{"a producer's reference by its IE", "[NFref001]|IE=123|CPF=12345678909|mod=04|Serie=2",
                    [](N n) {
                      // With no Tipo, IE marks the reference as a producer's. The model stays
                      // text, so "04" keeps its zero, while the series is read as a number.
                      ASSERT_EQ(n.Ide.NFref.Count(), 1);
                      EXPECT_EQ(n.Ide.NFref[0].RefNFP.CNPJCPF, "12345678909");
                      EXPECT_EQ(n.Ide.NFref[0].RefNFP.modelo, "04");
                      EXPECT_EQ(n.Ide.NFref[0].RefNFP.serie, 2);
                    }},
        CasoLeitura{"an unknown type leaves an empty reference", "[NFref001]|Tipo=XYZ|refNFe=1",
                    [](N n) {
                      // A filled Tipo is enough to add the entry, even when the reader does not
                      // know it; the refNFe beside it is then not read. Compare the case above,
                      // where a section with neither type nor known key ends the list.
                      ASSERT_EQ(n.Ide.NFref.Count(), 1);
                      EXPECT_EQ(n.Ide.NFref[0].refNFe, "");
                    }},
        CasoLeitura{"autXML with two digits", "[autXML01]|CNPJCPF=11.222.333/0001-81|[autXML02]|CPF=123.456.789-09",
                    [](N n) {
                      // Punctuation is removed, so 11.222.333/0001-81 becomes 11222333000181.
                      // CNPJCPF and CPF are both accepted as the key, and the two sections may
                      // differ in this.
                      ASSERT_EQ(n.autXML.Count(), 2);
                      EXPECT_EQ(n.autXML[0].CNPJCPF, "11222333000181");
                      EXPECT_EQ(n.autXML[1].CNPJCPF, "12345678909");
                    }},
        CasoLeitura{"autXML with three digits wins", "[autXML01]|CNPJ=1|[autXML001]|CNPJ=2",
                    [](N n) {
                      // For number 1 both spellings exist and the three-digit one is taken. The
                      // other is not added as a second entry, hence the count of 1.
                      ASSERT_EQ(n.autXML.Count(), 1);
                      EXPECT_EQ(n.autXML[0].CNPJCPF, "2");
                    }},
        CasoLeitura{"autXML without digits ends the list", "[autXML01]|CNPJ=abc|[autXML02]|CNPJ=1",
                    [](N n) { EXPECT_EQ(n.autXML.Count(), 0); }},
        CasoLeitura{"a delivery place by CPF with every key",
                    "[Entrega]|CPF=12345678909|xNome=FULANO|CEP=1234567|Fone=11|Email=a@b|IE=ISENTO|PaisCod=1",
                    [](N n) {
                      // The CPF is the document that makes the place readable at all; the pick-up
                      // case below has none and keeps nothing.
                      EXPECT_EQ(n.Entrega.CNPJCPF, "12345678909");
                      EXPECT_EQ(n.Entrega.xNome, "FULANO");
                      EXPECT_EQ(n.Entrega.CEP, 1234567);
                      EXPECT_EQ(n.Entrega.Email, "a@b");
                      // PaisCod replaces the default code, but the country's name has no key in
                      // the text and stays BRASIL, so code and name are independent of each other.
                      EXPECT_EQ(n.Entrega.cPais, 1);
                      EXPECT_EQ(n.Entrega.xPais, "BRASIL");
                    }},
        CasoLeitura{"a pick-up place without document is not read", "[Retirada]|xLgr=RUA",
                    [](N n) { EXPECT_EQ(n.Retirada.xLgr, ""); }},
        CasoLeitura{"Avulsa read only with its CNPJ", "[Avulsa]|CNPJ=|xOrgao=SEFAZ",
                    [](N n) { EXPECT_EQ(n.Avulsa.xOrgao, ""); }}),
    testsupport::nomeDoCaso<CasoLeitura>);

// ---- items ----

INSTANTIATE_TEST_SUITE_P(
    Itens, Leitura,
    testing::Values(
        CasoLeitura{"an empty product code is still an item", "[Produto001]|cProd=|[Produto002]|Codigo=FIM",
                    [](N n) {
                      // What counts is that cProd is present, not that it holds something. The
                      // list ends at the next section because its code is FIM.
                      ASSERT_EQ(n.Det.Count(), 1);
                      EXPECT_EQ(n.Det[0].Prod.cProd, "");
                      // The item number comes from the section's number, as no key gives it.
                      EXPECT_EQ(n.Det[0].Prod.nItem, 1);
                    }},
        CasoLeitura{"Codigo FIM wins over cProd", "[Produto001]|Codigo=FIM|cProd=1",
                    [](N n) { EXPECT_EQ(n.Det.Count(), 0); }},
        CasoLeitura{"det sections are items", "[det001]|Codigo=A|Descricao=CANETA|[det002]|cProd=B",
                    [](N n) {
                      // The det name works as Produto does, and the key for the code may change
                      // from one item to the next: Codigo in the first, cProd in the second.
                      ASSERT_EQ(n.Det.Count(), 2);
                      EXPECT_EQ(n.Det[0].Prod.xProd, "CANETA");
                      EXPECT_EQ(n.Det[1].Prod.cProd, "B");
                      EXPECT_EQ(n.Det[1].Prod.nItem, 2);
                    }},
        CasoLeitura{"taxable quantity, unit and value default to the commercial ones",
                    "[Produto001]|cProd=1|uCom=KG|Quantidade=2,5|ValorUnitario=1,25|qTrib=",
                    [](N n) {
                      // uTrib and vUnTrib are missing and qTrib is present but empty; the three
                      // are treated alike and copied from KG, 2.5 and 1.25. A real 0 can't be told
                      // by an empty key.
                      const auto& p = n.Det[0].Prod;
                      EXPECT_EQ(p.uTrib, "KG");
                      EXPECT_EQ(p.qTrib, C(2.5));
                      // The unit value is a double and not Currency, so it is compared with a
                      // plain number; 1.25 has an exact binary form.
                      EXPECT_EQ(p.vUnTrib, 1.25);
                      EXPECT_EQ(p.IndTot, itSomaTotalNFe);
                    }},
        CasoLeitura{"impostoDevol overrides the product's pDevol",
                    "[Produto001]|cProd=1|pDevol=5|[impostoDevol001]|pDevol=7|vIPIDevol=1",
                    [](N n) {
                      // The product section sets 5 first and the section of its own then replaces
                      // it with 7, so the order in which the two are read matters.
                      EXPECT_EQ(n.Det[0].pDevol, C(7));
                      EXPECT_EQ(n.Det[0].vIPIDevol, C(1));
                    }},
        CasoLeitura{"NumeroDI wins over nDi and additions read with their defaults",
                    "[Produto001]|cProd=1|[DI001001]|nDi=1|NumeroDI=2|DataRegistroDI=01/02/2024|"
                    "[adi001001001]|NumeroAdicao=3|CodigoFabricante=F|[LADI001001002]|nAdicao=4|nSeqAdi=9",
                    [](N n) {
                      // Both keys of the number are present, and NumeroDI=2 is preferred to nDi=1.
                      const auto& di = n.Det[0].Prod.DI;
                      ASSERT_EQ(di.Count(), 1);
                      EXPECT_EQ(di[0].nDi, "2");
                      EXPECT_EQ(di[0].dDi, platform::DateTime(2024, 2, 1));
                      EXPECT_EQ(di[0].tpViaTransp, tvMaritima);
                      // The additions are numbered by item, declaration and addition. The first is
                      // found under adi and the second under LADI, so the name is looked up anew
                      // for each number.
                      ASSERT_EQ(di[0].adi.Count(), 2);
                      EXPECT_EQ(di[0].adi[0].nAdicao, 3);
                      // The first addition has no nSeqAdi and gets 1; the second brings its own 9.
                      EXPECT_EQ(di[0].adi[0].nSeqAdi, 1);
                      EXPECT_EQ(di[0].adi[0].cFabricante, "F");
                      EXPECT_EQ(di[0].adi[1].nSeqAdi, 9);
                    }},
        CasoLeitura{"a declaration without additions", "[Produto001]|cProd=1|[DI001001]|nDi=1",
                    [](N n) { EXPECT_EQ(n.Det[0].Prod.DI[0].adi.Count(), 0); }},
        CasoLeitura{"an export detail without nDraw is read",
                    "[Produto001]|cProd=1|[detExport001001]|nRE=1|chNFe=2|[detExport001002]|nDraw=FIM",
                    [](N n) {
                      // nRE or chNFe is enough to keep an entry whose nDraw is missing. An nDraw
                      // of FIM is the end mark, so the second section adds nothing.
                      ASSERT_EQ(n.Det[0].Prod.detExport.Count(), 1);
                      EXPECT_EQ(n.Det[0].Prod.detExport[0].nRE, "1");
                    }},
        CasoLeitura{"a vehicle of section veicProd with its Portuguese keys",
                    "[Produto001]|cProd=1|[veicProd001]|Chassi=9BW|CM3=1600|CMKG=2000|anoMod=2024",
                    [](N n) {
                      // CM3 and CMKG fill Cilin and CMT, which are text, while the model year is a
                      // number. The condition is not in the text and takes its default.
                      const auto& v = n.Det[0].Prod.veicProd;
                      EXPECT_EQ(v.chassi, "9BW");
                      EXPECT_EQ(v.Cilin, "1600");
                      EXPECT_EQ(v.CMT, "2000");
                      EXPECT_EQ(v.anoMod, 2024);
                      EXPECT_EQ(v.condVeic, cvAcabado);
                    }},
        CasoLeitura{"medicines with a batch and no ANVISA code are read",
                    "[Produto001]|cProd=1|[med001001]|nLote=L1|qLote=2|dFab=01/01/2024|[Medicamento001002]|vPMC=1",
                    [](N n) {
                      // The first section counts as a medicine by its batch alone. The second has
                      // a price but neither code nor batch, so it ends the list even though it is
                      // not empty.
                      ASSERT_EQ(n.Det[0].Prod.med.Count(), 1);
                      EXPECT_EQ(n.Det[0].Prod.med[0].nLote, "L1");
                    }},
        CasoLeitura{"fuel of section comb with its sub-sections",
                    "[Produto001]|cProd=1|[comb001]|cProdANP=210203001|UFCons=SP|[origComb00101]|cUFOrig=35|pOrig=100|"
                    "[origComb00102]|cUFOrig=FIM|[CIDE001]|qBCprod=1|[ICMSInter001]|vBCICMSSTDest=|[ICMSCons001]|"
                    "vBCICMSSTCons=5|UFCons=RJ",
                    [](N n) {
                      // The fuel code opens the group, and the sub-sections are read after it. An
                      // origin has two digits after the item's three, so 00101 is item 1, origin
                      // 1.
                      const auto& c = n.Det[0].Prod.comb;
                      EXPECT_EQ(c.cProdANP, 210203001);
                      EXPECT_EQ(c.UFcons, "SP");
                      // The second origin has cUFOrig=FIM, which ends the list at one entry.
                      ASSERT_EQ(c.origComb.Count(), 1);
                      EXPECT_EQ(c.origComb[0].cUFOrig, 35);
                      EXPECT_EQ(c.CIDE.qBCProd, C(1));
                      // UFCons occurs in the fuel section and again in ICMSCons; each value must
                      // stay in its own group, SP above and RJ here.
                      EXPECT_EQ(c.ICMSCons.UFcons, "RJ");
                    }},
        CasoLeitura{"fuel sub-sections without a fuel group are not read",
                    "[Produto001]|cProd=1|[CIDE001]|qBCprod=1", [](N n) {
                      // The CIDE section alone does not open the group, so its quantity is
                      // dropped. The writer follows the same rule and leaves CIDE out without a
                      // fuel code.
                      EXPECT_EQ(n.Det[0].Prod.comb.CIDE.qBCProd, C(0));
                    }},
        CasoLeitura{"presumed credits end at an empty code",
                    "[Produto001]|cProd=1|[gCred0011]|cCredPresumido=SP1|pCredPresumido=1,5|[gCred0012]|cCredPresumido=",
                    [](N n) {
                      // The header is the item's three digits and a single digit for the credit:
                      // 0011 is item 1, credit 1. The second has an empty code, and that ends the
                      // list.
                      ASSERT_EQ(n.Det[0].Prod.CredPresumido.Count(), 1);
                      EXPECT_EQ(n.Det[0].Prod.CredPresumido[0].pCredPresumido, 1.5);
                    }},
        CasoLeitura{"item observations are read", "[Produto001]|cProd=1|[obsFiscoItem001]|xCampo=A|xTexto=B",
                    [](N n) {
                      // The section has the item's number and no counter of its own, so an item
                      // takes one such observation.
                      EXPECT_EQ(n.Det[0].obsFisco.xCampo, "A");
                      EXPECT_EQ(n.Det[0].obsFisco.xTexto, "B");
                    }}),
    testsupport::nomeDoCaso<CasoLeitura>);

// ---- item taxes ----

INSTANTIATE_TEST_SUITE_P(
    Impostos, Leitura,
    testing::Values(
        CasoLeitura{"an ICMS with only CSOSN", "[Produto001]|cProd=1|[ICMS001]|CSOSN=102",
                    [](N n) {
                      // With no CST in the text the field holds cst00, which is also a real
                      // situation. Code that reads the tree therefore has to look at CSOSN to know
                      // which of the two was given.
                      EXPECT_EQ(n.Det[0].Imposto.ICMS.CST, cst00);
                      EXPECT_EQ(n.Det[0].Imposto.ICMS.CSOSN, csosn102);
                      // The reason for relief has a default that is a real reason too, so its
                      // value does not show that the text named one.
                      EXPECT_EQ(n.Det[0].Imposto.ICMS.motDesICMS, mdiTaxi);
                    }},
        CasoLeitura{"an ICMS whose CST and CSOSN are empty is not read",
                    "[Produto001]|cProd=1|[ICMS001]|CST=|CSOSN=|vBC=10",
                    [](N n) { EXPECT_EQ(n.Det[0].Imposto.ICMS.vBC, C(0)); }},
        CasoLeitura{"ICMS with Portuguese keys", "[Produto001]|cProd=1|[ICMS001]|CST=20|Origem=1|ValorBase=10|Aliquota=18",
                    [](N n) {
                      // Origem, ValorBase and Aliquota stand for orig, vBC and pICMS. CST has no
                      // other name here, and it is what makes the section readable.
                      const auto& i = n.Det[0].Imposto.ICMS;
                      EXPECT_EQ(i.CST, cst20);
                      EXPECT_EQ(i.orig, oeEstrangeiraImportacaoDireta);
                      EXPECT_EQ(i.vBC, C(10));
                      EXPECT_EQ(i.pICMS, C(18));
                    }},
        CasoLeitura{"PIS 07 reads its values", "[Produto001]|cProd=1|[PIS001]|CST=07|vBC=10|pPIS=1,65",
                    [](N n) {
                      // The reader takes the values whatever the situation, so 07 keeps its base
                      // of 10. The writer is stricter and puts down CST alone for 07, so this base
                      // would not survive a second writing.
                      EXPECT_EQ(n.Det[0].Imposto.PIS.CST, pis07);
                      EXPECT_EQ(n.Det[0].Imposto.PIS.vBC, C(10));
                    }},
        CasoLeitura{"PIS XX takes the fallback situation and no values", "[Produto001]|cProd=1|[PIS001]|CST=XX|vBC=10",
                    [](N n) {
                      // An unknown code turns into pis01, but the values beside it are skipped:
                      // vBC=10 is lost and the base stays 0. pis01 with empty values can thus mean
                      // a code that was not understood.
                      EXPECT_EQ(n.Det[0].Imposto.PIS.CST, pis01);
                      EXPECT_EQ(n.Det[0].Imposto.PIS.vBC, C(0));
                    }},
        CasoLeitura{"a PISST without base and quantity is not read", "[Produto001]|cProd=1|[PISST001]|pPis=1|vPIS=2",
                    [](N n) { EXPECT_EQ(n.Det[0].Imposto.PISST.vPIS, C(0)); }},
        CasoLeitura{"a PISST with only vBC is read", "[Produto001]|cProd=1|[PISST001]|vBC=10|ValorPISST=2",
                    [](N n) {
                      // The base is enough to open the group, without a quantity. In the case
                      // above pPis and vPIS were given with neither of the two, and nothing was
                      // kept.
                      EXPECT_EQ(n.Det[0].Imposto.PISST.vBc, C(10));
                      EXPECT_EQ(n.Det[0].Imposto.PISST.vPIS, C(2));
                    }},
        CasoLeitura{"a COFINSST by quantity is read", "[Produto001]|cProd=1|[COFINSST001]|Quantidade=2|AliquotaValor=0,1",
                    [](N n) {
                      // The other way in: a quantity without a base. Quantidade and AliquotaValor
                      // fill qBCProd and vAliqProd.
                      EXPECT_EQ(n.Det[0].Imposto.COFINSST.qBCProd, C(2));
                      EXPECT_EQ(n.Det[0].Imposto.COFINSST.vAliqProd, C(0.1));
                    }},
        CasoLeitura{"ISSQN with ValorBase 0 is not read", "[Produto001]|cProd=1|[ISSQN001]|ValorBase=0|vBC=100",
                    [](N n) { EXPECT_EQ(n.Det[0].Imposto.ISSQN.vBC, C(0)); }},
        CasoLeitura{"ISSQN with its base and municipality",
                    "[Produto001]|cProd=1|[ISSQN001]|ValorBase=FIM|vBC=100|cMunFG=3550308|CodigoServico=01.01",
                    [](N n) {
                      // ValorBase=FIM is not a number, so vBC is used and the base is 100. In the
                      // case above ValorBase=0 is a number: it wins over vBC=100, and a base of 0
                      // leaves the group unread.
                      const auto& i = n.Det[0].Imposto.ISSQN;
                      EXPECT_EQ(i.vBC, C(100));
                      EXPECT_EQ(i.cMunFG, 3550308);
                      // The service code is text, so "01.01" keeps its zeros and its point.
                      EXPECT_EQ(i.cListServ, "01.01");
                      EXPECT_EQ(i.cPais, 1058);
                      EXPECT_EQ(i.indISS, iiExigivel);
                      // The incentive defaults to yes, so a text for a taxpayer without one has to
                      // say so.
                      EXPECT_EQ(i.indIncentivo, iiSim);
                    }},
        CasoLeitura{"an IPI code outside the table reads nothing else", "[Produto001]|cProd=1|[IPI001]|CST=77|cEnq=999",
                    [](N n) { EXPECT_EQ(n.Det[0].Imposto.IPI.cEnq, ""); }},
        CasoLeitura{"the import tax by ValorBase", "[Produto001]|cProd=1|[II001]|ValorBase=10|ValorII=1",
                    [](N n) {
                      // The group opens with its base, here under the name ValorBase, and ValorII
                      // gives the tax.
                      EXPECT_EQ(n.Det[0].Imposto.II.vBc, C(10));
                      EXPECT_EQ(n.Det[0].Imposto.II.vII, C(1));
                    }}),
    testsupport::nomeDoCaso<CasoLeitura>);

// ---- totals, transport, billing and payments ----

INSTANTIATE_TEST_SUITE_P(
    Totais, Leitura,
    testing::Values(
        CasoLeitura{"totals with Portuguese keys", "[Total]|ValorNota=10,5|BaseICMS=10|ValorProduto=10",
                    [](N n) {
                      // The amounts come from the text as they stand: the total of 10.5 is kept
                      // although the products add up to 10.
                      EXPECT_EQ(n.Total.ICMSTot.vNF, C(10.5));
                      EXPECT_EQ(n.Total.ICMSTot.vBC, C(10));
                      EXPECT_EQ(n.Total.ICMSTot.vProd, C(10));
                    }},
        CasoLeitura{"ValorCONFINSISS is the ISSQN totals' COFINS", "[ISSQNtot]|ValorCONFINSISS=3",
                    [](N n) {
                      // The key is matched letter by letter as spelled here, CONFINS included;
                      // texts depend on that spelling.
                      EXPECT_EQ(n.Total.ISSQNtot.vCOFINS, C(3));
                      // With no tax regime in the text the field says none.
                      EXPECT_EQ(n.Total.ISSQNtot.cRegTrib, RTISSNenhum);
                    }},
        CasoLeitura{"the transport of section transp", "[transp]|FretePorConta=1|NomeRazao=TRANSP|Placa=ABC1234",
                    [](N n) {
                      // One section feeds three parts of the tree: the freight mode, the carrier
                      // and the vehicle. FretePorConta=1 puts the freight on the recipient.
                      EXPECT_EQ(n.Transp.modFrete, mfContaDestinatario);
                      EXPECT_EQ(n.Transp.Transporta.xNome, "TRANSP");
                      EXPECT_EQ(n.Transp.veicTransp.placa, "ABC1234");
                    }},
        CasoLeitura{"a volume with only Marca", "[vol001]|Marca=M|[Volume002]|qVol=|esp=|[Volume003]|qVol=1",
                    [](N n) {
                      // Marca alone makes a volume. The second section has qVol and esp, but both
                      // are empty, so the list ends there and Volume003 is not reached despite its
                      // quantity.
                      ASSERT_EQ(n.Transp.Vol.Count(), 1);
                      EXPECT_EQ(n.Transp.Vol[0].marca, "M");
                    }},
        CasoLeitura{"seals of section lacres win over Lacre",
                    "[Volume001]|qVol=1|[Lacre001001]|nLacre=A|[lacres001001]|nLacre=B|[Lacre001002]|nLacre=C",
                    [](N n) {
                      const auto& l = n.Transp.Vol[0].Lacres;
                      // The choice between the two names is made for each number: seal 1 exists
                      // under both and lacres gives B, seal 2 exists only as Lacre and gives C.
                      ASSERT_EQ(l.Count(), 2);
                      EXPECT_EQ(l[0].nLacre, "B");
                      EXPECT_EQ(l[1].nLacre, "C");
                    }},
        CasoLeitura{"trailers end at an unset placa", "[Reboque001]|placa=AAA1111|UF=SP|[Reboque002]|placa=FIM",
                    [](N n) { EXPECT_EQ(n.Transp.Reboque.Count(), 1); }},
        CasoLeitura{"an empty nDup ends the instalments",
                    "[fat]|Numero=F1|[dup001]|Numero=001|DataVencimento=10/06/2024|Valor=5|[Duplicata002]|nDup=",
                    [](N n) {
                      // Numero has a different meaning in each section: the invoice's number in
                      // fat, the instalment's in dup.
                      EXPECT_EQ(n.Cobr.Fat.nFat, "F1");
                      // The second instalment has an empty nDup, which ends the list; a product's
                      // empty code, by contrast, still makes an item.
                      ASSERT_EQ(n.Cobr.Dup.Count(), 1);
                      EXPECT_EQ(n.Cobr.Dup[0].dVenc, platform::DateTime(2024, 6, 10));
                    }},
        CasoLeitura{"nDup FIM ends the instalments", "[Duplicata001]|nDup=FIM|[Duplicata002]|nDup=2",
                    [](N n) { EXPECT_EQ(n.Cobr.Dup.Count(), 0); }},
        CasoLeitura{"a payment tPag FIM ends the payments", "[pag001]|tpag=01|vPag=10|[pag002]|tPag=FIM|[pag003]|tPag=03",
                    [](N n) {
                      // The first key is written tpag and still found, so letter case does not
                      // matter in key names. FIM closes the list, and the valid third payment is
                      // not looked at.
                      ASSERT_EQ(n.pag.Count(), 1);
                      EXPECT_EQ(n.pag[0].tPag, fpDinheiro);
                      EXPECT_EQ(n.pag[0].vPag, C(10));
                    }},
        CasoLeitura{"change in the second payment", "[pag001]|tPag=01|[pag002]|tPag=03|vTroco=5",
                    [](N n) { EXPECT_EQ(n.pag.vTroco, C(5)); }},
        CasoLeitura{"change 5 then 0 stays 5", "[pag001]|tPag=01|vTroco=5|[pag002]|tPag=03|vTroco=0",
                    [](N n) { EXPECT_EQ(n.pag.vTroco, C(5)); }}),
    testsupport::nomeDoCaso<CasoLeitura>);

// ---- additional information and closing groups ----

INSTANTIATE_TEST_SUITE_P(
    Fecho, Leitura,
    testing::Values(
        CasoLeitura{"obsCont wins over InfAdic", "[InfAdic001]|xCampo=A|xTexto=1|[obsCont001]|Campo=B|Texto=2",
                    [](N n) {
                      // Both sections carry number 1, and obsCont is preferred. The values of
                      // InfAdic001 are neither merged in nor added as a second entry.
                      ASSERT_EQ(n.InfAdic.obsCont.Count(), 1);
                      EXPECT_EQ(n.InfAdic.obsCont[0].xCampo, "B");
                      EXPECT_EQ(n.InfAdic.obsCont[0].xTexto, "2");
                    }},
        CasoLeitura{"an empty xCampo ends the observations", "[obsFisco001]|xCampo=|xTexto=1|[obsFisco002]|xCampo=A",
                    [](N n) { EXPECT_EQ(n.InfAdic.obsFisco.Count(), 0); }},
        CasoLeitura{"additional information of section infAdic", "[infAdic]|Fisco=F|Complemento=C",
                    [](N n) {
                      // This is the unnumbered section, which holds the two free texts; the
                      // numbered ones of the cases above hold observations.
                      EXPECT_EQ(n.InfAdic.infAdFisco, "F");
                      EXPECT_EQ(n.InfAdic.infCpl, "C");
                    }},
        CasoLeitura{"a purchase with only xPed", "[compra]|xNEmp=|xPed=P1",
                    [](N n) { EXPECT_EQ(n.compra.xPed, "P1"); }},
        CasoLeitura{"an export with an empty UFembarq and UFSaidaPais", "[Exporta]|UFembarq=|UFSaidaPais=SP|xLocExporta=X",
                    [](N n) {
                      // An empty UFembarq does not close the group: the exit state is enough to
                      // have it read.
                      EXPECT_EQ(n.exporta.UFSaidaPais, "SP");
                      EXPECT_EQ(n.exporta.xLocExporta, "X");
                    }},
        CasoLeitura{"sugar cane with daily supplies and deductions",
                    "[cana]|safra=2024|qTotMes=1,5|[forDia001]|dia=3|qtde=2|[forDia002]|dia=FIM|[deduc001]|xDed=D|vDed=1",
                    [](N n) {
                      // The month's total is a double, compared here with 1.5, which it can hold
                      // exactly.
                      EXPECT_EQ(n.cana.qTotMes, 1.5);
                      // forDia and deduc are separate lists. The end mark in the first does not
                      // stop the second from being read.
                      ASSERT_EQ(n.cana.fordia.Count(), 1);
                      EXPECT_EQ(n.cana.fordia[0].dia, 3);
                      ASSERT_EQ(n.cana.deduc.Count(), 1);
                    }},
        CasoLeitura{"an empty transit guide type is none", "[guiaTransito]|UFGuia=SP|tpGuia=",
                    [](N n) {
                      // UFGuia opens the group, so it is read although tpGuia is empty, and an
                      // empty type becomes none. The guide's number is text, and its default is
                      // "0" and not empty.
                      EXPECT_EQ(n.agropecuario.guiaTransito.tpGuia, tpgNenhum);
                      EXPECT_EQ(n.agropecuario.guiaTransito.nGuia, "0");
                    }},
        CasoLeitura{"the technical responsible and the NFC-e supplement",
                    "[infRespTec]|CNPJ=1|xContato=C|[infNFeSupl]|qrCode=Q", [](N n) {
                      // The two sections have nothing to do with each other; each is found by its
                      // own name.
                      EXPECT_EQ(n.infRespTec.xContato, "C");
                      EXPECT_EQ(n.infNFeSupl.qrCode, "Q");
                    }},
        CasoLeitura{"the protocol section is ignored", "[procNFe]|cStat=100|nProt=1",
                    [](N n) {
                      // The section holds an authorised status, yet the note read from it has
                      // none, so a text can't make a note appear authorised. The writer still puts
                      // this section at the end of its text.
                      EXPECT_EQ(n.procNFe.cStat, 0);
                      EXPECT_EQ(n.procNFe.nProt, "");
                    }}),
    testsupport::nomeDoCaso<CasoLeitura>);

// ---- aliases ----

using Apelidos = IniTeste;

TEST_F(Apelidos, PortugueseKeysAndTheReadersOtherSectionNamesGiveTheSameXMLAsTheWrittenOnes) {
  // This text uses the names the writer puts down. The number code, the date and the key fields
  // are all given, so the access key does not depend on a value chosen during the reading.
  const std::string canonico =
      "[infNFe]|Versao=4,00|[Identificacao]|cNF=12345678|natOp=VENDA|Modelo=55|Serie=1|nNF=10|"
      "dhEmi=10/05/2024 10:20:30|tpNF=1|tpAmb=2|tpemis=1|finNFe=1|indFinal=1|indPres=1|"
      "[Emitente]|CNPJCPF=11222333000181|xNome=LOJA|xLgr=RUA|nro=1|xBairro=CENTRO|cMun=3550308|xMun=SAO PAULO|"
      "UF=SP|CEP=1310100|IE=110042490114|CRT=3|"
      "[Destinatario]|CNPJCPF=11444777000161|xNome=CLIENTE|indIEDest=9|xLgr=AV|nro=2|xBairro=B|cMun=3509502|"
      "xMun=CAMPINAS|UF=SP|"
      "[Produto001]|cProd=1|cEAN=SEM GTIN|xProd=CANETA|NCM=96081000|CFOP=5102|uCom=UN|qCom=2|vUnCom=1,5|vProd=3|"
      "cEANTrib=SEM GTIN|vDesc=0,5|"
      "[DI001001]|nDi=123|dDi=01/05/2024|xLocDesemb=SANTOS|UFDesemb=SP|dDesemb=02/05/2024|cExportador=E1|"
      "tpViaTransp=1|vAFRMM=1|tpIntermedio=1|[LADI001001001]|nAdicao=1|nSeqAdi=1|cFabricante=F1|"
      "[ICMS001]|orig=0|CST=00|modBC=3|vBC=3|pICMS=18|vICMS=0,54|[PIS001]|CST=01|vBC=3|pPIS=1,65|vPIS=0,05|"
      "[COFINS001]|CST=01|vBC=3|pCOFINS=7,6|vCOFINS=0,23|"
      "[Total]|vBC=3|vICMS=0,54|vProd=3|vDesc=0,5|vNF=2,5|vPIS=0,05|vCOFINS=0,23|"
      "[Transportador]|modFrete=9|[Volume001]|qVol=1|esp=CAIXA|pesoL=1,5|[Fatura]|nFat=1|vOrig=3|vLiq=2,5|"
      "[Duplicata001]|nDup=001|dVenc=10/06/2024|vDup=2,5|[pag001]|tPag=01|vPag=2,5|"
      "[DadosAdicionais]|infCpl=OBS|[InfAdic001]|xCampo=C|xTexto=T";
  // The same note under the other names, in the same order of sections. It also varies the form of
  // the numbers: 4.00, 1.5 and 0.50 with a point where the first text has 4,00, 1,5 and 0,5.
  const std::string apelidos =
      "[infNFe]|Versao=4.00|[ide]|Codigo=12345678|NaturezaOperacao=VENDA|mod=55|Serie=1|Numero=10|"
      "Emissao=10/05/2024 10:20:30|Tipo=1|tpAmb=2|tpEmis=1|Finalidade=1|indFinal=1|indPres=1|"
      "[emit]|CNPJ=11222333000181|Razao=LOJA|Logradouro=RUA|Numero=1|Bairro=CENTRO|CidadeCod=3550308|"
      "Cidade=SAO PAULO|UF=SP|CEP=1310100|IE=110042490114|CRT=3|"
      "[dest]|CNPJ=11444777000161|NomeRazao=CLIENTE|indIEDest=9|Logradouro=AV|Numero=2|Bairro=B|"
      "CidadeCod=3509502|Cidade=CAMPINAS|UF=SP|"
      "[det001]|Codigo=1|EAN=SEM GTIN|Descricao=CANETA|NCM=96081000|CFOP=5102|Unidade=UN|Quantidade=2|"
      "ValorUnitario=1.5|ValorTotal=3|cEANTrib=SEM GTIN|ValorDesconto=0.50|"
      "[DI001001]|NumeroDI=123|DataRegistroDI=01/05/2024|LocalDesembaraco=SANTOS|UFDesembaraco=SP|"
      "DataDesembaraco=02/05/2024|CodigoExportador=E1|tpViaTransp=1|vAFRMM=1|tpIntermedio=1|"
      "[adi001001001]|NumeroAdicao=1|nSeqAdi=1|CodigoFabricante=F1|"
      "[ICMS001]|Origem=0|CST=00|Modalidade=3|ValorBase=3|Aliquota=18|Valor=0,54|"
      "[PIS001]|CST=01|ValorBase=3|Aliquota=1,65|Valor=0,05|[COFINS001]|CST=01|ValorBase=3|Aliquota=7,6|Valor=0,23|"
      "[Total]|BaseICMS=3|ValorICMS=0,54|ValorProduto=3|ValorDesconto=0,5|ValorNota=2,5|ValorPIS=0,05|"
      "ValorCOFINS=0,23|"
      "[transp]|FretePorConta=9|[vol001]|Quantidade=1|Especie=CAIXA|PesoLiquido=1,5|"
      "[fat]|Numero=1|ValorOriginal=3|ValorLiquido=2,5|"
      "[dup001]|Numero=001|DataVencimento=10/06/2024|Valor=2,5|[pag001]|tPag=01|vPag=2,5|"
      "[infAdic]|Complemento=OBS|[obsCont001]|Campo=C|Texto=T";
  // `ler` is called twice and adds two notes to the collection; the XML of each is copied out
  // before the next step.
  const std::string xml1 = ler(platform::replaceAll(canonico, "|", "\r\n")).XMLOriginal();
  // This text has its lines parted by a bare LF and the first by CRLF, so the reader must accept
  // both.
  const std::string xml2 = ler(platform::replaceAll(apelidos, "|", "\n")).XMLOriginal();
  // Two empty or failed notes would also be equal. These checks first show that an item and its
  // import declaration did reach the XML.
  EXPECT_NE(xml1.find("<xProd>CANETA</xProd>"), std::string::npos);
  EXPECT_NE(xml1.find("<nDI>123</nDI>"), std::string::npos);
  // The whole XML is compared, not just infNFe, so an alias filling the wrong field shows up
  // wherever that field is written.
  EXPECT_EQ(xml2, xml1);
}

}  // namespace
}  // namespace fiscal::teste
