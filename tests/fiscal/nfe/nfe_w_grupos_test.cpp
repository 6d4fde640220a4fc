// Group writers of the NF-e writer called alone over a writing context: the rules of each group
// that depend on its data, the writer's options and the layout version.

#include <gtest/gtest.h>

#include <functional>

#include "fiscal/nfe/nfe_w_grupos.h"
#include "nfe_factory.h"

using namespace fiscal;
using namespace fiscal::nfe;
using namespace nfetest;
using platform::Currency;
using platform::DateTime;

namespace {

Currency C(double v) { return Currency::fromDouble(v); }

struct Grupo {
  std::string xml;
  std::vector<std::string> alertas;
};

// Runs one group writer over a new Gerador, so XML and alerts from an earlier call never mix with
// the result. The note is passed by non-const reference because some writers change it, such as
// the recipient and product writers tested below. Tests that call this twice on the same note see
// those changes.
Grupo escrever(NFe& n, const std::function<void(ContextoNFeW&)>& gerar, const NFeWOpcoes& opcoes = {}) {
  Gerador g;
  ContextoNFeW c(g, n, opcoes);
  gerar(c);
  return {g.ArquivoFormatoXML, g.ListaDeAlertas};
}

TEST(GrupoCabecalho, IssuerAlwaysWritesBrazilAndItsRegistrationAsDigits) {
  NFe n = NotaValida();
  // The country code is cleared, yet 1058 must still be written for the issuer.
  n.Emit.EnderEmit.cPais = 0;
  std::string xml = escrever(n, nfew::GerarEmit).xml;
  EXPECT_NE(xml.find("<cPais>1058</cPais>"), std::string::npos);
  EXPECT_NE(xml.find("<IE>110042490114</IE>"), std::string::npos);
  // The word for an exempt issuer passes through as letters, although a registration is otherwise
  // written as digits.
  n.Emit.IE = "ISENTO";
  EXPECT_NE(escrever(n, nfew::GerarEmit).xml.find("<IE>ISENTO</IE>"), std::string::npos);
}

TEST(GrupoCabecalho, ExemptRecipientHasNoRegistrationAndOldLayoutsAssumeATaxpayer) {
  NFe n = NotaValida();
  n.Dest.indIEDest = inIsento;
  // The number is filled on purpose: for an exempt recipient it must be left out even when the
  // tree holds one.
  n.Dest.IE = "123456789";
  std::string xml = escrever(n, nfew::GerarDest).xml;
  EXPECT_NE(xml.find("<indIEDest>2</indIEDest>"), std::string::npos);
  EXPECT_EQ(xml.find("<IE>"), std::string::npos);

  n.infNFe.Versao = 3.0;
  xml = escrever(n, nfew::GerarDest).xml;
  // The writer stores the assumed taxpayer status in the note itself, so the exempt status set
  // above is gone after this call. That is why the registration now appears.
  EXPECT_EQ(n.Dest.indIEDest, inContribuinte);
  EXPECT_EQ(xml.find("indIEDest"), std::string::npos);
  EXPECT_NE(xml.find("<IE>123456789</IE>"), std::string::npos);

  // Before 3.00 the registration is always there, empty when unknown.
  n.infNFe.Versao = 2.0;
  n.Dest.IE = "";
  EXPECT_NE(escrever(n, nfew::GerarDest).xml.find("<IE/>"), std::string::npos);
}

TEST(GrupoCabecalho, Layout200WritesDatesApartAndReferencesAfterTheMunicipality) {
  NFe n = NotaValida();
  n.infNFe.Versao = 2.0;
  // A time with no day: in this layout the exit time has an element of its own, and just the time
  // part is written.
  n.Ide.hSaiEnt = DateTime(platform::Date(), platform::Time{11, 0, 0, 0});
  n.Ide.dhCont = DateTime(2024, 5, 10, 9, 0, 0);
  n.Ide.xJust = "FALHA DE COMUNICACAO COM A SEFAZ";
  n.Ide.NFref.New().refNFeSig = std::string(44, '1');
  const std::string xml = escrever(n, nfew::GerarIde).xml;
  EXPECT_NE(xml.find("<indPag>0</indPag>"), std::string::npos);
  // One continuous string pins the order as well as the values, with the references coming
  // directly after the municipality of the taxable event.
  EXPECT_NE(xml.find("<dEmi>2024-05-10</dEmi><dSaiEnt>2024-05-10</dSaiEnt><hSaiEnt>11:00:00</hSaiEnt><tpNF>1</tpNF>"
                     "<cMunFG>3550308</cMunFG><NFref><refNFeSig>"),
            std::string::npos)
      << xml;
  // In this layout the contingency moment is written without a time zone offset.
  EXPECT_NE(xml.find("<dhCont>2024-05-10T09:00:00</dhCont>"), std::string::npos);
  EXPECT_EQ(xml.find("idDest"), std::string::npos);
  EXPECT_EQ(xml.find("indFinal"), std::string::npos);
}

TEST(GrupoCabecalho, EachReferenceOfOneDocumentGetsAnNFrefOfItsOwn) {
  NFe n = NotaValida();
  // One entry of the tree carries both an access key and a paper note. The writer gives each its
  // own NFref element, so the XML can have more NFref elements than the list has entries.
  NFrefCollectionItem& r = n.Ide.NFref.New();
  // Forty-four ones have the right length but fail the content check. The key is still written and
  // the alert is raised beside it.
  r.refNFe = std::string(44, '1');
  r.RefNF.cUF = 35;
  r.RefNF.AAMM = "2404";
  r.RefNF.CNPJ = kCNPJDestinatario;
  // Written with two digits, as 01.
  r.RefNF.modelo = 1;
  r.RefNF.serie = 1;
  r.RefNF.nNF = 9;
  const Grupo g = escrever(n, nfew::GerarIdeNFref);
  EXPECT_EQ(g.xml, "<NFref><refNFe>11111111111111111111111111111111111111111111</refNFe></NFref><NFref><refNF>"
                   "<cUF>35</cUF><AAMM>2404</AAMM><CNPJ>11444777000161</CNPJ><mod>01</mod><serie>1</serie>"
                   "<nNF>9</nNF></refNF></NFref>");
  EXPECT_EQ(g.alertas, std::vector<std::string>{"TAG:<NFref> ID:B13/refNFe(Chave de acesso das NF-e referenciadas) - "
                                                "Conteúdo inválido."});
}

TEST(GrupoCabecalho, MunicipalitiesAreCompletedFromTheCityTableWhenAsked) {
  NFe n = NotaValida();
  NFeWOpcoes opcoes;
  opcoes.PathArquivoMunicipios = "/tabela";
  std::string pedido;
  opcoes.Municipios.ObterCodigoMunicipio = [&](std::string_view xMun, std::string_view UF, const std::string& path) {
    // The fake lookup records its arguments, so an empty pedido proves that it was not called and
    // a filled one shows the name, state and table path it received.
    pedido = std::string(xMun) + "/" + std::string(UF) + "@" + path;
    return kCampinas;
  };
  opcoes.Municipios.ObterNomeMunicipio = [](int cMun, std::string& UF, const std::string&) {
    // The lookup by code also hands back the state through its reference parameter, and this is
    // what later replaces the caller's "RJ".
    UF = "SP";
    return cMun == kSaoPaulo ? std::string("SAO PAULO") : std::string();
  };
  Gerador g;
  // The context is built before the options change further down and still sees the change, so it
  // refers to opcoes and does not copy it. The options must therefore outlive the context.
  const ContextoNFeW c(g, n, opcoes);
  std::string UF, xMun;
  // Starting from -1 shows that the first call really stores a 0 and does not just leave the
  // variable alone.
  int cMun = -1;

  nfew::AjustarMunicipioUF(c, UF, xMun, cMun, 1058, "SP", "CAMPINAS", 0);
  EXPECT_EQ(cMun, 0);  // lookups are off by default
  EXPECT_EQ(pedido, "");
  opcoes.NormatizarMunicipios = true;
  // With lookups on and the code missing, the name and state are used to find the code.
  nfew::AjustarMunicipioUF(c, UF, xMun, cMun, 1058, "SP", "CAMPINAS", 0);
  EXPECT_EQ(cMun, kCampinas);
  EXPECT_EQ(pedido, "CAMPINAS/SP@/tabela");
  // The other direction: a code without a name. The state that belongs to the code wins over the
  // "RJ" passed in.
  nfew::AjustarMunicipioUF(c, UF, xMun, cMun, 1058, "RJ", "", kSaoPaulo);
  EXPECT_EQ(xMun, "SAO PAULO");
  EXPECT_EQ(UF, "SP");
  // A country other than Brazil replaces the code, name and state with the fixed values for
  // abroad, whatever state was given.
  nfew::AjustarMunicipioUF(c, UF, xMun, cMun, 2496, "NY", "", 0);
  EXPECT_EQ(cMun, 9999999);
  EXPECT_EQ(xMun, "EXTERIOR");
  EXPECT_EQ(UF, "EX");
}

TEST(GrupoCabecalho, AgriculturalGroupTakesTheRecipeOrElseTheTransitGuide) {
  NFe n = NotaValida();
  EXPECT_EQ(escrever(n, nfew::GerarAgropecuario).xml, "");
  n.agropecuario.guiaTransito.tpGuia = tpgGTA;
  n.agropecuario.guiaTransito.UFGuia = "SP";
  n.agropecuario.guiaTransito.nGuia = "123";
  EXPECT_EQ(escrever(n, nfew::GerarAgropecuario).xml,
            "<agropecuario><guiaTransito><tpGuia>1</tpGuia><UFGuia>SP</UFGuia><nGuia>123</nGuia></guiaTransito>"
            "</agropecuario>");
  // The guide filled above stays in the tree. Once the recipe has a number it takes precedence,
  // and the guide is no longer written.
  n.agropecuario.defensivo.nReceituario = "REC1";
  n.agropecuario.defensivo.CPFRespTec = kCPFValido;
  EXPECT_EQ(escrever(n, nfew::GerarAgropecuario).xml,
            "<agropecuario><defensivo><nReceituario>REC1</nReceituario><CPFRespTec>12345678909</CPFRespTec>"
            "</defensivo></agropecuario>");
}

TEST(GrupoProduto, BlankBarcodesBecomeSemGtinAndStayInTheTree) {
  NFe n = NotaValida();
  const Grupo g = escrever(n, [](ContextoNFeW& c) { nfew::GerarDetProd(c, 0); });
  EXPECT_NE(g.xml.find("<cEAN>SEM GTIN</cEAN>"), std::string::npos);
  EXPECT_NE(g.xml.find("<cEANTrib>SEM GTIN</cEANTrib>"), std::string::npos);
  // The replacement is stored in the note too, so code that reads the tree after writing finds
  // "SEM GTIN" where the barcode was blank.
  EXPECT_EQ(n.Det[0].Prod.cEAN, "SEM GTIN");
  EXPECT_EQ(n.Det[0].Prod.cEANTrib, "SEM GTIN");
  EXPECT_TRUE(g.alertas.empty());
}

TEST(GrupoProduto, CESTGroupAndUnitValueFollowTheLayout) {
  NFe n = NotaValida();
  Prod& p = n.Det[0].Prod;
  p.cBenef = "SP123456";
  // The scale indicator depends on the CEST. While that code is blank it is left out, and the
  // benefit code follows the NCM directly.
  p.indEscala = ieRelevante;
  // Writes the product again at each call, so every check below sees the fields and layout version
  // set just before it.
  auto prod = [&] { return escrever(n, [](ContextoNFeW& c) { nfew::GerarDetProd(c, 0); }).xml; };
  std::string xml = prod();
  EXPECT_NE(xml.find("<NCM>96081000</NCM><cBenef>SP123456</cBenef><CFOP>"), std::string::npos);
  // Ten decimal places in this layout; the same 1.5 has four in layout 1.10 at the end of the
  // test.
  EXPECT_NE(xml.find("<vUnCom>1.5000000000</vUnCom>"), std::string::npos);

  p.CEST = "2803800";
  EXPECT_NE(prod().find("<CEST>2803800</CEST><indEscala>S</indEscala><cBenef>"), std::string::npos);

  // Layout 3.10 keeps the CEST but drops both the scale indicator and the benefit code, although
  // they are still filled in the tree.
  n.infNFe.Versao = 3.10;
  xml = prod();
  EXPECT_NE(xml.find("<NCM>96081000</NCM><CEST>2803800</CEST><CFOP>"), std::string::npos);
  n.infNFe.Versao = 1.10;
  EXPECT_NE(prod().find("<vUnCom>1.5000</vUnCom>"), std::string::npos);
}

TEST(GrupoProduto, MaritimeImportsAlwaysCarryTheAFRMM) {
  NFe n = NotaValida();
  DICollectionItem& di = n.Det[0].Prod.DI.New();
  di.nDi = "1";
  di.dDi = DateTime(2024, 4, 1);
  di.xLocDesemb = "SANTOS";
  di.UFDesemb = "SP";
  di.dDesemb = DateTime(2024, 4, 2);
  di.cExportador = "X";
  // The freight surcharge is not set anywhere. Transport by sea alone makes the writer add it as
  // 0.00, and changing to road removes it.
  di.tpViaTransp = tvMaritima;
  auto gerar = [](ContextoNFeW& c) { nfew::GerarDetProdDI(c, 0); };
  EXPECT_NE(escrever(n, gerar).xml.find("<vAFRMM>0.00</vAFRMM>"), std::string::npos);
  di.tpViaTransp = tvRodoviaria;
  EXPECT_EQ(escrever(n, gerar).xml.find("vAFRMM"), std::string::npos);
}

TEST(GrupoProduto, LiquefiedGasSharesTakeTwoPlacesOnlyAtAHundred) {
  NFe n = NotaValida();
  Comb& c = n.Det[0].Prod.comb;
  auto gerar = [](ContextoNFeW& ctx) { nfew::GerarDetProdComb(ctx, 0); };
  EXPECT_EQ(escrever(n, gerar).xml, "");
  c.cProdANP = 210203001;
  c.descANP = "GLP";
  // At exactly 100 the share has two decimals (100.00), while the two shares left at zero have
  // four (0.0000).
  c.pGLP = C(100);
  c.vPart = C(5);
  c.UFcons = "SP";
  // A tank number is given, but no group for it appears in the expected XML of this note.
  c.encerrante.nTanque = 1;
  EXPECT_EQ(escrever(n, gerar).xml,
            "<comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>100.00</pGLP><pGNn>0.0000</pGNn>"
            "<pGNi>0.0000</pGNi><vPart>5.00</vPart><UFCons>SP</UFCons></comb>");

  // An empty consumption state gives an empty element and two alerts, one for the missing value
  // and one for the invalid content. Their field names differ in the case of one letter, and both
  // spellings are expected.
  c.UFcons = "";
  const Grupo g = escrever(n, gerar);
  EXPECT_NE(g.xml.find("<UFCons/>"), std::string::npos);
  EXPECT_EQ(g.alertas, (std::vector<std::string>{
                           "TAG:<comb> ID:L120/UFCons(Sigla da UF de consumo) - Nenhum valor informado.",
                           "TAG:<comb> ID:L120/UFcons(Sigla da UF de consumo) - Conteúdo inválido."}));
}

TEST(GrupoProduto, VehicleNeedsItsChassis) {
  NFe n = NotaValida();
  // Colour and model year are filled, but without a chassis the whole group is left out.
  n.Det[0].Prod.veicProd.xCor = "BRANCO";
  n.Det[0].Prod.veicProd.anoMod = 2024;
  EXPECT_EQ(escrever(n, [](ContextoNFeW& c) { nfew::GerarDetProdVeicProd(c, 0); }).xml, "");
}

TEST(GrupoProduto, MedicineLimitDependsOnTheLayout) {
  NFe n = NotaValida();
  for (int i = 0; i < 2; ++i) {
    medCollectionItem& m = n.Det[0].Prod.med.New();
    // The exempt code goes with a reason for the exemption, so in layout 4.00 the second entry
    // causes just the alert about the count.
    m.cProdANVISA = "ISENTO";
    m.xMotivoIsencao = "USO HOSPITALAR";
    m.vPMC = C(1);
  }
  auto gerar = [](ContextoNFeW& c) { nfew::GerarDetProdMed(c, 0); };
  EXPECT_EQ(escrever(n, gerar).alertas.size(), 1u);
  n.infNFe.Versao = 3.10;
  const Grupo g = escrever(n, gerar);
  // Two entries are within the limit here, so the six alerts are the three missing batch fields of
  // each entry and none is about the count.
  EXPECT_EQ(g.alertas.size(), 6u);  // the batch fields of 3.10 are required: nLote, dFab and dVal, twice
  EXPECT_EQ(g.xml.find("cProdANVISA"), std::string::npos);
  EXPECT_TRUE(nfew::ValidacProdANVISA("ISENTO"));
  EXPECT_TRUE(nfew::ValidacProdANVISA("1234567890123"));
  EXPECT_FALSE(nfew::ValidacProdANVISA("123456"));
}

TEST(GrupoTotal, ZeroFCPTotalsAreWrittenAndZeroSinglePhaseTotalsLeftOut) {
  NFe n = NotaValida();
  std::string xml = escrever(n, nfew::GerarTotal).xml;
  // The string runs without a gap from vFCPSTRet to vProd, so it also shows that no single-phase
  // total was written between them.
  EXPECT_NE(xml.find("<vFCP>0.00</vFCP><vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00"
                     "</vFCPSTRet><vProd>"),
            std::string::npos);
  EXPECT_NE(xml.find("<vIPIDevol>0.00</vIPIDevol>"), std::string::npos);
  EXPECT_EQ(xml.find("ISSQNtot"), std::string::npos);

  n.Total.ISSQNtot.vISS = C(1.5);
  n.Total.ISSQNtot.dCompet = DateTime(2024, 5, 10);
  // With the special tax regime set to none, its element is left out and the group ends after the
  // date.
  n.Total.ISSQNtot.cRegTrib = RTISSNenhum;
  xml = escrever(n, nfew::GerarTotal).xml;
  EXPECT_NE(xml.find("<ISSQNtot><vISS>1.50</vISS><dCompet>2024-05-10</dCompet></ISSQNtot>"), std::string::npos);
}

TEST(GrupoTransporte, CarrierWithOnlyANameAndAnExemptRegistration) {
  NFe n = NotaValida();
  n.Transp.Transporta.xNome = "TRANSPORTES";
  // The blank registration is skipped without an empty element, so the name stands alone in the
  // carrier group.
  EXPECT_EQ(escrever(n, nfew::GerarTransp).xml,
            "<transp><modFrete>9</modFrete><transporta><xNome>TRANSPORTES</xNome></transporta></transp>");
  n.Transp.Transporta.IE = "ISENTO";
  EXPECT_NE(escrever(n, nfew::GerarTransp).xml.find("<IE>ISENTO</IE>"), std::string::npos);
}

TEST(GrupoCobranca, InvoiceIsLeftOutWhenEmptyAndItsFieldsFollowTheOption) {
  NFe n = NotaValida();
  for (int i = 1; i <= 2; ++i) {
    DupCollectionItem& d = n.Cobr.Dup.New();
    d.nDup = "00" + std::to_string(i);
    d.dVenc = DateTime(2024, 6, i);
    d.vDup = C(1.5);
  }
  // Instalments do not bring an invoice with them: with Fat empty, the group starts straight at
  // the first dup.
  EXPECT_EQ(escrever(n, nfew::GerarCobr).xml,
            "<cobr><dup><nDup>001</nDup><dVenc>2024-06-01</dVenc><vDup>1.50</vDup></dup><dup><nDup>002</nDup>"
            "<dVenc>2024-06-02</dVenc><vDup>1.50</vDup></dup></cobr>");

  n.Cobr.Dup.Clear();
  n.Cobr.Fat.nFat = "F1";
  NFeWOpcoes opcoes;
  // The default options ask for the invoice fields, so a number alone is enough to write the three
  // amounts as 0.00. With the option off, zero amounts disappear.
  EXPECT_EQ(escrever(n, nfew::GerarCobr, opcoes).xml,
            "<cobr><fat><nFat>F1</nFat><vOrig>0.00</vOrig><vDesc>0.00</vDesc><vLiq>0.00</vLiq></fat></cobr>");
  opcoes.CamposFatObrigatorios = false;
  EXPECT_EQ(escrever(n, nfew::GerarCobr, opcoes).xml, "<cobr><fat><nFat>F1</nFat></fat></cobr>");

  // An invoice without number: the official schema refuses an empty nFat, so it is left out
  // whether or not the invoice fields are asked for.
  n.Cobr.Fat.nFat = " ";
  n.Cobr.Fat.vOrig = C(3);
  n.Cobr.Fat.vLiq = C(3);
  opcoes.CamposFatObrigatorios = true;
  EXPECT_EQ(escrever(n, nfew::GerarCobr, opcoes).xml,
            "<cobr><fat><vOrig>3.00</vOrig><vDesc>0.00</vDesc><vLiq>3.00</vLiq></fat></cobr>");
  opcoes.CamposFatObrigatorios = false;
  EXPECT_EQ(escrever(n, nfew::GerarCobr, opcoes).xml, "<cobr><fat><vOrig>3.00</vOrig><vLiq>3.00</vLiq></fat></cobr>");
}

TEST(GrupoPagamento, BeforeLayout400EachPaymentIsAPagGroupWithoutChange) {
  NFe n = NFCeValida();
  // The note already has a payment of 5.00 and change of 2.00, so this card becomes the second
  // payment.
  pagCollectionItem& cartao = n.pag.New();
  cartao.tPag = fpCartaoDebito;
  cartao.vPag = C(1);
  cartao.cAut = "123";  // no integration type: no card group
  EXPECT_EQ(escrever(n, nfew::Gerarpag).xml,
            "<pag><detPag><tPag>01</tPag><vPag>5.00</vPag></detPag><detPag><tPag>04</tPag><vPag>1.00</vPag></detPag>"
            "<vTroco>2.00</vTroco></pag>");
  // In the older layout each payment is its own pag group without detPag. The change is still 2.00
  // in the tree, but vTroco is not written.
  n.infNFe.Versao = 3.10;
  EXPECT_EQ(escrever(n, nfew::Gerarpag).xml,
            "<pag><tPag>01</tPag><vPag>5.00</vPag></pag><pag><tPag>04</tPag><vPag>1.00</vPag></pag>");
}

TEST(GrupoInfAdic, ExportPlaceFollowsTheLayoutAndProcessesMayLackTheirAct) {
  NFe n = NotaValida();
  n.exporta.UFembarq = "SP";
  n.exporta.xLocEmbarq = "SANTOS";
  // The current layout writes nothing from these two fields, even though both are filled; going
  // back to 3.0 is what brings them out.
  EXPECT_EQ(escrever(n, nfew::GerarExporta).xml, "");
  n.infNFe.Versao = 3.0;
  EXPECT_EQ(escrever(n, nfew::GerarExporta).xml,
            "<exporta><UFEmbarq>SP</UFEmbarq><xLocEmbarq>SANTOS</xLocEmbarq></exporta>");

  // Only the number is set. The origin indicator is written as 0, and no element for the act
  // appears.
  n.InfAdic.procRef.New().nProc = "P1";
  EXPECT_EQ(escrever(n, nfew::GerarInfAdic).xml,
            "<infAdic><procRef><nProc>P1</nProc><indProc>0</indProc></procRef></infAdic>");
}

}  // namespace
