// The NF-e reader's frame and header groups: the Id and versao attributes with their errors, ide
// with the version gates and referenced documents, emit, dest, the address defaults, retirada,
// entrega and autXML, and what the reader leaves untouched.

#include "fiscal/nfe/nfe_r.h"

#include <gtest/gtest.h>

#include "fiscal/vocabulary/fyxo_exception.h"
#include "nfe_r_textos.h"

using namespace fiscal;
using namespace fiscal::nfe;
using leituratest::ErroAoLer;
using leituratest::Ler;
using leituratest::Nota;
using platform::DateTime;

namespace {

// --- Id and versao -----------------------------------------------------------------------------

TEST(AtributosDaNota, SemIdFalhaSemLerMaisNada) {
  // The 99 is a sentinel. The document carries cUF 35, so finding 99 afterwards shows that the
  // missing Id stopped the read before ide was touched.
  NFe n;
  n.Ide.cUF = 99;
  const std::string xml = "<NFe><infNFe versao=\"4.00\"><ide><cUF>35</cUF></ide></infNFe></NFe>";
  EXPECT_EQ(ErroAoLer(xml, n), "Não encontrei o atributo: Id");
  EXPECT_EQ(n.Ide.cUF, 99);
}

// An Id holding only the prefix, with no digit after it, raises the same message as a missing
// attribute. The raw value is stored before the check, so whoever catches the error still finds
// "NFe" in infNFe.ID.
TEST(AtributosDaNota, IdSemDigitosFalhaMasFicaGuardado) {
  NFe n;
  EXPECT_EQ(ErroAoLer("<NFe><infNFe versao=\"4.00\" Id=\"NFe\"></infNFe></NFe>", n), "Não encontrei o atributo: Id");
  EXPECT_EQ(n.infNFe.ID, "NFe");
}

// Missing, non-numeric and empty versao all end in one message. Id is handled first, so it is
// already stored when the error comes, while Versao and ide keep their earlier values.
TEST(AtributosDaNota, VersaoAusenteOuNaoNumericaFalha) {
  for (const char* atributos : {"Id=\"NFe1\"", "Id=\"NFe1\" versao=\"quatro\"", "Id=\"NFe1\" versao=\"\""}) {
    NFe n;
    // Both presets differ from anything the document could produce, so a Versao reset to 0 or a
    // cUF read as 35 would show up below.
    n.infNFe.Versao = 3.1;
    n.Ide.cUF = 99;
    const std::string xml = std::string("<NFe><infNFe ") + atributos + "><ide><cUF>35</cUF></ide></infNFe></NFe>";
    EXPECT_EQ(ErroAoLer(xml, n), "Não encontrei o atributo: versao") << atributos;
    EXPECT_EQ(n.infNFe.ID, "NFe1");
    EXPECT_EQ(n.infNFe.Versao, 3.1);
    EXPECT_EQ(n.Ide.cUF, 99);
  }
}

// The three tags vary the decimal mark, the kind of quote and the order of the two attributes.
// "4.00" and "4,00" must give the same number, whatever the locale's decimal mark.
TEST(AtributosDaNota, VersaoComPontoOuVirgulaEmAspasSimplesOuDuplas) {
  for (const char* tag : {"<infNFe versao=\"4.00\" Id=\"NFe35\">", "<infNFe versao='4,00' Id='NFe35'>",
                          "<infNFe Id=\"NFe35\" versao='4.00'>"}) {
    const NFe n = Ler(std::string("<NFe>") + tag + "</infNFe></NFe>");
    EXPECT_EQ(n.infNFe.Versao, 4.0) << tag;
    EXPECT_EQ(n.infNFe.ID, "NFe35") << tag;
  }
}

// The outer nfeProc has its own versao, 9.99, earlier in the text. Taking the first versao found
// would give that value and open the wrong version gates for the whole note.
TEST(AtributosDaNota, NaNotaProcessadaAVersaoEDoInfNFe) {
  const NFe n = Ler("<nfeProc versao=\"9.99\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe>"
                    "<infNFe Id=\"NFe35\" versao=\"3.10\"></infNFe></NFe></nfeProc>");
  // The comparison is exact, so the text "3.10" has to convert to the same double as the literal
  // 3.1.
  EXPECT_EQ(n.infNFe.Versao, 3.1);
}

TEST(AtributosDaNota, LerXmlDevolveVerdadeiro) {
  NFe n;
  // The reader writes into the tree passed to its constructor, which is why the result is checked
  // on n. The text has to be handed to Leitor before LerXml is called.
  NFeR r(n);
  r.Leitor.setArquivo(Nota(""));
  EXPECT_TRUE(r.LerXml());
  EXPECT_EQ(n.infNFe.ID, leituratest::kId);
}

// --- ide ---------------------------------------------------------------------------------------

TEST(Ide, CodigoNumericoZeroOuAusenteViraMenosDois) {
  // A cNF of zero and an absent one are both stored as -2, so a caller cannot tell them apart. Any
  // other number only loses its leading zeros: 00123456 becomes 123456.
  EXPECT_EQ(Ler(Nota("<ide><cNF>00000000</cNF></ide>")).Ide.cNF, -2);
  EXPECT_EQ(Ler(Nota("<ide><cUF>35</cUF></ide>")).Ide.cNF, -2);
  EXPECT_EQ(Ler(Nota("<ide><cNF>00123456</cNF></ide>")).Ide.cNF, 123456);
}

// Unlike other ide fields, indPag has no version gate: the code 2 inside ide is still read at
// layout 4.00.
TEST(Ide, IndPagLidoEmTodaVersao) {
  EXPECT_EQ(Ler(Nota("<ide><cUF>35</cUF></ide>")).Ide.indPag, ipNenhum);  // the empty code's row
  EXPECT_EQ(Ler(Nota("<ide><indPag>1</indPag></ide>", "3.10")).Ide.indPag, ipPrazo);
  EXPECT_EQ(Ler(Nota("<ide><indPag>2</indPag></ide>", "4.00")).Ide.indPag, ipOutras);
}

// The offset is dropped, not applied: 10:00:00-03:00 is stored as 10:00:00 and 08:30:15-02:00 as
// 08:30:15. The dEmi element of 2000-01-01 is there to prove that layout 3.10 takes the emission
// date from dhEmi alone.
TEST(Ide, DataHoraDeEmissaoComFusoLidaComoEscrita) {
  const NFe n = Ler(Nota("<ide><dhEmi>2019-03-01T10:00:00-03:00</dhEmi><dhSaiEnt>2019-03-02T08:30:15-02:00</dhSaiEnt>"
                         "<dEmi>2000-01-01</dEmi></ide>",
                         "3.10"));
  EXPECT_EQ(n.Ide.dEmi, DateTime(2019, 3, 1, 10, 0, 0));
  EXPECT_EQ(n.Ide.dSaiEnt, DateTime(2019, 3, 2, 8, 30, 15));
}

// The mirror of the previous case. Both dhEmi and dEmi are present with different dates, and
// layout 2.00 must pick the 2010 one.
TEST(Ide, Versao200LeDatasSeparadasEIgnoraDhEmi) {
  NFe n;
  // These presets differ from the codes 1, 0 and 1 in the document, so reading any of the three
  // under layout 2.00 would change them.
  n.Ide.idDest = doExterior;
  n.Ide.indFinal = cfConsumidorFinal;
  n.Ide.indPres = pcInternet;
  Ler(Nota("<ide><dhEmi>2019-03-01T10:00:00-03:00</dhEmi><dEmi>2010-05-04</dEmi><dSaiEnt>2010-05-05</dSaiEnt>"
           "<hSaiEnt>13:14:15</hSaiEnt><idDest>1</idDest><indFinal>0</indFinal><indPres>1</indPres></ide>",
           "2.00"),
      n);
  EXPECT_EQ(n.Ide.dEmi, DateTime(2010, 5, 4));
  EXPECT_EQ(n.Ide.dSaiEnt, DateTime(2010, 5, 5));
  // hSaiEnt is a time without a day, so it is held as a DateTime on a default Date, and the
  // expected value has to be built the same way.
  EXPECT_EQ(n.Ide.hSaiEnt, DateTime(platform::Date(), platform::Time{13, 14, 15, 0}));
  // Fields of later layouts keep what the tree held.
  EXPECT_EQ(n.Ide.idDest, doExterior);
  EXPECT_EQ(n.Ide.indFinal, cfConsumidorFinal);
  EXPECT_EQ(n.Ide.indPres, pcInternet);
}

// One ide text is read twice into the same tree, and only the layout changes between the reads.
// That pins the change of indIntermed on the version gate.
TEST(Ide, IndIntermedSomenteDesdeA400) {
  NFe n;
  n.Ide.indIntermed = iiOperacaoSemIntermediador;
  const std::string ide = "<ide><idDest>2</idDest><indFinal>1</indFinal><indPres>2</indPres>"
                          "<indIntermed>1</indIntermed></ide>";
  // At 3.10 the other three codes are already read, while the preset indIntermed survives even
  // though the document has the element.
  Ler(Nota(ide, "3.10"), n);
  EXPECT_EQ(n.Ide.idDest, doInterestadual);
  EXPECT_EQ(n.Ide.indFinal, cfConsumidorFinal);
  EXPECT_EQ(n.Ide.indPres, pcInternet);
  EXPECT_EQ(n.Ide.indIntermed, iiOperacaoSemIntermediador);
  // The second read overwrites the preset, now that the layout reaches 4.00.
  Ler(Nota(ide, "4.00"), n);
  EXPECT_EQ(n.Ide.indIntermed, iiOperacaoComIntermediador);
}

// Each code here is meant to differ from a likely default, so a field that is skipped or mapped to
// the wrong row fails its own check.
TEST(Ide, CamposComunsECodigos) {
  const NFe n = Ler(Nota(
      "<ide><cUF>35</cUF><natOp>VENDA &amp; TROCA</natOp><mod>65</mod><serie>2</serie><nNF>77</nNF>"
      "<tpNF>0</tpNF><cMunFG>3550308</cMunFG><tpImp>4</tpImp><tpEmis>9</tpEmis><cDV>3</cDV><tpAmb>2</tpAmb>"
      "<finNFe>4</finNFe><procEmi>3</procEmi><verProc>Outro 2.1</verProc>"
      "<dhCont>2024-05-10T09:00:00-03:00</dhCont><xJust>SEM INTERNET NO MOMENTO DA VENDA</xJust></ide>"));
  EXPECT_EQ(n.Ide.cUF, 35);
  // The entity is decoded on reading: "&amp;" in the text becomes a plain "&" in the tree.
  EXPECT_EQ(n.Ide.natOp, "VENDA & TROCA");
  EXPECT_EQ(n.Ide.modelo, 65);
  EXPECT_EQ(n.Ide.serie, 2);
  EXPECT_EQ(n.Ide.nNF, 77);
  EXPECT_EQ(n.Ide.tpNF, tnEntrada);
  EXPECT_EQ(n.Ide.cMunFG, 3550308);
  EXPECT_EQ(n.Ide.tpImp, tiNFCe);
  EXPECT_EQ(n.Ide.tpEmis, teOffLine);
  EXPECT_EQ(n.Ide.cDV, 3);
  EXPECT_EQ(n.Ide.tpAmb, taHomologacao);
  EXPECT_EQ(n.Ide.finNFe, fnDevolucao);
  EXPECT_EQ(n.Ide.procEmi, peContribuinteAplicativoFisco);
  EXPECT_EQ(n.Ide.verProc, "Outro 2.1");
  EXPECT_EQ(n.Ide.dhCont, DateTime(2024, 5, 10, 9, 0, 0));
  EXPECT_EQ(n.Ide.xJust, "SEM INTERNET NO MOMENTO DA VENDA");
}

// Every NFref element adds one item, and the child inside it decides which part of the item is
// filled. The four kinds appear once each, and the items must keep the order of the document.
TEST(Ide, DocumentosReferenciadosEmOrdem) {
  NFe n;
  // A leftover item from an earlier read. The list is emptied before it is filled, so the count
  // below is 4 and not 5.
  n.Ide.NFref.New().refNFe = "velho";
  Ler(Nota("<ide><cUF>35</cUF><NFref><refNFe>35240511222333000181550010000000011000000010</refNFe></NFref>"
           "<NFref><refNF><cUF>31</cUF><AAMM>0405</AAMM><CNPJ>11222333000181</CNPJ><mod>01</mod>"
           "<serie>3</serie><nNF>456</nNF></refNF></NFref>"
           "<NFref><refNFP><cUF>43</cUF><AAMM>2405</AAMM><CPF>12345678909</CPF><IE>ISENTO</IE><mod>04</mod>"
           "<serie>0</serie><nNF>9</nNF></refNFP></NFref>"
           "<NFref><refECF><mod>2D</mod><nECF>001</nECF><nCOO>000123</nCOO></refECF></NFref>"
           "<tpImp>1</tpImp></ide>"),
      n);
  ASSERT_EQ(n.Ide.NFref.Count(), 4);
  EXPECT_EQ(n.Ide.NFref[0].refNFe, "35240511222333000181550010000000011000000010");
  // An item that refers to another kind of document keeps the empty ECF model, which is how later
  // code can tell that no refECF was given.
  EXPECT_EQ(n.Ide.NFref[0].RefECF.modelo, ECFModRefVazio);
  const RefNF& nf = n.Ide.NFref[1].RefNF;
  EXPECT_EQ(nf.cUF, 31);
  // AAMM stays text, so 0405 keeps its leading zero. As a number it would become 405 and lose the
  // two-digit year.
  EXPECT_EQ(nf.AAMM, "0405");
  EXPECT_EQ(nf.CNPJ, "11222333000181");
  // Here the model is an integer, so "01" is stored as 1.
  EXPECT_EQ(nf.modelo, 1);
  EXPECT_EQ(nf.serie, 3);
  EXPECT_EQ(nf.nNF, 456);
  const RefNFP& nfp = n.Ide.NFref[2].RefNFP;
  EXPECT_EQ(nfp.cUF, 43);
  // One field serves both identifiers. This group has only a CPF, so that is what it holds.
  EXPECT_EQ(nfp.CNPJCPF, "12345678909");
  EXPECT_EQ(nfp.IE, "ISENTO");
  // For refNFP the model is a string in the tree, yet "04" arrives as "4" without its leading
  // zero. Compare nECF and nCOO below, which keep theirs.
  EXPECT_EQ(nfp.modelo, "4");
  EXPECT_EQ(nfp.nNF, 9);
  const RefECF& ecf = n.Ide.NFref[3].RefECF;
  EXPECT_EQ(ecf.modelo, ECFModRef2D);
  EXPECT_EQ(ecf.nECF, "001");
  EXPECT_EQ(ecf.nCOO, "000123");
  // tpImp comes after the references in the document, so this shows that the nested groups do not
  // stop the remaining ide fields from being read.
  EXPECT_EQ(n.Ide.tpImp, tiRetrato);
}

// --- parties -----------------------------------------------------------------------------------

TEST(Emit, EmitenteComEnderecoSemPaisRecebeBrasil) {
  const NFe n = Ler(Nota(
      "<emit><CPF>12345678909</CPF><xNome>JOAO</xNome><xFant>LOJA DO JOAO</xFant><enderEmit><xLgr>RUA A</xLgr>"
      "<nro>1</nro><xCpl>FUNDOS</xCpl><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun>"
      "<UF>SP</UF><CEP>01001000</CEP><fone>1133334444</fone></enderEmit><IE>110042490114</IE><IEST>1</IEST>"
      "<IM>123</IM><CNAE>4751201</CNAE><CRT>3</CRT></emit>"));
  const Emit& e = n.Emit;
  EXPECT_EQ(e.CNPJCPF, "12345678909");
  EXPECT_EQ(e.xNome, "JOAO");
  EXPECT_EQ(e.xFant, "LOJA DO JOAO");
  EXPECT_EQ(e.IE, "110042490114");
  EXPECT_EQ(e.IEST, "1");
  EXPECT_EQ(e.IM, "123");
  EXPECT_EQ(e.CNAE, "4751201");
  EXPECT_EQ(e.CRT, crtRegimeNormal);
  EXPECT_EQ(e.EnderEmit.xCpl, "FUNDOS");
  EXPECT_EQ(e.EnderEmit.cMun, 3550308);
  // CEP is numeric in the tree, so 01001000 loses its leading zero and becomes 1001000. Code that
  // prints it must pad it back to eight digits.
  EXPECT_EQ(e.EnderEmit.CEP, 1001000);
  EXPECT_EQ(e.EnderEmit.fone, "1133334444");
  // The address has neither cPais nor xPais, so both get the defaults for Brazil.
  EXPECT_EQ(e.EnderEmit.cPais, 1058);
  EXPECT_EQ(e.EnderEmit.xPais, "BRASIL");
}

// With no dest group the reader still sets indIEDest to inNaoContribuinte, overwriting the preset.
// It is the only field shown to change: xNome keeps its earlier value.
TEST(Dest, SemDestinatarioENaoContribuinte) {
  NFe n;
  n.Dest.indIEDest = inContribuinte;
  n.Dest.xNome = "ANTERIOR";
  Ler(Nota("<ide><cUF>35</cUF></ide>"), n);
  EXPECT_EQ(n.Dest.indIEDest, inNaoContribuinte);
  EXPECT_EQ(n.Dest.xNome, "ANTERIOR");
}

// The outcome is the opposite of the previous test: once dest exists, a missing indIEDest becomes
// inContribuinte. The preset is the other value, so the test fails if the field is merely left
// alone.
TEST(Dest, DestinatarioSemIndIEDestRecebeOPrimeiroDaTabela) {
  NFe n;
  n.Dest.indIEDest = inNaoContribuinte;
  Ler(Nota("<dest><CNPJ>11444777000161</CNPJ><xNome>CLIENTE</xNome></dest>"), n);
  EXPECT_EQ(n.Dest.indIEDest, inContribuinte);
  EXPECT_EQ(n.Dest.CNPJCPF, "11444777000161");
}

TEST(Dest, CamposPorVersao) {
  // The same text goes through two layouts, so any difference between the results comes from the
  // version gates.
  const std::string dest =
      "<dest><idEstrangeiro>AB123</idEstrangeiro><xNome>CLIENTE</xNome><enderDest><xLgr>RUA B</xLgr>"
      "<cPais>1600</cPais><xPais>CHINA</xPais></enderDest><indIEDest>2</indIEDest><IE>ISENTO</IE>"
      "<ISUF>123456789</ISUF><IM>55</IM><email>a@b.com.br</email></dest>";
  NFe antiga;
  antiga.Dest.indIEDest = inNaoContribuinte;
  // Layout 2.00 skips idEstrangeiro, indIEDest and IM although all three are present, and reads
  // IE, ISUF and email as usual.
  Ler(Nota(dest, "2.00"), antiga);
  EXPECT_EQ(antiga.Dest.idEstrangeiro, "");
  EXPECT_EQ(antiga.Dest.indIEDest, inNaoContribuinte);
  EXPECT_EQ(antiga.Dest.IM, "");
  EXPECT_EQ(antiga.Dest.IE, "ISENTO");
  EXPECT_EQ(antiga.Dest.ISUF, "123456789");
  EXPECT_EQ(antiga.Dest.Email, "a@b.com.br");

  // Layout 3.00 is enough to open the three gates.
  const NFe nova = Ler(Nota(dest, "3.00"));
  EXPECT_EQ(nova.Dest.idEstrangeiro, "AB123");
  EXPECT_EQ(nova.Dest.indIEDest, inIsento);
  EXPECT_EQ(nova.Dest.IM, "55");
  // The document names a country, so the Brazilian default must not replace it.
  EXPECT_EQ(nova.Dest.EnderDest.cPais, 1600);
  EXPECT_EQ(nova.Dest.EnderDest.xPais, "CHINA");
}

TEST(Locais, RetiradaEEntregaSemPadroes) {
  const NFe n = Ler(Nota(
      "<retirada><CNPJ>11222333000181</CNPJ><xNome>DEPOSITO</xNome><xLgr>RUA C</xLgr><nro>5</nro>"
      "<xBairro>BAIRRO</xBairro><cMun>3509502</cMun><xMun>CAMPINAS</xMun><UF>SP</UF><CEP>13010000</CEP>"
      "<fone>19999999999</fone><email>dep@x.com</email><IE>244444444444</IE></retirada>"
      "<entrega><CPF>12345678909</CPF><xLgr>RUA D</xLgr><cPais>1058</cPais><xPais>BRASIL</xPais></entrega>"));
  EXPECT_EQ(n.Retirada.CNPJCPF, "11222333000181");
  EXPECT_EQ(n.Retirada.xNome, "DEPOSITO");
  EXPECT_EQ(n.Retirada.cMun, 3509502);
  EXPECT_EQ(n.Retirada.CEP, 13010000);
  EXPECT_EQ(n.Retirada.Email, "dep@x.com");
  EXPECT_EQ(n.Retirada.IE, "244444444444");
  // Unlike the emitter's address, a pickup place without a country gets no default: the code stays
  // 0 and the name empty.
  EXPECT_EQ(n.Retirada.cPais, 0);
  EXPECT_EQ(n.Retirada.xPais, "");
  EXPECT_EQ(n.Entrega.CNPJCPF, "12345678909");
  EXPECT_EQ(n.Entrega.cPais, 1058);
}

// The list is rebuilt on each read. The second document has no autXML, and the two items from the
// first must not survive into it.
TEST(AutXML, LidosEmOrdemEEsvaziadosQuandoAusentes) {
  NFe n;
  Ler(Nota("<autXML><CNPJ>11222333000181</CNPJ></autXML><autXML><CPF>12345678909</CPF></autXML>"), n);
  ASSERT_EQ(n.autXML.Count(), 2);
  EXPECT_EQ(n.autXML[0].CNPJCPF, "11222333000181");
  EXPECT_EQ(n.autXML[1].CNPJCPF, "12345678909");
  Ler(Nota("<ide><cUF>35</cUF></ide>"), n);
  EXPECT_EQ(n.autXML.Count(), 0);
}

// Reading merges into the tree instead of resetting it: a group missing from the document keeps
// its old content, lists such as Vol included. Callers that reuse a tree have to expect this, and
// autXML above behaves differently.
TEST(Arvore, GruposAusentesFicamComoEstavam) {
  NFe n;
  n.Emit.xNome = "EMITENTE ANTERIOR";
  n.Avulsa.xOrgao = "ORGAO";
  n.compra.xPed = "PEDIDO";
  n.Total.ICMSTot.vNF = platform::Currency::fromInt(10);
  n.Transp.Vol.New().esp = "CAIXA";
  Ler(Nota("<ide><cUF>35</cUF></ide>"), n);
  EXPECT_EQ(n.Emit.xNome, "EMITENTE ANTERIOR");
  EXPECT_EQ(n.Avulsa.xOrgao, "ORGAO");
  EXPECT_EQ(n.compra.xPed, "PEDIDO");
  EXPECT_EQ(n.Total.ICMSTot.vNF, platform::Currency::fromInt(10));
  EXPECT_EQ(n.Transp.Vol.Count(), 1);
}

TEST(Arvore, AvulsaEDatas) {
  const NFe n = Ler(Nota("<avulsa><CNPJ>11222333000181</CNPJ><xOrgao>SEFAZ</xOrgao><matr>123</matr>"
                         "<xAgente>FISCAL</xAgente><fone>11</fone><UF>SP</UF><nDAR>9</nDAR>"
                         "<dEmi>2024-05-01</dEmi><vDAR>12.345</vDAR><repEmi>R1</repEmi><dPag>2024-05-02</dPag></avulsa>"));
  EXPECT_EQ(n.Avulsa.xOrgao, "SEFAZ");
  EXPECT_EQ(n.Avulsa.dEmi, DateTime(2024, 5, 1));
  // Currency holds four decimal places as a scaled integer, so 12.345 is the raw value 123450.
  EXPECT_EQ(n.Avulsa.vDAR, platform::Currency::fromRaw(123450));
  EXPECT_EQ(n.Avulsa.dPag, DateTime(2024, 5, 2));
}

// A read that fails halfway is not rolled back. February 30 stops it inside avulsa, and the cUF
// read before that stays in the tree. The message names both the field and the offending text.
TEST(Arvore, DataImpossivelFalhaComOsGruposAnterioresLidos) {
  NFe n;
  EXPECT_EQ(ErroAoLer(Nota("<ide><cUF>35</cUF></ide><avulsa><dEmi>2024-02-30</dEmi></avulsa>"), n),
            "dEmi '2024-02-30' não é uma data válida");
  EXPECT_EQ(n.Ide.cUF, 35);
}

// --- texts of other issuing programs ------------------------------------------------------------

TEST(TextoDeOutrosEmissores, ComentariosInstrucoesECDATANaoConfundemOsGrupos) {
  // The decoys hold cUF 99 and 98 and a stray ide tag inside a processing instruction; none may be
  // taken for real elements. Inside CDATA the "</natOp>" is plain text, so it neither closes the
  // element nor disappears from the value.
  const NFe n = Ler("<?xml version='1.0'?><!-- <ide><cUF>99</cUF></ide> -->" +
                    Nota("<?gerador <ide>?><ide><cUF>35</cUF><!-- <cUF>98</cUF> -->"
                         "<natOp><![CDATA[<b>VENDA</b> & </natOp>]]></natOp><mod>55</mod></ide>"));
  EXPECT_EQ(n.Ide.cUF, 35);
  EXPECT_EQ(n.Ide.natOp, "<b>VENDA</b> & </natOp>");
  EXPECT_EQ(n.Ide.modelo, 55);
}

// The declared entity stays as the literal "&x;", while the numeric reference 233 is decoded to
// its two UTF-8 bytes, C3 A9. The internal subset contains several ">" signs, so skipping the
// DOCTYPE cannot stop at the first one.
TEST(TextoDeOutrosEmissores, DoctypeNaoEExpandido) {
  const NFe n = Ler("<!DOCTYPE NFe [<!ENTITY x \"EXPANDIDO\"> <!ELEMENT a (#PCDATA)>]>" +
                    Nota("<ide><natOp>&x; &#233;</natOp></ide>"));
  EXPECT_EQ(n.Ide.natOp, "&x; \xC3\xA9");
}

// A ">" is legal in an attribute value. Ending the tag there would cut xCampo to "a" and push the
// rest into the content.
TEST(TextoDeOutrosEmissores, SinalDeMaiorDentroDeAtributo) {
  const NFe n = Ler(Nota("<infAdic><obsCont xCampo=\"a>b\"><xTexto>T</xTexto></obsCont></infAdic>"));
  ASSERT_EQ(n.InfAdic.obsCont.Count(), 1);
  EXPECT_EQ(n.InfAdic.obsCont[0].xCampo, "a>b");
  EXPECT_EQ(n.InfAdic.obsCont[0].xTexto, "T");
}

TEST(TextoDeOutrosEmissores, MarcacaoQuebradaNaoDerrubaALeitura) {
  // Three kinds of damage are mixed: a closing tag that was never opened, a serie closed only by
  // the end of ide, and an address left open up to infNFe. Values before and around them must
  // still come through.
  const NFe n = Ler("<NFe><infNFe versao=\"4.00\" Id=\"NFe35\"><ide></foo><cUF>35</cUF><serie>2</ide>"
                    "<emit><xNome>LOJA</xNome><enderEmit><xLgr>RUA</infNFe></NFe>");
  EXPECT_EQ(n.Ide.cUF, 35);
  EXPECT_EQ(n.Ide.serie, 2);
  EXPECT_EQ(n.Emit.xNome, "LOJA");
  // Each fragment breaks off before a usable Id exists, so all of them must end in the ordinary
  // missing-Id error, without a hang or a read past the end of the text.
  for (const char* texto : {"", "<", "<NFe", "<NFe><infNFe Id=\"", "<<>>", "</a></b>", "<!--", "<![CDATA[x"}) {
    NFe vazia;
    EXPECT_EQ(ErroAoLer(texto, vazia), "Não encontrei o atributo: Id") << texto;
  }
}

TEST(Arvore, SetXMLStringLeNaPropriaArvore) {
  NFe n;
  // The bytes C7 and C3 are not valid UTF-8 in this position, so the text has to be recognised as
  // single-byte and converted before the comparison below can hold.
  n.SetXMLString(Nota("<ide><natOp>DEVOLU\xC7\xC3O</natOp></ide>"));  // single-byte text
  EXPECT_EQ(n.Ide.natOp, "DEVOLUÇÃO");
  // SetXMLString lets the reader's error through as an EFyxoException.
  EXPECT_THROW(n.SetXMLString("<NFe/>"), EFyxoException);
}

}  // namespace
