// The NF-e reader after the items: totals with the ISSQN gates, transport and its errors, billing,
// payments by layout, additional information, sugar cane, technical responsible, the signature,
// the NFC-e supplement, the agricultural group and the protocol of a processed note.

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

// Currency compares exactly, so expected amounts are turned into the same type instead of being
// compared as doubles with a tolerance.
Currency C(double v) { return Currency::fromDouble(v); }

// Only a selection of fields is given, drawn from the start, middle and end of ICMSTot, and
// retTrib follows as a separate group within total.
TEST(Total, ICMSTotERetencoes) {
  const NFe n = Ler(Nota("<total><ICMSTot><vBC>100.00</vBC><vICMS>18.00</vICMS><vFCPUFDest>1.00</vFCPUFDest>"
                         "<qBCMono>2.5000</qBCMono><vProd>120.00</vProd><vIPIDevol>0.50</vIPIDevol><vNF>125.50</vNF>"
                         "<vTotTrib>30.00</vTotTrib></ICMSTot><retTrib><vRetPIS>1.00</vRetPIS><vIRRF>2.00</vIRRF>"
                         "<vRetPrev>3.00</vRetPrev></retTrib></total>"));
  const ICMSTot& t = n.Total.ICMSTot;
  EXPECT_EQ(t.vBC, C(100));
  EXPECT_EQ(t.vICMS, C(18));
  EXPECT_EQ(t.vFCPUFDest, C(1));
  EXPECT_EQ(t.qBCMono, C(2.5));
  EXPECT_EQ(t.vProd, C(120));
  EXPECT_EQ(t.vIPIDevol, C(0.5));
  EXPECT_EQ(t.vNF, C(125.5));
  EXPECT_EQ(t.vTotTrib, C(30));
  EXPECT_EQ(n.Total.retTrib.vRetPIS, C(1));
  EXPECT_EQ(n.Total.retTrib.vIRRF, C(2));
  EXPECT_EQ(n.Total.retTrib.vRetPrev, C(3));
}

TEST(Total, ISSQNtotPorVersao) {
  // The percent sign is a placeholder for the regime code. It occurs once in the text, so
  // comRegime can find it and replace that single character, even with an empty string.
  const std::string iss = "<total><ISSQNtot><vServ>10.00</vServ><dCompet>2024-05-01</dCompet><vDeducao>1.00</vDeducao>"
                          "<vISSRet>0.50</vISSRet><cRegTrib>%</cRegTrib></ISSQNtot></total>";
  auto comRegime = [&](const char* r) {
    std::string s = iss;
    s.replace(s.find('%'), 1, r);
    return s;
  };
  // Layout 3.10 reads the whole group, and the code 6 maps to RTISSMEEPP.
  const NFe v310 = Ler(Nota(comRegime("6"), "3.10"));
  EXPECT_EQ(v310.Total.ISSQNtot.vServ, C(10));
  EXPECT_EQ(v310.Total.ISSQNtot.cRegTrib, RTISSMEEPP);
  EXPECT_EQ(v310.Total.ISSQNtot.dCompet, DateTime(2024, 5, 1));
  EXPECT_EQ(v310.Total.ISSQNtot.vDeducao, C(1));
  EXPECT_EQ(v310.Total.ISSQNtot.vISSRet, C(0.5));

  NFe v200;
  // The preset differs from what code 6 would give, so it survives only if layout 2.00 really
  // skips cRegTrib.
  v200.Total.ISSQNtot.cRegTrib = RTISSCooperativa;
  Ler(Nota(comRegime("6"), "2.00"), v200);
  EXPECT_EQ(v200.Total.ISSQNtot.vServ, C(10));
  EXPECT_EQ(v200.Total.ISSQNtot.cRegTrib, RTISSCooperativa);
  // The competence date and the deduction are present in the text but gated too, so they keep
  // their empty defaults. vServ has no such gate and is read in both layouts.
  EXPECT_TRUE(v200.Total.ISSQNtot.dCompet.isNull());
  EXPECT_EQ(v200.Total.ISSQNtot.vDeducao, Currency());

  // An empty code is accepted and maps to RTISSNenhum instead of raising an error.
  EXPECT_EQ(Ler(Nota(comRegime(""), "3.10")).Total.ISSQNtot.cRegTrib, RTISSNenhum);
}

// One document covers the whole transport group, with two trailers and two volumes to check that
// repeated elements become separate items.
TEST(Transp, TransportadorVeiculoReboquesEVolumesComLacres) {
  const NFe n = Ler(Nota(
      "<transp><modFrete>1</modFrete><transporta><CPF>12345678909</CPF><xNome>TRANSPORTES</xNome><IE>ISENTO</IE>"
      "<xEnder>RUA X</xEnder><xMun>CAMPINAS</xMun><UF>SP</UF></transporta><retTransp><vServ>100.00</vServ>"
      "<vBCRet>100.00</vBCRet><pICMSRet>12.0000</pICMSRet><vICMSRet>12.00</vICMSRet><CFOP>5353</CFOP>"
      "<cMunFG>3509502</cMunFG></retTransp><veicTransp><placa>ABC1D23</placa><UF>SP</UF><RNTC>123</RNTC></veicTransp>"
      "<reboque><placa>XYZ9A87</placa><UF>MG</UF></reboque><reboque><placa>QWE1234</placa></reboque>"
      "<vol><qVol>2</qVol><esp>CAIXA</esp><marca>M</marca><nVol>1-2</nVol><pesoL>10.500</pesoL><pesoB>11.000</pesoB>"
      "<lacres><nLacre>L1</nLacre></lacres><lacres><nLacre>L2</nLacre></lacres></vol>"
      "<vol><qVol>1</qVol><esp>FARDO</esp></vol><vagao>V1</vagao></transp>"));
  const Transp& t = n.Transp;
  EXPECT_EQ(t.modFrete, mfContaDestinatario);
  EXPECT_EQ(t.Transporta.CNPJCPF, "12345678909");
  EXPECT_EQ(t.Transporta.xEnder, "RUA X");
  // The rate is also a Currency: "12.0000" uses exactly its four decimal places.
  EXPECT_EQ(t.retTransp.pICMSRet, C(12));
  EXPECT_EQ(t.retTransp.CFOP, "5353");
  EXPECT_EQ(t.retTransp.cMunFG, 3509502);
  EXPECT_EQ(t.veicTransp.placa, "ABC1D23");
  ASSERT_EQ(t.Reboque.Count(), 2);
  // The second trailer has a plate and nothing else, so optional fields must not stop the item
  // from being added.
  EXPECT_EQ(t.Reboque[1].placa, "QWE1234");
  ASSERT_EQ(t.Vol.Count(), 2);
  EXPECT_EQ(t.Vol[0].qVol, 2);
  EXPECT_EQ(t.Vol[0].pesoL, C(10.5));
  // Seals belong to the volume that encloses them. Both are in the first one, and the second must
  // end with an empty list, which fails if seals are searched for in the whole transport group.
  ASSERT_EQ(t.Vol[0].Lacres.Count(), 2);
  EXPECT_EQ(t.Vol[0].Lacres[1].nLacre, "L2");
  EXPECT_EQ(t.Vol[1].esp, "FARDO");
  EXPECT_EQ(t.Vol[1].Lacres.Count(), 0);
  EXPECT_EQ(t.vagao, "V1");
}

// Once retTransp is present its cMunFG is mandatory in practice: the missing element yields an
// empty text, and converting that to an integer raises the error, hence the empty quotes in the
// message.
TEST(Transp, RetencaoSemMunicipioFalhaDepoisDosTotais) {
  NFe n;
  EXPECT_EQ(ErroAoLer(Nota("<total><ICMSTot><vNF>5.00</vNF></ICMSTot></total>"
                           "<transp><modFrete>9</modFrete><retTransp><vServ>1.00</vServ></retTransp></transp>"),
                      n),
            "'' não é um valor inteiro válido");
  // Totals are read before transport, so vNF is already in the tree when the read fails.
  EXPECT_EQ(n.Total.ICMSTot.vNF, C(5));
}

TEST(Cobr, FaturaEDuplicatas) {
  NFe n;
  // A leftover duplicate that must be gone after the read, leaving 2 items instead of 3.
  n.Cobr.Dup.New().nDup = "VELHA";
  Ler(Nota("<cobr><fat><nFat>F1</nFat><vOrig>100.00</vOrig><vDesc>10.00</vDesc><vLiq>90.00</vLiq></fat>"
           "<dup><nDup>001</nDup><dVenc>2024-06-10</dVenc><vDup>45.00</vDup></dup>"
           "<dup><nDup>002</nDup><dVenc>2024-07-10</dVenc><vDup>45.00</vDup></dup></cobr>"),
      n);
  EXPECT_EQ(n.Cobr.Fat.nFat, "F1");
  EXPECT_EQ(n.Cobr.Fat.vLiq, C(90));
  ASSERT_EQ(n.Cobr.Dup.Count(), 2);
  // Document numbers stay text, so "002" keeps its zeros.
  EXPECT_EQ(n.Cobr.Dup[1].nDup, "002");
  EXPECT_EQ(n.Cobr.Dup[1].dVenc, DateTime(2024, 7, 10));
  EXPECT_EQ(n.Cobr.Dup[1].vDup, C(45));
}

// In layout 4.00 a single pag encloses the payments, one per detPag, and the change in vTroco sits
// beside them. The item count therefore follows detPag and not pag.
TEST(Pag, Versao400DetPagComTroco) {
  NFe n;
  // This old payment must be dropped before the new ones are added.
  n.pag.New().xPag = "VELHO";
  Ler(Nota("<pag><detPag><indPag>0</indPag><tPag>01</tPag><vPag>50.00</vPag></detPag>"
           "<detPag><tPag>03</tPag><vPag>55.00</vPag><dPag>2024-05-10</dPag><card><tpIntegra>1</tpIntegra>"
           "<CNPJ>11222333000181</CNPJ><tBand>02</tBand><cAut>A1B2</cAut><CNPJReceb>11444777000161</CNPJReceb>"
           "<idTermPag>T9</idTermPag></card></detPag><vTroco>5.00</vTroco></pag>"),
      n);
  ASSERT_EQ(n.pag.Count(), 2);
  // The change is stored on the collection itself, because it concerns the payment as a whole:
  // 50.00 in cash plus 55.00 by card, less 5.00 returned.
  EXPECT_EQ(n.pag.vTroco, C(5));
  const pagCollectionItem& dinheiro = n.pag[0];
  EXPECT_EQ(dinheiro.indPag, ipVista);
  EXPECT_EQ(dinheiro.tPag, fpDinheiro);
  EXPECT_EQ(dinheiro.vPag, C(50));
  // The card belongs to the second payment only.
  EXPECT_EQ(dinheiro.tpIntegra, tiNaoInformado);
  EXPECT_EQ(dinheiro.CNPJ, "");
  // The expected value comes from a newly built item, so the check means "left at its default"
  // whatever that default is.
  EXPECT_EQ(dinheiro.tBand, pagCollectionItem().tBand);
  const pagCollectionItem& cartao = n.pag[1];
  // The second detPag has no indPag. It must get ipNenhum and not inherit ipVista from the payment
  // before it.
  EXPECT_EQ(cartao.indPag, ipNenhum);
  EXPECT_EQ(cartao.tPag, fpCartaoCredito);
  EXPECT_EQ(cartao.dPag, DateTime(2024, 5, 10));
  EXPECT_EQ(cartao.tpIntegra, tiPagIntegrado);
  EXPECT_EQ(cartao.CNPJ, "11222333000181");
  EXPECT_EQ(cartao.tBand, bcMasterCard);
  EXPECT_EQ(cartao.cAut, "A1B2");
  EXPECT_EQ(cartao.CNPJReceb, "11444777000161");
  EXPECT_EQ(cartao.idTermPag, "T9");
}

// Layout 3.10 has no detPag: the pag element itself repeats, and each one becomes an item. There
// is no change either, so vTroco remains zero.
TEST(Pag, Versao310CadaPagEUmPagamento) {
  const NFe n = Ler(Nota("<pag><tPag>01</tPag><vPag>10.00</vPag></pag><pag><tPag>04</tPag><vPag>20.00</vPag></pag>",
                         "3.10"));
  ASSERT_EQ(n.pag.Count(), 2);
  EXPECT_EQ(n.pag[1].tPag, fpCartaoDebito);
  EXPECT_EQ(n.pag[1].vPag, C(20));
  EXPECT_EQ(n.pag.vTroco, Currency());
}

// Below the payment layouts the list is not even cleared. The document has a pag element, yet the
// old item is still the only one afterwards.
TEST(Pag, Versao200NaoMexeNosPagamentos) {
  NFe n;
  n.pag.New().xPag = "ANTERIOR";
  Ler(Nota("<pag><tPag>01</tPag><vPag>10.00</vPag></pag>", "2.00"), n);
  ASSERT_EQ(n.pag.Count(), 1);
  EXPECT_EQ(n.pag[0].xPag, "ANTERIOR");
}

// The small groups around infAdic share one document. Repeated notes must keep their order, and
// each must take the xCampo attribute from its own tag.
TEST(InfAdic, ObservacoesEProcessos) {
  const NFe n = Ler(Nota(
      "<infIntermed><CNPJ>11222333000181</CNPJ><idCadIntTran>LOJA1</idCadIntTran></infIntermed>"
      "<infAdic><infAdFisco>FISCO</infAdFisco><infCpl>PEDIDO 12 &amp; 13</infCpl>"
      "<obsCont xCampo=\"a\"><xTexto>A</xTexto></obsCont><obsCont xCampo=\"b\"><xTexto>B</xTexto></obsCont>"
      "<obsFisco xCampo=\"f\"><xTexto>F</xTexto></obsFisco>"
      "<procRef><nProc>123</nProc><indProc>1</indProc><tpAto>08</tpAto></procRef></infAdic>"
      "<exporta><UFSaidaPais>SP</UFSaidaPais><xLocExporta>SANTOS</xLocExporta><UFEmbarq>RJ</UFEmbarq></exporta>"
      "<compra><xNEmp>E1</xNEmp><xPed>P1</xPed><xCont>C1</xCont></compra>"));
  EXPECT_EQ(n.infIntermed.idCadIntTran, "LOJA1");
  EXPECT_EQ(n.InfAdic.infCpl, "PEDIDO 12 & 13");
  ASSERT_EQ(n.InfAdic.obsCont.Count(), 2);
  // Reading the attribute from the first obsCont in the group would give "a" here too.
  EXPECT_EQ(n.InfAdic.obsCont[1].xCampo, "b");
  EXPECT_EQ(n.InfAdic.obsCont[1].xTexto, "B");
  ASSERT_EQ(n.InfAdic.obsFisco.Count(), 1);
  EXPECT_EQ(n.InfAdic.obsFisco[0].xCampo, "f");
  ASSERT_EQ(n.InfAdic.procRef.Count(), 1);
  EXPECT_EQ(n.InfAdic.procRef[0].indProc, ipJusticaFederal);
  EXPECT_EQ(n.InfAdic.procRef[0].tpAto, taTermoAcordo);
  EXPECT_EQ(n.exporta.UFSaidaPais, "SP");
  // The element is UFEmbarq while the field is spelled UFembarq, so a search for one spelling
  // misses the other.
  EXPECT_EQ(n.exporta.UFembarq, "RJ");
  EXPECT_EQ(n.compra.xCont, "C1");
}

// The two forDia tags quote their dia attribute differently, and both forms must be read as
// integers.
TEST(Cana, FornecimentoDiarioEDeducoes) {
  const NFe n = Ler(Nota("<cana><safra>2023/2024</safra><ref>05/2024</ref><forDia dia=\"1\"><qtde>10.1234567</qtde>"
                         "</forDia><forDia dia='2'><qtde>20.0000000000</qtde></forDia><qTotMes>30.1234567</qTotMes>"
                         "<qTotAnt>1.0</qTotAnt><qTotGer>31.1234567</qTotGer><deduc><xDed>TAXA</xDed><vDed>1.00</vDed>"
                         "</deduc><vFor>100.00</vFor><vTotDed>1.00</vTotDed><vLiqFor>99.00</vLiqFor></cana>"));
  const Cana& c = n.cana;
  EXPECT_EQ(c.safra, "2023/2024");
  ASSERT_EQ(c.fordia.Count(), 2);
  EXPECT_EQ(c.fordia[0].dia, 1);
  EXPECT_EQ(c.fordia[0].qtde, Currency::fromRaw(101235));  // four places, half away from zero
  EXPECT_EQ(c.fordia[1].dia, 2);
  // The monthly total is a double, so it keeps all seven decimal places, whereas the daily qtde of
  // 10.1234567 is a Currency and was rounded to 10.1235.
  EXPECT_DOUBLE_EQ(c.qTotMes, 30.1234567);
  ASSERT_EQ(c.deduc.Count(), 1);
  EXPECT_EQ(c.deduc[0].vDed, C(1));
  EXPECT_EQ(c.vLiqFor, C(99));
}

// An attribute goes through the same strict integer conversion as an element, and the message
// quotes the text that was refused.
TEST(Cana, DiaNaoNumericoFalha) {
  NFe n;
  EXPECT_EQ(ErroAoLer(Nota("<cana><forDia dia=\"x\"><qtde>1</qtde></forDia></cana>"), n),
            "'x' não é um valor inteiro válido");
}

TEST(InfRespTec, SoOCNPJELido) {
  const NFe cnpj = Ler(Nota("<infRespTec><CNPJ>11222333000181</CNPJ><xContato>ANA</xContato><email>a@b.com</email>"
                            "<fone>11999999999</fone><idCSRT>1</idCSRT><hashCSRT>aGFzaA==</hashCSRT></infRespTec>"));
  EXPECT_EQ(cnpj.infRespTec.CNPJ, "11222333000181");
  EXPECT_EQ(cnpj.infRespTec.xContato, "ANA");
  EXPECT_EQ(cnpj.infRespTec.idCSRT, 1);
  EXPECT_EQ(cnpj.infRespTec.hashCSRT, "aGFzaA==");
  // A CPF is not accepted in place of the CNPJ, unlike in emit or dest: the field stays empty and
  // the read raises no error.
  EXPECT_EQ(Ler(Nota("<infRespTec><CPF>12345678909</CPF><xContato>ANA</xContato></infRespTec>")).infRespTec.CNPJ, "");
}

// --- signature, supplement, agricultural group, protocol --------------------------------------

constexpr const char* kAssinatura =
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#NFe123\">"
    "<DigestValue>ZGln</DigestValue></Reference></SignedInfo><SignatureValue>c2ln</SignatureValue>"
    "<KeyInfo><X509Data><X509Certificate>Y2Vy</X509Certificate></X509Data></KeyInfo></Signature>";

// The four signature values follow the document on every read. After an unsigned note they are
// empty, so a reused tree cannot show the signature of the previous note.
TEST(Assinatura, ValoresDaPrimeiraAssinaturaOuVazios) {
  const std::string nota = Nota("<ide><cUF>35</cUF></ide>");
  // Drops the closing "</NFe>", six characters, and puts it back after the signature, which makes
  // Signature a sibling of infNFe and not part of its content.
  const std::string assinada = nota.substr(0, nota.size() - 6) + kAssinatura + "</NFe>";
  NFe n;
  Ler(assinada, n);
  EXPECT_EQ(n.signature.URI, "#NFe123");
  EXPECT_EQ(n.signature.DigestValue, "ZGln");
  EXPECT_EQ(n.signature.SignatureValue, "c2ln");
  EXPECT_EQ(n.signature.X509Certificate, "Y2Vy");
  // The unsigned note goes into the same tree on purpose, to see the old values cleared.
  Ler(nota, n);
  EXPECT_EQ(n.signature.URI, "");
  EXPECT_EQ(n.signature.DigestValue, "");
  EXPECT_EQ(n.signature.SignatureValue, "");
  EXPECT_EQ(n.signature.X509Certificate, "");
}

TEST(InfNFeSupl, QrCodeSemOsMarcadoresDeCDATA) {
  // The address arrives in a real CDATA section, with the markers escaped as ordinary text, and
  // bare. The second form decodes to a value that still contains the markers, so they must be
  // stripped after decoding to reach the same result.
  for (const char* qr : {"<![CDATA[https://x.gov.br/qr?p=1|2]]>", "&lt;![CDATA[https://x.gov.br/qr?p=1|2]]&gt;",
                         "https://x.gov.br/qr?p=1|2"}) {
    const std::string nota = Nota("<ide><cUF>35</cUF></ide>");
    const NFe n = Ler(nota.substr(0, nota.size() - 6) + "<infNFeSupl><qrCode>" + qr +
                      "</qrCode><urlChave>https://x.gov.br/consulta?a=1&amp;b=2</urlChave></infNFeSupl></NFe>");
    EXPECT_EQ(n.infNFeSupl.qrCode, "https://x.gov.br/qr?p=1|2") << qr;
    // urlChave needs only the usual entity decoding.
    EXPECT_EQ(n.infNFeSupl.urlChave, "https://x.gov.br/consulta?a=1&b=2");
  }
}

TEST(Agropecuario, DefensivoTemPrecedenciaSobreAGuia) {
  NFe n;
  // With both groups in the document, only defensivo is read. The preset MG differs from the SP in
  // the text, so it shows that the guide was skipped and not merely overwritten with equal data.
  n.agropecuario.guiaTransito.UFGuia = "MG";
  Ler(Nota("<agropecuario><defensivo><nReceituario>R1</nReceituario><CPFRespTec>12345678909</CPFRespTec></defensivo>"
           "<guiaTransito><UFGuia>SP</UFGuia><tpGuia>1</tpGuia><nGuia>1</nGuia></guiaTransito></agropecuario>"),
      n);
  EXPECT_EQ(n.agropecuario.defensivo.nReceituario, "R1");
  EXPECT_EQ(n.agropecuario.defensivo.CPFRespTec, "12345678909");
  EXPECT_EQ(n.agropecuario.guiaTransito.UFGuia, "MG");
}

TEST(Agropecuario, GuiaComNumeroLidoComoInteiro) {
  const NFe n = Ler(Nota("<agropecuario><guiaTransito><UFGuia>SP</UFGuia><tpGuia>2</tpGuia><serieGuia>A</serieGuia>"
                         "<nGuia>000123</nGuia></guiaTransito></agropecuario>"));
  EXPECT_EQ(n.agropecuario.guiaTransito.UFGuia, "SP");
  EXPECT_EQ(n.agropecuario.guiaTransito.tpGuia, static_cast<TtpGuia>(2));
  EXPECT_EQ(n.agropecuario.guiaTransito.serieGuia, "A");
  // nGuia is a string in the tree but passes through an integer on the way, so "000123" becomes
  // "123". serieGuia is kept as it was written.
  EXPECT_EQ(n.agropecuario.guiaTransito.nGuia, "123");
  NFe comTipoDesconhecido;
  // An unknown guide type is an error, not a default, and the message gives the enum and the
  // refused code.
  EXPECT_EQ(ErroAoLer(Nota("<agropecuario><guiaTransito><tpGuia>9</tpGuia></guiaTransito></agropecuario>"),
                      comTipoDesconhecido),
            "Valor string inválido para TtpGuia: 9");
}

TEST(Protocolo, NotaProcessadaPreencheOProtocoloENotaSimplesNao) {
  const std::string nota = Nota("<ide><cUF>35</cUF></ide>");
  // Wraps the same note that is read bare further down, so the protocol is the only difference
  // between the two reads.
  const std::string proc = leituratest::Processada(nota, "135240000000001", 100, "2024-05-10T10:25:01-03:00");
  const NFe n = Ler(proc);
  EXPECT_EQ(n.procNFe.tpAmb, taProducao);
  EXPECT_EQ(n.procNFe.verAplic, "SP_NFE_PL009_V4");
  // kId without its three-letter prefix is the 44-digit key, the same part that Processada copies
  // into chNFe.
  EXPECT_EQ(n.procNFe.chNFe, std::string(leituratest::kId).substr(3));
  // As with the dates in ide, the local time is stored and the offset ignored.
  EXPECT_EQ(n.procNFe.dhRecbto, DateTime(2024, 5, 10, 10, 25, 1));
  EXPECT_EQ(n.procNFe.nProt, "135240000000001");
  EXPECT_EQ(n.procNFe.digVal, "vFL68WETQ+mvj1aJAMDx+oVi928=");
  EXPECT_EQ(n.procNFe.cStat, 100);
  EXPECT_EQ(n.procNFe.xMotivo, "Autorizado o uso da NF-e");
  // The protocol has no cMsg element, and the missing number becomes 0.
  EXPECT_EQ(n.procNFe.cMsg, 0);

  NFe simples;
  // A bare note has no protocol, so whatever procNFe held before stays there.
  simples.procNFe.nProt = "ANTERIOR";
  Ler(nota, simples);
  EXPECT_EQ(simples.procNFe.nProt, "ANTERIOR");
}

}  // namespace
