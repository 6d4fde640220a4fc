// The processed-document record: building from the texts given, from a receipt
// reply file, from a situation reply file and from its own fields, and its
// failures.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "fiscal/webservices/services/proc_dfe.h"
#include "tests/support/temp_dir.h"

namespace fiscal::webservices {
namespace {

const std::string kNs = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
const std::string kChave = "35240511222333000181550010000012341123456780";
// Differs from kChave in the leading state code alone: 35 is São Paulo and 51 is Mato Grosso,
// which the receipt and offset tests rely on.
const std::string kChaveMT = "51240511222333000181550010000012341123456780";

ProcDFe novo() { return ProcDFe("4.00", kNs, "nfeProc", "NFe"); }

// The XML declaration at the front has to be dropped when the note is wrapped, since XML allows it
// just at the start of a document.
std::string nota(const std::string &chave) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe "
         "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe" +
         chave + "\" versao=\"4.00\"><ide/></infNFe></NFe>";
}

std::string prot(const std::string &chave, const std::string &nProt) {
  return "<protNFe versao=\"4.00\"><infProt><chNFe>" + chave +
         "</chNFe><nProt>" + nProt +
         "</nProt><cStat>100</cStat></infProt></protNFe>";
}

class ProcDFeArquivos : public testing::Test {
protected:
  testsupport::TempDir pasta;
  std::string arquivo(const std::string &nome, const std::string &texto) {
    testsupport::writeFile(pasta / nome, texto);
    return (pasta / nome).string();
  }
};

TEST(ProcDFeTexts, TheGivenTextsAreWrappedWithoutReadingAnyFile) {
  ProcDFe p = novo();
  // Reading this path would raise "Arquivo não encontrado", so getting a document back shows that
  // XML_DFe takes precedence over it.
  p.PathDFe = "/nao/existe.xml";
  p.XML_DFe = nota(kChave);
  p.XML_prot = prot(kChave, "135240000000001");
  EXPECT_EQ(
      p.GerarXML(),
      "<nfeProc " + kNs +
          " versao=\"4.00\"><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
          "<infNFe Id=\"NFe" +
          kChave + "\" versao=\"4.00\"><ide/></infNFe></NFe>" +
          prot(kChave, "135240000000001") + "</nfeProc>");
  ProcDFe soProtocolo = novo();
  soProtocolo.XML_prot = prot(kChave, "1");
  // With a protocol but neither a note's text nor a path to one, the result is empty and nothing
  // is raised.
  EXPECT_EQ(soProtocolo.GerarXML(), "");

  // A copy builds the same document when made alike.
  ProcDFe copia = novo();
  copia.Assign(p);
  EXPECT_EQ(copia.GerarXML(), p.GerarXML());
  ProcDFe outra("4.00", kNs, "cteProc", "CTe");
  outra.Assign(p);
  // A record constructed for cteProc and CTe does not become an nfeProc one through Assign: its
  // output still differs from p's.
  EXPECT_NE(outra.GerarXML(), p.GerarXML());
}

// What is wrapped is carried as received: the note's element and the protocol keep their bytes
// (quotes, spacing, references), so a signature over them still holds.
TEST(ProcDFeTexts, TheNoteAndTheProtocolAreCarriedAsWritten) {
  // The single quotes, the attribute order and the line break before the closing bracket are
  // details that parsing the note and writing it out again could change.
  const std::string nfe =
      "<NFe xmlns='http://www.portalfiscal.inf.br/nfe'>\n  <infNFe versao='4.00' "
      "Id='NFe" + kChave + "'><ide><natOp>A &amp; B</natOp></ide></infNFe\n></NFe>";
  ProcDFe p = novo();
  // An earlier nfeProc around it, and a commented-out note before it.
  p.XML_DFe = "<?xml version='1.0'?><!-- <NFe xmlns=\"x\">falsa</NFe> --><nfeProc " + kNs +
              " versao='4.00'>" + nfe + "</nfeProc>";
  p.XML_prot = "<protNFe versao='4.00'><infProt><xMotivo>d'a</xMotivo></infProt></protNFe>";
  // The wrapper is built afresh with double quotes, while what lies inside stays as given; the old
  // nfeProc and the commented-out note are gone.
  EXPECT_EQ(p.GerarXML(), "<nfeProc " + kNs + " versao=\"4.00\">" + nfe + p.XML_prot + "</nfeProc>");

  // A text that is not a well-formed document wraps nothing.
  ProcDFe quebrado = novo();
  // Cuts the six characters of the closing NFe tag, leaving the element open.
  quebrado.XML_DFe = nota(kChave).substr(0, nota(kChave).size() - 6);
  quebrado.XML_prot = prot(kChave, "1");
  EXPECT_EQ(quebrado.GerarXML(), "");
}

TEST_F(ProcDFeArquivos, AReceiptReplyGivesTheProtocolOfTheNotesKey) {
  ProcDFe p = novo();
  p.PathDFe = arquivo("nota.xml", nota(kChave));
  // The other key's protocol comes first, so taking the first protNFe instead of matching chNFe
  // would give 151240000000009.
  p.PathRetConsReciDFe =
      arquivo("recibo.xml",
              "<retConsReciNFe " + kNs + " versao=\"4.00\"><cStat>104</cStat>" +
                  prot(kChaveMT, "151240000000009") +
                  prot(kChave, "135240000000001") + "</retConsReciNFe>");
  const std::string xml = p.GerarXML();
  EXPECT_EQ(p.nProt, "135240000000001");
  EXPECT_NE(xml.find("<nProt>135240000000001</nProt>"), std::string::npos)
      << xml;
  EXPECT_EQ(xml.find("151240000000009"), std::string::npos);

  ProcDFe quebrado = novo();
  quebrado.PathDFe = p.PathDFe;
  quebrado.PathRetConsReciDFe =
      arquivo("quebrado.xml", "<retConsReciNFe><protNFe>");
  // A malformed reply file gives an empty document without raising, unlike a missing one.
  EXPECT_EQ(quebrado.GerarXML(), "");
}

TEST_F(ProcDFeArquivos, ACancellationInASituationReplyIsRewrittenAsInfProt) {
  ProcDFe p = novo();
  p.PathDFe = arquivo("nota.xml", nota(kChave));
  // The reply has no protNFe, so the protocol is assembled from two levels: dhRecbto and nProt
  // come from infCanc, the other values from the outer element.
  p.PathRetConsSitDFe = arquivo(
      "sit.xml", "<retConsSitNFe><tpAmb>2</tpAmb><verAplic>SP</"
                 "verAplic><cStat>101</cStat><xMotivo>Cancelada</xMotivo>"
                 "<chNFe>" +
                     kChave +
                     "</chNFe><infCanc><dhRecbto>2024-05-10T12:00:00-03:00</"
                     "dhRecbto><nProt>"
                     "135240000000777</nProt></infCanc></retConsSitNFe>");
  const std::string xml = p.GerarXML();
  // The Id is "ID" followed by the protocol number. digVal, cMsg and xMsg have no source in the
  // reply but are still written, empty.
  EXPECT_NE(
      xml.find("<protNFe versao=\"4.00\"><infProt "
               "Id=\"ID135240000000777\"><tpAmb>2</tpAmb><verAplic>SP"
               "</verAplic><chNFe>" +
               kChave +
               "</chNFe><dhRecbto>2024-05-10T12:00:00-03:00</dhRecbto><nProt>"
               "135240000000777</nProt><digVal></digVal><cStat>101</"
               "cStat><xMotivo>Cancelada</xMotivo>"
               "<cMsg></cMsg><xMsg></xMsg></infProt></protNFe></nfeProc>"),
      std::string::npos)
      << xml;
}

TEST_F(ProcDFeArquivos, OwnFieldsTakeTheOffsetOfTheAuthoritysState) {
  struct Caso {
    const char *verAplic;
    const char *fuso;
  };
  // A virtual authority answers in the key's state (Mato Grosso, -04:00); any
  // other in its own.
  for (const Caso caso :
       {Caso{"SVRS202401", "-04:00"}, Caso{"SP_NFE_PL009", "-03:00"}}) {
    SCOPED_TRACE(caso.verAplic);
    ProcDFe p = novo();
    p.PathDFe = arquivo("mt.xml", nota(kChaveMT));
    p.verAplic = caso.verAplic;
    p.tpAmb = xmlbase::taHomologacao;
    // The dots are removed before use, so both the Id and nProt carry 151240000000009.
    p.nProt = "151.240.000.000.009";
    // Holds no offset; the suffix is derived from a state. The key is from Mato Grosso in both
    // cases, yet SP_NFE_PL009 gives -03:00 because that authority answers in its own time.
    p.dhRecbto = platform::DateTime(2024, 5, 10, 10, 20, 30);
    p.cStat = 100;
    const std::string xml = p.GerarXML();
    // The test leaves chDFe unset: GerarXML fills it from the note's Id, without the NFe prefix.
    EXPECT_EQ(p.chDFe, kChaveMT);
    EXPECT_NE(
        xml.find(
            "<infProt Id=\"ID151240000000009\"><tpAmb>2</tpAmb><verAplic>" +
            std::string(caso.verAplic) + "</verAplic><chNFe>" + kChaveMT +
            "</chNFe><dhRecbto>2024-05-10T10:20:30" + caso.fuso +
            "</dhRecbto><nProt>151240000000009</nProt>"),
        std::string::npos)
        << xml;
  }
}

TEST_F(ProcDFeArquivos, AMissingFileOrKeyIsAGeneralError) {
  // Turns the outcome into text that can be compared directly. The marker means the call did not
  // raise, and an exception of another type escapes and fails the test.
  auto falha = [](ProcDFe &p) -> std::string {
    try {
      p.GerarXML();
    } catch (const std::runtime_error &e) {
      return e.what();
    }
    return "(nada lançado)";
  };
  ProcDFe semArquivo = novo();
  semArquivo.PathDFe = (pasta / "falta.xml").string();
  EXPECT_EQ(falha(semArquivo), "Arquivo não encontrado");

  ProcDFe semChave = novo();
  semChave.PathDFe = arquivo(
      "semchave.xml", "<NFe xmlns=\"x\"><infNFe versao=\"4.00\"/></NFe>");
  EXPECT_EQ(falha(semChave), "Numero da chave da DFe:Nenhum valor informado");

  // The note is readable here, so the error comes from the reply's path: a named file that is
  // absent raises instead of being skipped.
  ProcDFe semResposta = novo();
  semResposta.PathDFe = arquivo("nota.xml", nota(kChave));
  semResposta.PathRetConsSitDFe = (pasta / "falta.xml").string();
  EXPECT_EQ(falha(semResposta), "Arquivo não encontrado");
}

} // namespace
} // namespace fiscal::webservices
