// The processed note: wrapping a signed note and its protocol as nfeProc, in every mode, and the
// result validating against the official procNFe schema.

#include "fiscal/nfe/proc_nfe.h"

#include <gtest/gtest.h>

#include "fiscal/nfe/arquivo_texto.h"
#include "schema_validation.h"
#include "tests/support/temp_dir.h"

using namespace fiscal;
using namespace fiscal::nfe;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

constexpr const char* kChave = "35240111222333000181550010000001231123456780";

std::string protocolo(const std::string& chave, const std::string& nProt) {
  return "<protNFe versao=\"4.00\"><infProt Id=\"ID" + nProt + "\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4"
         "</verAplic><chNFe>" + chave + "</chNFe><dhRecbto>2024-01-15T10:31:00-03:00</dhRecbto><nProt>" + nProt +
         "</nProt><digVal>q5Fj7Zc1sJ1+m0pG8iQhZ2X3a4E=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da "
         "NF-e</xMotivo></infProt></protNFe>";
}

const char* kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

TEST(ProcNFe, WrapsNoteAndProtocolAndValidatesAgainstTheSchema) {
  ProcNFe p;
  p.Versao = "4.00";
  p.XML_NFe = nfetest::lerFixture("nfe_assinada.xml");
  p.XML_prot = protocolo(kChave, "135240000012345");
  ASSERT_TRUE(p.GerarXML());
  const std::string& xml = p.Gerador.ArquivoFormatoXML;
  EXPECT_TRUE(xml.starts_with(std::string(kDeclaracao) +
                              "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe xmlns="));
  EXPECT_TRUE(xml.ends_with(p.XML_prot + "</nfeProc>"));
  // The note's own declaration does not reach the inside of nfeProc.
  EXPECT_EQ(xml.find("<?xml", 1), std::string::npos);
  EXPECT_EQ(nfetest::validarContraSchema(xml, "procNFe_v4.00.xsd"), "");
}

TEST(ProcNFe, FieldModeComposesAValidProtocolWithEscapedTexts) {
  TempDir dir;
  writeFile(dir / "nfe.xml", nfetest::lerFixture("nfe_assinada.xml"));
  ProcNFe p;
  p.PathNFe = (dir / "nfe.xml").string();
  p.Versao = "4.00";
  p.tpAmb = taHomologacao;
  p.verAplic = "SP_NFE_PL009_V4";
  p.nProt = "135240000012345";
  p.dhRecbto = platform::DateTime(2024, 1, 15, 10, 31, 0);
  p.digVal = "q5Fj7Zc1sJ1+m0pG8iQhZ2X3a4E=";
  p.cStat = 100;
  p.xMotivo = "Autorizado o uso da NF-e <teste & cia>";
  ASSERT_TRUE(p.GerarXML()) << p.Gerador.ListaDeAlertas.front();
  EXPECT_EQ(p.chNFe, kChave);
  const std::string& xml = p.Gerador.ArquivoFormatoXML;
  EXPECT_NE(xml.find("<infProt Id=\"ID135240000012345\"><tpAmb>2</tpAmb>"), std::string::npos);
  EXPECT_NE(xml.find("<dhRecbto>2024-01-15T10:31:00-03:00</dhRecbto>"), std::string::npos);
  EXPECT_NE(xml.find("<xMotivo>Autorizado o uso da NF-e &lt;teste &amp; cia&gt;</xMotivo></infProt>"),
            std::string::npos);
  EXPECT_EQ(xml.find("<cMsg>"), std::string::npos);
  EXPECT_EQ(nfetest::validarContraSchema(xml, "procNFe_v4.00.xsd"), "");
}

TEST(ProcNFe, FieldModeIdAndOlderVersionDate) {
  TempDir dir;
  writeFile(dir / "nfe.xml", nfetest::lerFixture("nfe_assinada.xml"));
  ProcNFe p;
  p.PathNFe = (dir / "nfe.xml").string();
  p.Versao = "2.00";
  p.verAplic = "SVRS2024";  // a shared authority: the state comes from the key
  p.nProt = "ID123";
  p.dhRecbto = platform::DateTime(2010, 5, 1, 8, 0, 0);
  p.cMsg = 5;
  p.xMsg = "msg";
  ASSERT_TRUE(p.GerarXML());
  const std::string& xml = p.Gerador.ArquivoFormatoXML;
  EXPECT_NE(xml.find("<infProt Id=\"ID123\">"), std::string::npos);
  EXPECT_NE(xml.find("<dhRecbto>2010-05-01T08:00:00</dhRecbto>"), std::string::npos);
  EXPECT_NE(xml.find("<cMsg>5</cMsg><xMsg>msg</xMsg>"), std::string::npos);
}

TEST(ProcNFe, ReceiptModeTakesTheProtocolOfTheNotesKey) {
  TempDir dir;
  writeFile(dir / "nfe.xml", nfetest::lerFixture("nfe_assinada.xml"));
  const std::string outro = std::string(kChave).substr(0, 43) + "9";
  writeFile(dir / "ret.xml", std::string("<retConsReciNFe>") + protocolo(outro, "135000000000001") +
                                 protocolo(kChave, "135240000012345") + "</retConsReciNFe>");
  ProcNFe p;
  p.Versao = "4.00";
  p.PathNFe = (dir / "nfe.xml").string();
  p.PathRetConsReciNFe = (dir / "ret.xml").string();
  p.nProt = "stale";
  ASSERT_TRUE(p.GerarXML());
  EXPECT_EQ(p.nProt, "135240000012345");
  EXPECT_EQ(p.XML_prot, protocolo(kChave, "135240000012345"));
  EXPECT_EQ(nfetest::validarContraSchema(p.Gerador.ArquivoFormatoXML, "procNFe_v4.00.xsd"), "");
}

TEST(ProcNFe, SituationModeRebuildsTheProtocol) {
  TempDir dir;
  writeFile(dir / "nfe.xml", nfetest::lerFixture("nfe_assinada.xml"));
  writeFile(dir / "sit.xml",
            std::string("<retConsSitNFe versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>100</cStat>"
                        "<xMotivo>Autorizado</xMotivo><cUF>35</cUF><chNFe>") + kChave +
                "</chNFe><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><dhRecbto>2024-01-15T10:31:00-03:00"
                "</dhRecbto><nProt>135240000012345</nProt><digVal>abc=</digVal><cStat>100</cStat></infProt>"
                "</protNFe></retConsSitNFe>");
  ProcNFe p;
  p.Versao = "4.00";
  p.PathNFe = (dir / "nfe.xml").string();
  p.PathRetConsSitNFe = (dir / "sit.xml").string();
  ASSERT_TRUE(p.GerarXML());
  EXPECT_TRUE(p.XML_prot.starts_with("<protNFe versao=\"4.00\"><infProt Id=\"ID135240000012345\"><tpAmb>2</tpAmb>"
                                     "<verAplic>SP</verAplic><chNFe>35240111222333000181550010000001231123456780"
                                     "</chNFe><dhRecbto>2024-01-15T10:31:00-03:00</dhRecbto>"));
}

TEST(ProcNFe, MissingFilesAreAlertsAndNothingIsWritten) {
  ProcNFe p;
  p.PathNFe = "/no/such/nfe.xml";
  p.PathRetConsReciNFe = "/no/such/ret.xml";
  EXPECT_FALSE(p.GerarXML());
  EXPECT_EQ(p.Gerador.ListaDeAlertas,
            (std::vector<std::string>{
                "TAG: ID:XR04/NFE(NFE) - Arquivo não encontrado.",
                "TAG: ID:XR01/ID/NFE(Numero da chave da NFe) - Nenhum valor informado.",
                "TAG: ID:XR06/PROTOCOLO(PROTOCOLO) - Arquivo não encontrado."}));
  EXPECT_EQ(p.Gerador.ArquivoFormatoXML, "");
}

TEST(ProcNFe, CopyTakesEveryFieldButTheWriter) {
  ProcNFe a;
  a.nProt = "1";
  a.cStat = 100;
  a.XML_prot = "<p/>";
  a.Gerador.ArquivoFormatoXML = "x";
  ProcNFe b(a);
  EXPECT_EQ(b.nProt, "1");
  EXPECT_EQ(b.cStat, 100);
  EXPECT_EQ(b.XML_prot, "<p/>");
  EXPECT_EQ(b.Gerador.ArquivoFormatoXML, "");
}

TEST(ArquivoTexto, ReadsUtf8AndHonoursBomsAndDeclarations) {
  EXPECT_EQ(TextoParaUtf8("\xEF\xBB\xBF" "Ação"), "Ação");
  EXPECT_EQ(TextoParaUtf8("Ação"), "Ação");  // UTF-8 without a mark stays UTF-8
  EXPECT_EQ(TextoParaUtf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>A\xE7\xE3o</a>"),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Ação</a>");
  EXPECT_EQ(TextoParaUtf8("A\xE7\xE3o"), "Ação");  // not UTF-8: an old single-byte file
  EXPECT_EQ(TextoParaUtf8(std::string("\xFF\xFE" "A\0", 4)), "A");
  EXPECT_THROW(CarregarArquivoTexto("/no/such/file.xml"), std::exception);
}

}  // namespace
