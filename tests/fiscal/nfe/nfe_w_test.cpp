// The NF-e writer as a whole: the access key and what the tree receives back, the document frame
// (nfeProc, infNFeSupl, signature), whole notes validated against the official schema (a plain
// NF-e, a maximal note, an NFC-e, a foreign recipient, homologation) and golden files.

#include "fiscal/nfe/nfe_w.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fiscal/nfe/validador_schema.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "nfe_factory.h"
#include "schema_validation.h"
#include "tests/support/temp_dir.h"

using namespace fiscal;
using namespace fiscal::nfe;
using namespace nfetest;
using platform::Currency;
using platform::DateTime;

namespace {

// Expected start tags carry this namespace on NFe itself when the note stands alone, and on both
// nfeProc and NFe when the note is wrapped with its protocol.
constexpr const char* kNamespace = "http://www.portalfiscal.inf.br/nfe";

// The check digit of the first 43 digits, computed here independently: modulo 11 with weights 2
// to 9 from the right, 0 when the remainder is 0 or 1.
int digitoVerificador(const std::string& chave) {
  // Walks from index 42 down to 0, so the digit just before the check digit weighs 2. The weight
  // starts over after 9: index 35 weighs 9 and index 34 weighs 2 again. The text must hold at
  // least 43 decimal digits, since nothing here checks its length.
  int soma = 0, peso = 2;
  for (int i = 42; i >= 0; --i) {
    soma += (chave[i] - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int r = soma % 11;
  // For remainders 0 and 1 the subtraction would give 11 and 10, which do not fit in the single
  // position the key keeps for this digit. A remainder of 5 gives 6.
  return r < 2 ? 0 : 11 - r;
}

// Takes what lies between the first '>' and the last "</" of the element: for <cDV>5</cDV> these
// are at 4 and 6, so one character is cut from position 5. Entities and CDATA marks come back as
// written, not decoded. A missing element and a self-closed one both give "", so a test that must
// tell them apart has to look at Elemento instead.
std::string valorDe(const std::string& xml, const std::string& tag) {
  const std::string e = Elemento(xml, tag);
  const size_t ini = e.find('>');
  const size_t fim = e.rfind("</");
  return e.empty() || fim == std::string::npos ? "" : e.substr(ini + 1, fim - ini - 1);
}

// An empty error text means the document is valid. The default schema describes a bare NFe; a note
// wrapped in nfeProc has another root element, so its callers must pass SchemaProcNFe. The check
// is not fatal, so a test goes on to its other expectations.
void esperarValida(const Escrita& e, const ValidadorSchema& schema = SchemaNFe()) {
  EXPECT_EQ(schema.Erros(e.xml), "") << e.xml;
}

TEST(NFeWriter, WritesAValidNoteAndGivesTheTreeItsKey) {
  NFe n = NotaValida();
  // Writing also changes the tree: the key's ID, the check digit and the numeric code are put back
  // into n, which the expectations further down read.
  const Escrita e = Escrever(n);
  EXPECT_TRUE(e.limpa);
  // GoogleTest evaluates the streamed message only when the check fails, so front() is reached
  // only if the list has an element.
  EXPECT_TRUE(e.alertas.empty()) << e.alertas.front();
  esperarValida(e);

  // This one is an ASSERT because the cuts below and the access to chave[43] need the full length.
  // The key is a fixed-width text: state and year-month (6), issuer (14), model (2), series (3),
  // number (9), emission type (1), numeric code (8) and check digit (1), 44 in all.
  ASSERT_EQ(e.chave.size(), 44u);
  EXPECT_EQ(e.chave.substr(0, 6), "352405");
  EXPECT_EQ(e.chave.substr(6, 14), kCNPJEmitente);
  EXPECT_EQ(e.chave.substr(20, 2), "55");
  EXPECT_EQ(e.chave.substr(22, 3), "001");
  // Numbers are padded with zeros on the left to their fixed width: 1234 fills nine positions as
  // 000001234, and series 1 fills three as 001.
  EXPECT_EQ(e.chave.substr(25, 9), "000001234");
  EXPECT_EQ(e.chave.substr(34, 1), "1");
  EXPECT_EQ(e.chave.substr(35, 8), "12345678");
  EXPECT_EQ(e.chave[43] - '0', digitoVerificador(e.chave));

  EXPECT_EQ(n.infNFe.ID, "NFe" + e.chave);
  EXPECT_EQ(n.Ide.cDV, digitoVerificador(e.chave));
  EXPECT_EQ(n.Ide.cNF, 12345678);
  EXPECT_TRUE(e.xml.starts_with(std::string("<NFe xmlns=\"") + kNamespace + "\"><infNFe versao=\"4.00\" Id=\"NFe" +
                                e.chave + "\"><ide><cUF>35</cUF><cNF>12345678</cNF>"));
  EXPECT_EQ(valorDe(e.xml, "cDV"), std::to_string(n.Ide.cDV));
  EXPECT_EQ(valorDe(e.xml, "dhEmi"), "2024-05-10T10:20:30-03:00");
  EXPECT_EQ(valorDe(e.xml, "dhSaiEnt"), "2024-05-10T11:00:00-03:00");
  // The signature comes after infNFe and closes the note. It is expected here because the
  // factory's note already carries signature data.
  EXPECT_TRUE(e.xml.ends_with("</Signature></NFe>"));
}

TEST(NFeWriter, DrawsTheNumericCodeWhenItIsZeroAndKeepsTheOneUsed) {
  // Zero in cNF asks the writer for a drawn code. The value differs from run to run, so the test
  // can only compare the places where it must appear: the tree, the key and the cNF element.
  NFe n = NotaValida();
  n.Ide.cNF = 0;
  const Escrita e = Escrever(n);
  EXPECT_NE(n.Ide.cNF, 0);
  // The tree holds a number and the key holds eight digits, so this comparison goes through stoi,
  // which drops leading zeros. The next one compares text with text and therefore also covers the
  // padding: a drawn 42 must be 00000042 in both.
  EXPECT_EQ(std::stoi(e.chave.substr(35, 8)), n.Ide.cNF);
  EXPECT_EQ(valorDe(e.xml, "cNF"), e.chave.substr(35, 8));
  esperarValida(e);
}

TEST(NFeWriter, NumericCodeMatchesTheKeyForACPFIssuer) {
  // Runs once with a given code and once with a drawn one, because both must end up the same in
  // the key, the element and the tree.
  for (const int cNF : {12345678, 0}) {
    NFe n = NotaValida();
    n.Emit.CNPJCPF = "123.456.789-09";
    n.Ide.serie = 920;  // series 910-969 mark a key issued under a CPF
    n.Ide.cNF = cNF;
    const Escrita e = Escrever(n);
    SCOPED_TRACE(cNF);
    // A CPF has 11 digits and the issuer's place in the key has 14, so three zeros go in front.
    // The punctuation given in CNPJCPF must not reach the key or the CPF element.
    EXPECT_EQ(e.chave.substr(6, 14), "000" + std::string(kCPFValido));
    EXPECT_EQ(e.chave.substr(35, 8), valorDe(e.xml, "cNF"));
    EXPECT_EQ(std::stoi(e.chave.substr(35, 8)), n.Ide.cNF);
    // With 0 the tree receives whatever was drawn, so only a given code can be required to stay
    // unchanged.
    if (cNF != 0) {
      EXPECT_EQ(n.Ide.cNF, cNF);
    }
    EXPECT_EQ(n.Ide.cDV, e.chave[43] - '0');
    EXPECT_EQ(valorDe(Elemento(e.xml, "emit"), "CPF"), kCPFValido);
    EXPECT_TRUE(e.limpa) << e.alertas.front();
    esperarValida(e);
  }
}

TEST(NFeWriter, AnIssuingTaxOfficeCNPJTakesTheIssuersPlaceInTheKey) {
  NFe n = NotaValida();
  // Filling this CNPJ is what moves the issuer's 14 positions of the key from Emit to Avulsa. The
  // other fields complete the avulsa group so that the note still validates.
  n.Avulsa.CNPJ = "46377222000129";
  n.Avulsa.xOrgao = "SEFAZ";
  n.Avulsa.matr = "1";
  n.Avulsa.xAgente = "AGENTE";
  n.Avulsa.UF = "SP";
  n.Avulsa.repEmi = "POSTO";
  const Escrita e = Escrever(n);
  EXPECT_EQ(e.chave.substr(6, 14), "46377222000129");
  EXPECT_NE(Elemento(e.xml, "avulsa"), "");
  esperarValida(e);
}

TEST(NFeWriter, AnEmissionTypeWithoutANumericCodeRaises) {
  NFe n = NotaValida();
  n.Ide.tpEmis = static_cast<TpcnTipoEmissao>(99);
  NFeW w(n);
  // Only the generation is inside the check. An emission type the writer does not know must stop
  // it with an exception, not end in an alert and a key with a made-up digit.
  EXPECT_THROW(w.GerarXml(), EFyxoDFeException);
}

TEST(NFeWriter, FileNameIsTheKeyWithTheNoteSuffix) {
  NFe n = NotaValida();
  NFeW w(n);
  // The name is built from the key, so the note is generated before the name is asked for.
  w.GerarXml();
  EXPECT_EQ(w.ObterNomeArquivo(), w.ChaveNFe() + "-nfe.xml");
}

TEST(NFeWriter, EachGenerationStartsAfreshAndGivesTheSameText) {
  NFe n = NotaValida();
  // An empty issuer name costs one alert and makes GerarXml return false, yet a text is still
  // produced and can be compared between runs.
  n.Emit.xNome = "";
  NFeW w(n);
  EXPECT_FALSE(w.GerarXml());
  const std::string primeira = w.XML();
  EXPECT_FALSE(w.GerarXml());
  EXPECT_EQ(w.XML(), primeira);
  // Two failing runs in a row must leave one alert, not two: the list is cleared at the start of
  // each generation.
  EXPECT_EQ(w.Alertas().size(), 1u);
  // The writer works on the caller's tree, so a change made after its construction is seen by the
  // next GerarXml without building a new writer.
  n.Emit.xNome = "LOJA";
  EXPECT_TRUE(w.GerarXml());
  EXPECT_TRUE(w.Alertas().empty());
}

TEST(NFeWriter, ProcessedNoteWrapsTheNoteAndItsProtocol) {
  NFe n = NotaValida();
  ProcNFe& p = n.procNFe;
  p.tpAmb = taProducao;
  p.verAplic = "SP_NFE_PL009_V4";
  p.dhRecbto = DateTime(2024, 5, 10, 10, 21, 0);
  p.nProt = "135240000012345";
  p.digVal = "q5Fj7Zc1sJ1+m0pG8iQhZ2X3a4E=";
  p.cStat = 100;
  p.xMotivo = "Autorizado o uso da NF-e";
  // The protocol must quote the note's key, which is known only after a first writing. That pass
  // supplies it, chNFe is filled through the reference p, and the second pass gives the text that
  // is checked.
  Escrita e = Escrever(n);
  p.chNFe = e.chave;
  e = Escrever(n);
  EXPECT_TRUE(e.xml.starts_with(std::string("<nfeProc versao=\"4.00\" xmlns=\"") + kNamespace + "\"><NFe xmlns="));
  EXPECT_TRUE(e.xml.ends_with("</NFe><protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><verAplic>SP_NFE_PL009_V4"
                              "</verAplic><chNFe>" + e.chave + "</chNFe><dhRecbto>2024-05-10T10:21:00-03:00</dhRecbto>"
                              "<nProt>135240000012345</nProt><digVal>q5Fj7Zc1sJ1+m0pG8iQhZ2X3a4E=</digVal>"
                              "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>"
                              "</nfeProc>"))
      << e.xml;
  esperarValida(e, SchemaProcNFe());

  // Both fields are optional and follow xMotivo. The exact ending checked above shows that they
  // are left out while unset.
  p.cMsg = 200;
  p.xMsg = "Mensagem & aviso";
  e = Escrever(n);
  EXPECT_NE(e.xml.find("<cMsg>200</cMsg><xMsg>Mensagem &amp; aviso</xMsg></infProt>"), std::string::npos);
  esperarValida(e, SchemaProcNFe());
}

TEST(NFeWriter, QrCodeIsWrappedInCdataUnlessItIsTheParameterForm) {
  NFe n = NFCeValida();
  Escrita e = Escrever(n);
  // The text of the tree comes out unchanged and without a wrapper, since valorDe would return the
  // CDATA marks as part of the value.
  EXPECT_EQ(valorDe(e.xml, "qrCode"), n.infNFeSupl.qrCode);
  EXPECT_EQ(valorDe(e.xml, "urlChave"), "https://www.nfce.fazenda.sp.gov.br/consulta");
  esperarValida(e);

  // This older address joins its parameters with '&', which may not stand bare in XML text. Inside
  // CDATA it can be written as it is, so the expected value includes the marks.
  const std::string antigo = "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/"
                             "ConsultaQRCode.aspx?chNFe=35240511222333000181650010000000771123456780&nVersao=100"
                             "&tpAmb=2&dhEmi=323032342d30352d31305431303a32303a33302d30333a3030&vNF=5.00&vICMS=0.00"
                             "&digVal=" + std::string(56, 'a') + "&cIdToken=000001"
                             "&cHashQRCode=0123456789ABCDEF0123456789ABCDEF01234567";
  n.infNFeSupl.qrCode = antigo;
  e = Escrever(n);
  EXPECT_EQ(valorDe(e.xml, "qrCode"), "<![CDATA[" + antigo + "]]>");
  esperarValida(e);
}

TEST(NFeWriter, ConsultationAddressIsLeftOutBeforeLayout400) {
  NFe n = NFCeValida();
  // Only the consultation address depends on the layout here: at 3.10 the qrCode is still written
  // and urlChave is not.
  n.infNFe.Versao = 3.10;
  const Escrita e = Escrever(n);
  EXPECT_NE(Elemento(e.xml, "qrCode"), "");
  EXPECT_EQ(Elemento(e.xml, "urlChave"), "");
}

TEST(NFeWriter, SignatureIsWrittenAsTheOptionSays) {
  struct Caso {
    TpcnTagAssinatura opcao;
    bool assinada;
    bool escreve;
  };
  // Each row gives the option, whether the tree holds a signature and whether the element must
  // appear. taSempre writes it even for an unsigned note, and taNunca drops it even from a signed
  // one.
  const Caso casos[] = {
      {taSomenteSeAssinada, true, true},       {taSomenteSeAssinada, false, false},
      {taNunca, true, false},                  {taSempre, false, true},
      {taSomenteParaNaoAssinada, false, true}, {taSomenteParaNaoAssinada, true, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.opcao << "/" << c.assinada);
    NFe n = NotaValida();
    // The factory's note comes signed, so the unsigned rows have to empty the signature first.
    if (!c.assinada) n.signature.Clear();
    NFeW w(n);
    w.Opcoes.GerarTagAssinatura = c.opcao;
    w.GerarXml();
    EXPECT_EQ(w.XML().find("<Signature xmlns") != std::string::npos, c.escreve);
    if (c.escreve) {
      // The reference has to name the Id of infNFe, which is "NFe" plus the key, with '#' in
      // front. The writer sets it in the tree as well as in the text.
      EXPECT_EQ(n.signature.URI, "#NFe" + w.ChaveNFe());
      EXPECT_NE(w.XML().find("<Reference URI=\"#NFe" + w.ChaveNFe() + "\">"), std::string::npos);
    }
  }
}

TEST(NFeWriter, NFCeWithoutRecipientDocumentHasNoDestButTheSameNFeHasOne) {
  NFe n = NFCeValida();
  // A name alone does not identify an NFC-e recipient, so the group is dropped whole. The same
  // tree as model 55 keeps it, which shows that the model decides.
  n.Dest.xNome = "CONSUMIDOR";
  Escrita e = Escrever(n);
  EXPECT_EQ(Elemento(e.xml, "dest"), "");
  esperarValida(e);

  n.Ide.modelo = 55;
  e = Escrever(n);
  EXPECT_NE(Elemento(e.xml, "dest"), "");
}

TEST(NFeWriter, NFCeIsValidWithItsPaymentAndSupplement) {
  NFe n = NFCeValida();
  const Escrita e = Escrever(n);
  EXPECT_TRUE(e.limpa) << e.alertas.front();
  esperarValida(e);
  // The whole group is compared, so an extra or misplaced element fails too. The change given back
  // stands after detPag and not inside it.
  EXPECT_EQ(Elemento(e.xml, "pag"), "<pag><detPag><tPag>01</tPag><vPag>5.00</vPag></detPag><vTroco>2.00</vTroco></pag>");
  EXPECT_EQ(Elemento(e.xml, "ICMS"), "<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>");
  EXPECT_EQ(Elemento(e.xml, "IPI"), "");
  EXPECT_EQ(Elemento(e.xml, "PIS"), "<PIS><PISNT><CST>07</CST></PISNT></PIS>");
}

TEST(NFeWriter, NFCeRecipientWithOnlyACPFHasNoAddress) {
  NFe n = NFCeValida();
  // The document is what brings the dest group back for an NFC-e. The exact text expected shows
  // that neither a name nor an address comes with it.
  n.Dest.CNPJCPF = kCPFValido;
  n.Dest.indIEDest = inNaoContribuinte;
  const Escrita e = Escrever(n);
  EXPECT_EQ(Elemento(e.xml, "dest"), "<dest><CPF>12345678909</CPF><indIEDest>9</indIEDest></dest>");
  esperarValida(e);
}

TEST(NFeWriter, HomologationReplacesTheRecipientNameAndTheFirstNFCeItem) {
  NFe n = NFCeValida();
  n.Ide.tpAmb = taHomologacao;
  n.Dest.CNPJCPF = kCPFValido;
  n.Dest.xNome = "MARIA";
  n.Dest.indIEDest = inNaoContribuinte;
  // The second item is there to prove that only the first description is replaced.
  NovoItem(n).Prod.xProd = "LAPIS PRETO";
  const Escrita e = Escrever(n);
  // The two fixed texts differ at the start: the recipient's begins with NF-E, the item's with
  // NOTA FISCAL.
  EXPECT_EQ(valorDe(Elemento(e.xml, "dest"), "xNome"), "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
  const std::string item1 = Elemento(e.xml, "det");
  // Cutting the text at the first closing tag makes the next det found the second item.
  const std::string item2 = Elemento(e.xml.substr(e.xml.find("</det>")), "det");
  EXPECT_EQ(valorDe(item1, "xProd"), "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
  EXPECT_EQ(valorDe(item2, "xProd"), "LAPIS PRETO");
  EXPECT_EQ(valorDe(e.xml, "tpAmb"), "2");
  esperarValida(e);

  // An NF-e keeps its items' descriptions in homologation.
  n.Ide.modelo = 55;
  const Escrita nfe = Escrever(n);
  // The original description appears again after the NFC-e run, so the replacement was made in the
  // written text and not in the tree.
  EXPECT_EQ(valorDe(Elemento(nfe.xml, "det"), "xProd"), "CANETA ESFEROGRAFICA AZUL");
}

TEST(NFeWriter, ForeignRecipientIsWrittenAsAbroad) {
  NFe n = NotaValida();
  Dest& d = n.Dest;
  d.CNPJCPF = "";
  // Left empty on purpose: a recipient abroad still gets the element, as <idEstrangeiro/>, so its
  // absence would be an error.
  d.idEstrangeiro = "";
  d.xNome = "ACME CORPORATION";
  d.EnderDest.cPais = 2496;
  d.EnderDest.xPais = "ESTADOS UNIDOS";
  d.EnderDest.UF = "NY";
  d.EnderDest.cMun = 0;
  d.EnderDest.xMun = "NEW YORK";
  d.EnderDest.CEP = 0;
  d.indIEDest = inNaoContribuinte;
  n.Ide.idDest = doExterior;
  n.Det[0].Prod.CFOP = "7102";
  const Escrita e = Escrever(n);
  EXPECT_TRUE(e.limpa) << e.alertas.front();
  // City and state are replaced by the fixed values for abroad, 9999999, EXTERIOR and EX, whatever
  // the tree holds; NEW YORK and NY do not appear. A zero CEP is left out.
  EXPECT_EQ(Elemento(e.xml, "dest"),
            "<dest><idEstrangeiro/><xNome>ACME CORPORATION</xNome><enderDest><xLgr>AVENIDA BRASIL</xLgr>"
            "<nro>2000</nro><xBairro>JARDIM</xBairro><cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF>"
            "<cPais>2496</cPais><xPais>ESTADOS UNIDOS</xPais></enderDest><indIEDest>9</indIEDest>"
            "<email>compras@cliente.com.br</email></dest>");
  esperarValida(e);

  d.idEstrangeiro = "P1234567";
  EXPECT_EQ(valorDe(Escrever(n).xml, "idEstrangeiro"), "P1234567");
}

TEST(NFeWriter, MaximalNoteWithEveryOptionalGroupIsValid) {
  NFe n = NotaMaxima();
  NFeW w(n);
  // These two belong to the writer, not to the tree. Without them idCSRT and hashCSRT are not
  // written and the last part of the group list would fail.
  w.IdCSRT = 1;
  w.CSRT = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";
  const bool limpa = w.GerarXml();
  EXPECT_TRUE(limpa) << w.Alertas().front();
  const std::string& xml = w.XML();
  EXPECT_EQ(SchemaNFe().Erros(xml), "") << xml;
  // The schema accepts a note that lacks optional groups, so validity alone would not notice one
  // that stopped being written. Each is therefore looked for by name.
  for (const char* grupo :
       {"avulsa", "refNF", "refNFP", "refCTe", "refECF", "retirada", "entrega", "autXML", "NVE", "gCred", "DI", "adi",
        "detExport", "exportInd", "rastro", "veicProd", "med", "arma", "comb", "CIDE", "encerrante", "origComb",
        "nRECOPI", "IPITrib", "II", "PISST", "COFINSST", "ICMSUFDest", "ISSQN", "impostoDevol", "obsItem",
        "ISSQNtot", "retTrib", "transporta", "retTransp", "veicTransp", "reboque", "lacres", "fat", "dup", "card",
        "vTroco", "infIntermed", "obsCont", "obsFisco", "procRef", "exporta", "compra", "forDia", "deduc",
        "infRespTec", "hashCSRT", "dhCont"})
    EXPECT_NE(Elemento(xml, grupo), "") << grupo;
  EXPECT_EQ(n.Det.Count(), 7);
}

TEST(NFeWriter, TechnicalResponsibleHashFollowsTheKey) {
  NFe n = NotaMaxima();
  NFeW w(n);
  EXPECT_TRUE(w.GerarXml());
  EXPECT_EQ(Elemento(w.XML(), "idCSRT"), "");  // no CSRT, no hash

  w.IdCSRT = 1;
  w.CSRT = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";
  w.GerarXml();
  const std::string hash1 = valorDe(w.XML(), "hashCSRT");
  EXPECT_EQ(valorDe(w.XML(), "idCSRT"), "01");
  // 28 characters is the Base64 length of a 20-byte digest: seven groups of four.
  EXPECT_EQ(hash1.size(), 28u);
  // A new note number changes the key, and the hash has to change with it although the CSRT is the
  // same.
  n.Ide.nNF += 1;
  w.GerarXml();
  EXPECT_NE(valorDe(w.XML(), "hashCSRT"), hash1);
}

TEST(NFeWriter, TypographicMarksBecomeTheirPlainLookalikes) {
  NFe n = NotaValida();
  // The bytes are UTF-8 for curly quotes, an en dash, an ellipsis and the euro sign, plus a tab.
  // The replacement comes before escaping, so a curly quote ends as &quot;.
  n.Det[0].Prod.xProd = "Caneta \xE2\x80\x9CPremium\xE2\x80\x9D \xE2\x80\x93 azul\tgrossa\xE2\x80\xA6 5\xE2\x82\xAC";
  const Escrita e = Escrever(n);
  EXPECT_EQ(valorDe(e.xml, "xProd"), "Caneta &quot;Premium&quot; - azul grossa... 5EUR");
  esperarValida(e);
}

TEST(NFeWriter, IndentedOutputIsStillValid) {
  NFe n = NotaMaxima();
  NFeW w(n);
  // Indentation is an option of the inner Gerador, apart from the writer's own Opcoes. Lines end
  // in CRLF and each level takes three spaces.
  w.Gerador.Opcoes.IdentarXML = true;
  w.GerarXml();
  EXPECT_NE(w.XML().find("\r\n   <infNFe versao"), std::string::npos);
  EXPECT_EQ(SchemaNFe().Erros(w.XML()), "");
}

TEST(NFeWriter, TxtOutputIsFilledOnlyWhenAsked) {
  NFe n = NotaValida();
  NFeW w(n);
  w.GerarXml();
  EXPECT_EQ(w.Gerador.ArquivoFormatoTXT, "");
  w.Opcoes.GerarTXTSimultaneamente = true;
  w.GerarXml();
  const std::string& txt = w.Gerador.ArquivoFormatoTXT;
  EXPECT_TRUE(txt.starts_with("A|4.00|NFe" + w.ChaveNFe() + "\r\nB|35|12345678|VENDA DE MERCADORIA|55|1|1234|")) << txt;
  EXPECT_NE(txt.find("\r\nC02|11222333000181\r\n"), std::string::npos);
  EXPECT_NE(txt.find("\r\nH|1|\r\n"), std::string::npos);
  // A line of the text format shows the item's ICMS: 18% of 3.00 is 0.54. Fields that are not
  // informed stay as empty places between bars.
  EXPECT_NE(txt.find("\r\nN02|0|00|3|3.00|18.0000|0.54||\r\n"), std::string::npos);
}

// --- golden files ------------------------------------------------------------------------------

// NFE_W_REGRAVAR_GOLDEN=1 rewrites the files from the current output (then review the diff).
void compararComGolden(const std::string& xml, const std::string& arquivo) {
  // When rewriting is asked for, the file is written before the comparison, so that run compares
  // the output with itself. The added line break must be the same in both statements.
  const std::string caminho = caminhoFixture(arquivo);
  if (const char* r = std::getenv("NFE_W_REGRAVAR_GOLDEN"); r && std::string(r) == "1")
    testsupport::writeFile(caminho, xml + "\n");
  EXPECT_EQ(xml + "\n", lerFixture(arquivo)) << arquivo;
}

TEST(NFeWriterGolden, PlainNFeWithTwoItems) {
  NFe n = NotaValida();
  DetCollectionItem& d = NovoItem(n);
  d.Prod.xProd = "CADERNO 96 FOLHAS";
  d.Prod.cEAN = "7891000000021";
  d.Prod.cEANTrib = "7891000000021";
  d.Imposto.ICMS.CST = cst20;
  d.Imposto.ICMS.pRedBC = Currency::fromDouble(33.33);
  const Escrita e = Escrever(n);
  // The schema check stands apart from the stored file, so regenerating the file does not hide an
  // invalid note. The file can stay fixed because the factory's note has a given numeric code; a
  // drawn one would change the key every run.
  esperarValida(e);
  compararComGolden(e.xml, "nfe_w_nota.xml");
}

TEST(NFeWriterGolden, NFCeInHomologation) {
  NFe n = NFCeValida();
  n.Ide.tpAmb = taHomologacao;
  const Escrita e = Escrever(n);
  esperarValida(e);
  compararComGolden(e.xml, "nfe_w_nfce.xml");
}

TEST(NFeWriterGolden, MaximalNote) {
  NFe n = NotaMaxima();
  // Drawback acts are checked against the current year: left out so the file stays fixed.
  n.Det[0].Prod.DI[0].adi[0].nDraw.clear();
  n.Det[0].Prod.detExport[0].nDraw.clear();
  const Escrita e = Escrever(n);
  esperarValida(e);
  compararComGolden(e.xml, "nfe_w_maxima.xml");
}

}  // namespace
