// The NF-e reader's items: item numbers, the totals boundary, joined lines, the product's lists and
// groups, the ICMS variants and their CST mapping, the IPI preset and the other taxes.

#include "fiscal/nfe/nfe_r.h"

#include <gtest/gtest.h>

#include "nfe_r_textos.h"

using namespace fiscal;
using namespace fiscal::nfe;
using leituratest::ErroAoLer;
using leituratest::Ler;
using leituratest::Nota;
using platform::Currency;
using platform::DateTime;

namespace {

// Amounts in the tree are Currency, so expected values are built the same way and compared exactly
// with EXPECT_EQ. Fields the tree keeps as double, such as vUnCom, are compared with
// EXPECT_DOUBLE_EQ instead.
Currency C(double v) { return Currency::fromDouble(v); }

// A document whose items are `itens` (whole det elements), followed by the totals.
std::string ComItens(const std::string& itens, const std::string& versao = "4.00", const std::string& ide = "") {
  // The total element has to follow the items, because the reader takes no item from a note
  // without it (see SemTotaisNenhumItemELidoEAListaEsvazia). The ide text goes first, so a test
  // can set note-level fields that the items depend on.
  return Nota(ide + itens + "<total><ICMSTot><vNF>1.00</vNF></ICMSTot></total>", versao);
}

// The content is inserted as it stands, so the caller supplies the prod element and escapes any
// markup. Tests that need a malformed or differently quoted nItem write the det element by hand.
std::string Item(int n, const std::string& conteudo) {
  return "<det nItem=\"" + std::to_string(n) + "\">" + conteudo + "</det>";
}

// The numbers 1 and 3 leave a gap on purpose: the second item sits at index 1 but keeps nItem 3.
// The list position and the item number are therefore separate, and nItem must not be derived from
// the index.
TEST(Itens, NumeroDoItemEODoAtributo) {
  const NFe n = Ler(ComItens(Item(1, "<prod><cProd>A</cProd></prod>") + Item(3, "<prod><cProd>C</cProd></prod>")));
  ASSERT_EQ(n.Det.Count(), 2);
  EXPECT_EQ(n.Det[0].Prod.nItem, 1);
  EXPECT_EQ(n.Det[0].Prod.cProd, "A");
  EXPECT_EQ(n.Det[1].Prod.nItem, 3);
  EXPECT_EQ(n.Det[1].Prod.cProd, "C");
}

// The tree starts with an item and the text has a det but no total. A count of 0 shows both halves
// of the rule: the old item is removed, and the new one is not read.
TEST(Itens, SemTotaisNenhumItemELidoEAListaEsvazia) {
  NFe n;
  n.Det.New().Prod.cProd = "ANTERIOR";
  Ler(Nota(Item(1, "<prod><cProd>A</cProd></prod>")), n);
  EXPECT_EQ(n.Det.Count(), 0);
}

// Items are added to the tree as they are read and are not rolled back. When the second det fails
// on its number, the first one stays, so a caller that catches the error holds a partly filled
// tree.
TEST(Itens, NumeroDoItemNaoInteiroFalhaComOsAnterioresLidos) {
  NFe n;
  EXPECT_EQ(ErroAoLer(ComItens(Item(1, "<prod><cProd>A</cProd></prod>") +
                               "<det nItem=\"x\"><prod><cProd>B</cProd></prod></det>"),
                      n),
            "'x' não é um valor inteiro válido");
  ASSERT_EQ(n.Det.Count(), 1);
  EXPECT_EQ(n.Det[0].Prod.cProd, "A");
}

TEST(Itens, NumeroComZerosAEsquerdaLeOProprioItem) {
  // The attribute is converted to an integer, so '02' gives 2. It is also written in single
  // quotes, which the reader has to accept as well as double ones.
  const NFe n = Ler(ComItens(Item(1, "<prod><cProd>A</cProd></prod>") +
                             "<det nItem='02'><prod><cProd>B</cProd></prod></det>"));
  ASSERT_EQ(n.Det.Count(), 2);
  EXPECT_EQ(n.Det[1].Prod.nItem, 2);
  EXPECT_EQ(n.Det[1].Prod.cProd, "B");
}

TEST(Itens, LinhasEmCRLFSaoJuntadasEUmLFFica) {
  // Inside the items a CR LF pair is removed with nothing put in its place, so "CANETA\r\nAZUL"
  // becomes "CANETAAZUL" without a space. A lone LF, as in uCom, is kept. The same pair in natOp
  // shows that the joining is confined to the items.
  const NFe n = Ler(ComItens(Item(1, "<prod><xProd>CANETA\r\nAZUL</xProd><uCom>UN\nCX</uCom></prod>"
                                     "<infAdProd>LINHA 1\r\nLINHA 2</infAdProd>") ,
                             "4.00", "<ide><natOp>VENDA\r\nDE MERCADORIA</natOp></ide>"));
  EXPECT_EQ(n.Det[0].Prod.xProd, "CANETAAZUL");
  EXPECT_EQ(n.Det[0].Prod.uCom, "UN\nCX");
  EXPECT_EQ(n.Det[0].infAdProd, "LINHA 1LINHA 2");
  EXPECT_EQ(n.Ide.natOp, "VENDA\r\nDE MERCADORIA");  // outside the items the text stays as written
}

TEST(Prod, CamposDoProdutoECodigos) {
  const NFe n = Ler(ComItens(Item(
      1, "<prod><cProd>001</cProd><cEAN>7891000000021</cEAN><xProd>CADERNO</xProd><NCM>48202000</NCM>"
         "<CEST>1902300</CEST><indEscala>N</indEscala><CNPJFab>11222333000181</CNPJFab><cBenef>SP123456</cBenef>"
         "<EXTIPI>01</EXTIPI><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.5000</qCom><vUnCom>1.2345678901</vUnCom>"
         "<vProd>3.09</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>CX</uTrib><qTrib>1.0000</qTrib>"
         "<vUnTrib>3.0900000000</vUnTrib><vFrete>1.00</vFrete><vSeg>2.00</vSeg><vDesc>0.50</vDesc>"
         "<vOutro>0.25</vOutro><indTot>1</indTot><xPed>P1</xPed><nItemPed>7</nItemPed><nFCI>B01F70AF-10BF-4B1F-848C-65FF57F616FE</nFCI>"
         "</prod>")));
  // Codes stay text, which keeps leading zeros such as the "01" of EXTIPI. Quantities and amounts
  // are Currency, while the unit prices are doubles so that all ten decimals of 1.2345678901
  // survive.
  const Prod& p = n.Det[0].Prod;
  EXPECT_EQ(p.cEAN, "7891000000021");
  EXPECT_EQ(p.CEST, "1902300");
  // The letter N gives ieNaoRelevante and S gives ieRelevante. A field that was not read stays at
  // ieNenhum, so "not relevant" and "not informed" remain distinct.
  EXPECT_EQ(p.indEscala, ieNaoRelevante);
  EXPECT_EQ(p.CNPJFab, "11222333000181");
  EXPECT_EQ(p.cBenef, "SP123456");
  EXPECT_EQ(p.EXTIPI, "01");
  EXPECT_EQ(p.CFOP, "5102");
  EXPECT_EQ(p.qCom, C(2.5));
  EXPECT_DOUBLE_EQ(p.vUnCom, 1.2345678901);
  EXPECT_EQ(p.vProd, C(3.09));
  EXPECT_EQ(p.uTrib, "CX");
  EXPECT_DOUBLE_EQ(p.vUnTrib, 3.09);
  EXPECT_EQ(p.vFrete, C(1));
  EXPECT_EQ(p.vSeg, C(2));
  EXPECT_EQ(p.vDesc, C(0.5));
  EXPECT_EQ(p.vOutro, C(0.25));
  // Only the text 1 leads to itSomaTotalNFe here; IndTotPassaPorNumero covers the other spellings
  // and the missing field.
  EXPECT_EQ(p.IndTot, itSomaTotalNFe);
  EXPECT_EQ(p.xPed, "P1");
  EXPECT_EQ(p.nItemPed, "7");
  EXPECT_EQ(p.nFCI, "B01F70AF-10BF-4B1F-848C-65FF57F616FE");
}

// The text is converted to a number before it is matched, so "1.0" counts as 1. A missing indTot
// gives the same value as 0, which means the tree cannot tell the two cases apart.
TEST(Prod, IndTotPassaPorNumero) {
  EXPECT_EQ(Ler(ComItens(Item(1, "<prod><indTot>1.0</indTot></prod>"))).Det[0].Prod.IndTot, itSomaTotalNFe);
  EXPECT_EQ(Ler(ComItens(Item(1, "<prod><indTot>0</indTot></prod>"))).Det[0].Prod.IndTot, itNaoSomaTotalNFe);
  EXPECT_EQ(Ler(ComItens(Item(1, "<prod><cProd>1</cProd></prod>"))).Det[0].Prod.IndTot, itNaoSomaTotalNFe);
}

TEST(Prod, CamposDa400NaoSaoLidosNa310) {
  // One item text is read under two layout versions, so the version alone explains the different
  // results. Under 3.10 the fields are present in the XML but the tree keeps its defaults:
  // ieNenhum, an empty CNPJFab and no gCred entry.
  const std::string item = Item(1, "<prod><indEscala>S</indEscala><CNPJFab>1</CNPJFab><gCred><cCredPresumido>A</cCredPresumido>"
                                   "<pCredPresumido>1.00</pCredPresumido></gCred></prod>");
  const NFe antiga = Ler(ComItens(item, "3.10"));
  EXPECT_EQ(antiga.Det[0].Prod.indEscala, ieNenhum);
  EXPECT_EQ(antiga.Det[0].Prod.CNPJFab, "");
  EXPECT_EQ(antiga.Det[0].Prod.CredPresumido.Count(), 0);
  EXPECT_EQ(Ler(ComItens(item, "4.00")).Det[0].Prod.indEscala, ieRelevante);
}

TEST(Prod, CreditosPresumidosCadaUmDoSeuGrupo) {
  // The incomplete group sits between two complete ones. A search running past its end would find
  // 3.0000, and a value left over from the previous group would be 1.5, so the expected 0 rules
  // out both mistakes.
  const NFe n = Ler(ComItens(Item(
      1, "<prod><cProd>1</cProd>"
         "<gCred><cCredPresumido>SP000001</cCredPresumido><pCredPresumido>1.5000</pCredPresumido><vCredPresumido>0.15</vCredPresumido></gCred>"
         "<gCred><cCredPresumido>SP000002</cCredPresumido></gCred>"
         "<gCred><cCredPresumido>SP000003</cCredPresumido><pCredPresumido>3.0000</pCredPresumido><vCredPresumido>0.30</vCredPresumido></gCred>"
         "</prod>")));
  const CredPresumidoCollection& cred = n.Det[0].Prod.CredPresumido;
  ASSERT_EQ(cred.Count(), 3);
  EXPECT_EQ(cred[0].cCredPresumido, "SP000001");
  EXPECT_DOUBLE_EQ(cred[0].pCredPresumido, 1.5);
  EXPECT_DOUBLE_EQ(cred[0].vCredPresumido, 0.15);
  // A group without its rate and value reads them as 0, not those of the next group.
  EXPECT_DOUBLE_EQ(cred[1].pCredPresumido, 0);
  EXPECT_DOUBLE_EQ(cred[1].vCredPresumido, 0);
  EXPECT_DOUBLE_EQ(cred[2].pCredPresumido, 3.0);
}

TEST(Prod, DuasDIComDuasAdicoesCada) {
  // The % marks where comNumero puts the DI number, so it must stay the first % in the text. The
  // two adi share nAdicao and differ in nSeqAdic, which is what identifies them in the checks.
  const std::string di =
      "<DI><nDI>%</nDI><dDI>2024-04-01</dDI><xLocDesemb>SANTOS</xLocDesemb><UFDesemb>SP</UFDesemb>"
      "<dDesemb>2024-04-02</dDesemb><tpViaTransp>01</tpViaTransp><vAFRMM>10.00</vAFRMM><tpIntermedio>2</tpIntermedio>"
      "<CNPJ>11222333000181</CNPJ><UFTerceiro>RJ</UFTerceiro><cExportador>EXP</cExportador>"
      "<adi><nAdicao>1</nAdicao><nSeqAdic>1</nSeqAdic><cFabricante>F1</cFabricante><vDescDI>1.00</vDescDI></adi>"
      "<adi><nAdicao>1</nAdicao><nSeqAdic>2</nSeqAdic><cFabricante>F2</cFabricante><nDraw>20240001</nDraw></adi></DI>";
  // Each call works on its own copy of di, leaving the template ready for the next number. Without
  // a % in the text, find would return npos and replace would throw std::out_of_range.
  auto comNumero = [&](const char* numero) {
    std::string s = di;
    s.replace(s.find('%'), 1, numero);
    return s;
  };
  const NFe n = Ler(ComItens(Item(1, "<prod><cProd>1</cProd>" + comNumero("DI-1") + comNumero("DI-2") + "</prod>")));
  const DICollection& lista = n.Det[0].Prod.DI;
  ASSERT_EQ(lista.Count(), 2);
  // Both DI carry the same additions, so one set of checks serves for each. Exactly two adi per DI
  // proves that the search stays inside its own DI: over the whole prod it would find four.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(lista[i].nDi, i == 0 ? "DI-1" : "DI-2");
    ASSERT_EQ(lista[i].adi.Count(), 2);
    EXPECT_EQ(lista[i].adi[1].nSeqAdi, 2);
    EXPECT_EQ(lista[i].adi[1].cFabricante, "F2");
    EXPECT_EQ(lista[i].adi[1].nDraw, "20240001");
  }
  EXPECT_EQ(lista[0].dDi, DateTime(2024, 4, 1));
  EXPECT_EQ(lista[0].dDesemb, DateTime(2024, 4, 2));
  EXPECT_EQ(lista[0].tpViaTransp, tvMaritima);  // "01" read through the integer 1
  // The code 2 becomes tiContaOrdem; like tpViaTransp, the field is held as an enumerated value
  // and not as the text read.
  EXPECT_EQ(lista[0].tpIntermedio, tiContaOrdem);
  EXPECT_EQ(lista[0].vAFRMM, C(10));
  EXPECT_EQ(lista[0].CNPJ, "11222333000181");
  EXPECT_EQ(lista[0].adi[0].vDescDI, C(1));
}

TEST(Prod, GruposEspecificos) {
  // The repeatable groups NVE, detExport and med appear twice, to show that each occurrence
  // becomes its own entry. The groups rastro and arma appear once and still arrive as lists of
  // one.
  const NFe n = Ler(ComItens(Item(
      1, "<prod><cProd>1</cProd><NVE>AA0001</NVE><NVE>BB0002</NVE>"
         "<detExport><nDraw>1</nDraw><exportInd><nRE>123</nRE><chNFe>K</chNFe><qExport>2.0</qExport></exportInd></detExport>"
         "<detExport><nDraw>2</nDraw></detExport>"
         "<rastro><nLote>L1</nLote><qLote>1.000</qLote><dFab>2024-01-01</dFab><dVal>2025-01-01</dVal><cAgreg>G</cAgreg></rastro>"
         "<med><cProdANVISA>1234567890123</cProdANVISA><vPMC>9.99</vPMC></med><med><xMotivoIsencao>M</xMotivoIsencao></med>"
         "<arma><tpArma>1</tpArma><nSerie>S</nSerie><nCano>C</nCano><descr>D</descr></arma>"
         "<veicProd><tpOp>1</tpOp><chassi>9BWZZZ377VT004251</chassi><cilin>1000</cilin><CMT>1.5</CMT>"
         "<anoMod>2024</anoMod><tpVeic>6</tpVeic><condVeic>1</condVeic><lota>5</lota></veicProd></prod>")));
  const Prod& p = n.Det[0].Prod;
  ASSERT_EQ(p.NVE.Count(), 2);
  EXPECT_EQ(p.NVE[1].NVE, "BB0002");
  ASSERT_EQ(p.detExport.Count(), 2);
  // In the XML nRE and qExport sit in exportInd, inside detExport, but the tree holds them
  // directly in the detExport entry.
  EXPECT_EQ(p.detExport[0].nRE, "123");
  EXPECT_EQ(p.detExport[0].qExport, C(2));
  EXPECT_EQ(p.detExport[1].nDraw, "2");
  // The second detExport has no exportInd, so its nRE stays empty instead of repeating the 123 of
  // the first.
  EXPECT_EQ(p.detExport[1].nRE, "");
  ASSERT_EQ(p.rastro.Count(), 1);
  EXPECT_EQ(p.rastro[0].dVal, DateTime(2025, 1, 1));
  ASSERT_EQ(p.med.Count(), 2);
  EXPECT_EQ(p.med[0].vPMC, C(9.99));
  // The first med has a price and the second only a reason for exemption. Each entry keeps just
  // the fields of its own element.
  EXPECT_EQ(p.med[1].xMotivoIsencao, "M");
  ASSERT_EQ(p.arma.Count(), 1);
  EXPECT_EQ(p.arma[0].tpArma, taUsoRestrito);
  EXPECT_EQ(p.arma[0].descr, "D");
  EXPECT_EQ(p.veicProd.tpOP, toVendaConcessionaria);
  EXPECT_EQ(p.veicProd.chassi, "9BWZZZ377VT004251");
  // Cilin and CMT are kept as text although they look numeric, so "1.5" comes back exactly as
  // written. The fields anoMod, tpVeic and lota are integers.
  EXPECT_EQ(p.veicProd.Cilin, "1000");
  EXPECT_EQ(p.veicProd.CMT, "1.5");
  EXPECT_EQ(p.veicProd.anoMod, 2024);
  EXPECT_EQ(p.veicProd.tpVeic, 6);
  EXPECT_EQ(p.veicProd.lota, 5);
}

TEST(Prod, CombustivelSemICMSConsUsaAUFDoProprio) {
  // This comb has UFCons but no ICMSCons group. The text carries the other subgroups, CIDE,
  // encerrante and origComb, so that all of them are read in one pass.
  const NFe n = Ler(ComItens(Item(
      1, "<prod><comb><cProdANP>320102001</cProdANP><descANP>GASOLINA C COMUM</descANP><CODIF>0012</CODIF>"
         "<qTemp>100.5000</qTemp><UFCons>SP</UFCons><CIDE><qBCProd>1.0000</qBCProd><vAliqProd>0.1000</vAliqProd>"
         "<vCIDE>0.10</vCIDE></CIDE><encerrante><nBico>1</nBico><nTanque>2</nTanque><vEncIni>10.000</vEncIni>"
         "<vEncFin>20.000</vEncFin></encerrante><pBio>12.0000</pBio><origComb><indImport>1</indImport>"
         "<cUFOrig>35</cUFOrig><pOrig>100.0000</pOrig></origComb></comb></prod>")));
  const Comb& c = n.Det[0].Prod.comb;
  // cProdANP is an integer, while CODIF is text and keeps the zeros of "0012".
  EXPECT_EQ(c.cProdANP, 320102001);
  EXPECT_EQ(c.CODIF, "0012");
  EXPECT_EQ(c.UFcons, "SP");
  // With no ICMSCons group, its UFcons takes the value of the UFCons of comb, so code reading the
  // group finds SP there even though the XML never wrote it.
  EXPECT_EQ(c.ICMSCons.UFcons, "SP");
  EXPECT_EQ(c.CIDE.vCIDE, C(0.1));
  EXPECT_EQ(c.encerrante.nTanque, 2);
  EXPECT_EQ(c.encerrante.vEncFin, C(20));
  EXPECT_EQ(c.pBio, C(12));
  ASSERT_EQ(c.origComb.Count(), 1);
  EXPECT_EQ(c.origComb[0].indImport, iiImportado);
  EXPECT_EQ(c.origComb[0].cUFOrig, 35);

  // The same tag name now appears at two levels. The outer one comes first and stays SP; the one
  // inside ICMSCons is RJ and takes precedence over the fallback for that group.
  const NFe outra = Ler(ComItens(Item(
      1, "<prod><comb><UFCons>SP</UFCons><ICMSCons><vBCICMSSTCons>5.00</vBCICMSSTCons><UFCons>RJ</UFCons>"
         "</ICMSCons></comb></prod>")));
  EXPECT_EQ(outra.Det[0].Prod.comb.UFcons, "SP");
  EXPECT_EQ(outra.Det[0].Prod.comb.ICMSCons.UFcons, "RJ");
  EXPECT_EQ(outra.Det[0].Prod.comb.ICMSCons.vBCICMSSTCons, C(5));
}

// --- taxes -------------------------------------------------------------------------------------

std::string ComImposto(const std::string& imposto, const std::string& tpNF = "1") {
  // The prod comes before imposto in the single item, and ide carries tpNF because the CST given
  // to an IPI without IPITrib or IPINT depends on it. The version is spelled out only because ide
  // is the parameter after it.
  return ComItens(Item(1, "<prod><cProd>1</cProd></prod><imposto>" + imposto + "</imposto>"), "4.00",
                  "<ide><tpNF>" + tpNF + "</tpNF></ide>");
}

// icms holds the variant element alone, without the ICMS element around it, which the test adds.
// esperado is the value the tree must hold after reading.
struct CasoCST {
  const char* icms;
  TpcnCSTIcms esperado;
};

class CSTDoICMS : public testing::TestWithParam<CasoCST> {};

// The digits of the CST are not enough to choose the value: 10 gives cst10 inside ICMS10 but
// cstPart10 inside ICMSPart, and 60 gives cst60 inside ICMS60 but cstRep60 inside ICMSST. The name
// of the enclosing group decides.
TEST_P(CSTDoICMS, PartilhaERepasseSeDistinguemPeloGrupo) {
  // The first literal is made a std::string because the next operand is a const char*, and two
  // character pointers cannot be added.
  EXPECT_EQ(Ler(ComImposto(std::string("<ICMS>") + GetParam().icms + "</ICMS>")).Det[0].Imposto.ICMS.CST,
            GetParam().esperado);
}

// The last case has a CSOSN and no CST, so the CST must be cstVazio and not some ordinary code.
// There is no naming function, so googletest numbers the cases by position and inserting one
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Casos, CSTDoICMS,
    testing::Values(CasoCST{"<ICMS10><orig>0</orig><CST>10</CST></ICMS10>", cst10},
                    CasoCST{"<ICMSPart><orig>0</orig><CST>10</CST></ICMSPart>", cstPart10},
                    CasoCST{"<ICMSPart><orig>0</orig><CST>90</CST></ICMSPart>", cstPart90},
                    CasoCST{"<ICMS60><orig>0</orig><CST>60</CST></ICMS60>", cst60},
                    CasoCST{"<ICMSST><orig>0</orig><CST>60</CST></ICMSST>", cstRep60},
                    CasoCST{"<ICMSST><orig>0</orig><CST>41</CST></ICMSST>", cstRep41},
                    CasoCST{"<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>", cstVazio}));

// vTotTrib stands beside the ICMS group and belongs to Imposto, while the fields of ICMS70 are
// stored straight in ICMS, whatever the name of the variant element.
TEST(ICMS, CamposDaVarianteECodigos) {
  const NFe n = Ler(ComImposto(
      "<vTotTrib>1.23</vTotTrib><ICMS><ICMS70><orig>2</orig><CST>70</CST><modBC>3</modBC><pRedBC>10.0000</pRedBC>"
      "<vBC>90.00</vBC><pICMS>18.0000</pICMS><vICMS>16.20</vICMS><modBCST>4</modBCST><pMVAST>40.0000</pMVAST>"
      "<vBCST>126.00</vBCST><pICMSST>18.0000</pICMSST><vICMSST>6.48</vICMSST><vICMSDeson>1.00</vICMSDeson>"
      "<motDesICMS>9</motDesICMS><indDeduzDeson>1</indDeduzDeson></ICMS70></ICMS>"));
  const Imposto& imp = n.Det[0].Imposto;
  const ICMS& i = imp.ICMS;
  EXPECT_EQ(imp.vTotTrib, C(1.23));
  EXPECT_EQ(i.orig, oeEstrangeiraAdquiridaBrasil);
  EXPECT_EQ(i.CST, cst70);
  // A group with a CST leaves CSOSN at csosnVazio, the mirror of the ICMSSN102 case above, where
  // the CST is the empty one.
  EXPECT_EQ(i.CSOSN, csosnVazio);
  EXPECT_EQ(i.modBC, dbiValorOperacao);
  EXPECT_EQ(i.pRedBC, C(10));
  EXPECT_EQ(i.vICMS, C(16.2));
  EXPECT_EQ(i.modBCST, dbisMargemValorAgregado);
  EXPECT_EQ(i.vICMSST, C(6.48));
  EXPECT_EQ(i.motDesICMS, mdiOutros);
  EXPECT_EQ(i.indDeduzDeson, tieSim);
  // The text has no pFCP, and a missing amount reads as a default Currency.
  EXPECT_EQ(i.pFCP, Currency());
}

TEST(ICMS, SimplesNacionalLeOCSOSN) {
  // The ICMS is copied out by value. A reference obtained through Det[0] would not prolong the
  // life of a temporary tree.
  const ICMS i = Ler(ComImposto("<ICMS><ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><pCredSN>1.2500</pCredSN>"
                                "<vCredICMSSN>0.13</vCredICMSSN></ICMSSN900></ICMS>"))
                     .Det[0].Imposto.ICMS;
  EXPECT_EQ(i.CSOSN, csosn900);
  EXPECT_EQ(i.pCredSN, C(1.25));
  EXPECT_EQ(i.vCredICMSSN, C(0.13));
}

TEST(ICMS, MotivoDaReducaoSoComPercentualEDeducaoAusente) {
  NFe n;
  // This value would still be seen after the read if the old item were reused, so it separates a
  // fresh item from a merged one.
  n.Det.New().Imposto.ICMS.motRedAdRem = motOutros;
  // The reduction is 0.00, so the motRedAdRem of 1 that follows is ignored and the field keeps its
  // default. The reason counts only together with a percentage, as the 10.00 below shows.
  Ler(ComImposto("<ICMS><ICMS02><orig>0</orig><CST>02</CST><pRedAdRem>0.00</pRedAdRem>"
                 "<motRedAdRem>1</motRedAdRem><indDeduzDeson>0</indDeduzDeson></ICMS02></ICMS>"),
      n);
  // The list is read anew: the untouched value is the new item's own.
  EXPECT_EQ(n.Det[0].Imposto.ICMS.motRedAdRem, ICMS().motRedAdRem);
  // indDeduzDeson has three states: the text 0 gives tieNao, 1 gives tieSim (see
  // CamposDaVarianteECodigos), and a missing element gives tieNenhum, as checked at the end of
  // this test.
  EXPECT_EQ(n.Det[0].Imposto.ICMS.indDeduzDeson, tieNao);
  const ICMS comReducao = Ler(ComImposto("<ICMS><ICMS15><pRedAdRem>10.00</pRedAdRem><motRedAdRem>9</motRedAdRem>"
                                         "</ICMS15></ICMS>"))
                              .Det[0].Imposto.ICMS;
  EXPECT_EQ(comReducao.motRedAdRem, motOutros);
  EXPECT_EQ(comReducao.indDeduzDeson, tieNenhum);
}

TEST(IPI, SemIPITribNemIPINTOCSTSegueADirecaoDaNota) {
  const std::string ipi = "<IPI><cEnq>999</cEnq></IPI>";
  EXPECT_EQ(Ler(ComImposto(ipi, "1")).Det[0].Imposto.IPI.CST, ipi03);
  EXPECT_EQ(Ler(ComImposto(ipi, "0")).Det[0].Imposto.IPI.CST, ipi53);
  // When IPINT is present its own CST is used: 52 is read as ipi52, and the preset taken from the
  // note's direction no longer applies.
  const IPI nt = Ler(ComImposto("<IPI><cEnq>999</cEnq><IPINT><CST>52</CST></IPINT></IPI>", "1")).Det[0].Imposto.IPI;
  EXPECT_EQ(nt.CST, ipi52);
  // CNPJProd and qSelo lie directly in IPI, while the CST and the amounts lie in IPITrib. The tree
  // holds both levels in the one IPI object.
  const IPI trib = Ler(ComImposto("<IPI><CNPJProd>11222333000181</CNPJProd><qSelo>3</qSelo><cEnq>999</cEnq>"
                                  "<IPITrib><CST>50</CST><vBC>100.00</vBC><pIPI>5.0000</pIPI><vIPI>5.00</vIPI>"
                                  "</IPITrib></IPI>"))
                       .Det[0].Imposto.IPI;
  EXPECT_EQ(trib.CST, ipi50);
  EXPECT_EQ(trib.CNPJProd, "11222333000181");
  EXPECT_EQ(trib.qSelo, 3);
  EXPECT_EQ(trib.vIPI, C(5));
}

TEST(Tributos, PISCOFINSSubstituicaoIIEISSQN) {
  // Several groups use the same tag names: vBC occurs in five of them and vPIS in both PIS and
  // PISST. Each value differs where it matters, so a read from the wrong group shows up: PIS must
  // give 5.00 and not the 0.17 of PISST.
  const Imposto imp =
      Ler(ComImposto(
              "<II><vBC>100.00</vBC><vDespAdu>1.00</vDespAdu><vII>10.00</vII><vIOF>0.50</vIOF></II>"
              "<ISSQN><vBC>50.00</vBC><vAliq>5.0000</vAliq><vISSQN>2.50</vISSQN><cMunFG>3550308</cMunFG>"
              "<cListServ>14.01</cListServ><indISS>1</indISS><cPais>1058</cPais><indIncentivo>2</indIncentivo></ISSQN>"
              "<PIS><PISQtde><CST>03</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vPIS>5.00</vPIS></PISQtde></PIS>"
              "<PISST><vBC>10.00</vBC><pPIS>1.6500</pPIS><vPIS>0.17</vPIS><indSomaPISST>1</indSomaPISST></PISST>"
              "<COFINS><COFINSAliq><CST>01</CST><vBC>10.00</vBC><pCOFINS>7.6000</pCOFINS><vCOFINS>0.76</vCOFINS></COFINSAliq></COFINS>"
              "<COFINSST><vBC>10.00</vBC><pCOFINS>7.6000</pCOFINS><vCOFINS>0.76</vCOFINS><indSomaCOFINSST>0</indSomaCOFINSST></COFINSST>"
              "<ICMSUFDest><vBCUFDest>100.00</vBCUFDest><pICMSInter>12.00</pICMSInter><vICMSUFDest>6.00</vICMSUFDest></ICMSUFDest>"))
          .Det[0]
          .Imposto;
  EXPECT_EQ(imp.II.vBc, C(100));
  EXPECT_EQ(imp.II.vIOF, C(0.5));
  EXPECT_EQ(imp.ISSQN.vISSQN, C(2.5));
  EXPECT_EQ(imp.ISSQN.cMunFG, 3550308);
  EXPECT_EQ(imp.ISSQN.cListServ, "14.01");
  EXPECT_EQ(imp.ISSQN.indISS, iiExigivel);
  EXPECT_EQ(imp.ISSQN.indIncentivo, iiNao);
  // The CST comes from whichever variant element is inside: PISQtde with 03 here, and COFINSAliq
  // with 01 below. The fields of the variant are stored directly in PIS and COFINS.
  EXPECT_EQ(imp.PIS.CST, pis03);
  EXPECT_EQ(imp.PIS.qBCProd, C(10));
  EXPECT_EQ(imp.PIS.vPIS, C(5));
  EXPECT_EQ(imp.PISST.pPis, C(1.65));
  // The two substitution groups test opposite flags: 1 means the amount enters the total, and the
  // 0 in COFINSST means it does not.
  EXPECT_EQ(imp.PISST.indSomaPISST, ispPISSTCompoe);
  EXPECT_EQ(imp.COFINS.CST, cof01);
  EXPECT_EQ(imp.COFINS.vCOFINS, C(0.76));
  EXPECT_EQ(imp.COFINSST.indSomaCOFINSST, iscCOFINSSTNaoCompoe);
  EXPECT_EQ(imp.ICMSUFDest.pICMSInter, C(12));
  EXPECT_EQ(imp.ICMSUFDest.vICMSUFDest, C(6));
}

TEST(Item, DevolucaoEObservacoes) {
  // One xCampo is in single quotes and the other in double quotes, and the second contains an
  // entity, so this also checks how attributes are read, not just the grouping.
  const DetCollectionItem d =
      Ler(ComItens(Item(1, "<prod><cProd>1</cProd></prod><impostoDevol><pDevol>50.00</pDevol><IPI>"
                           "<vIPIDevol>2.50</vIPIDevol></IPI></impostoDevol><infAdProd>INFO</infAdProd><obsItem>"
                           "<obsCont xCampo='Garantia'><xTexto>12 MESES</xTexto></obsCont>"
                           "<obsFisco xCampo=\"Lei &amp; artigo\"><xTexto>ART. 1</xTexto></obsFisco></obsItem>")))
          .Det[0];
  // The XML nests vIPIDevol in an IPI element inside impostoDevol, but the tree keeps it next to
  // pDevol in the item itself, apart from Imposto.IPI.
  EXPECT_EQ(d.pDevol, C(50));
  EXPECT_EQ(d.vIPIDevol, C(2.5));
  EXPECT_EQ(d.infAdProd, "INFO");
  EXPECT_EQ(d.obsCont.xCampo, "Garantia");
  EXPECT_EQ(d.obsCont.xTexto, "12 MESES");
  // The entity in the attribute is decoded, so the tree holds a plain ampersand.
  EXPECT_EQ(d.obsFisco.xCampo, "Lei & artigo");
  EXPECT_EQ(d.obsFisco.xTexto, "ART. 1");
}

}  // namespace
