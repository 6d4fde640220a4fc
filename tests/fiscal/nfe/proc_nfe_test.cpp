// The processed note: wrapping a signed note and its protocol as nfeProc, in every mode, and the
// result validating against the official procNFe schema.

#include "fiscal/nfe/proc_nfe.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <regex>

#include "fiscal/nfe/arquivo_texto.h"
#include "fiscal/vocabulary/fyxo_exception.h"
#include "schema_validation.h"
#include "tests/support/temp_dir.h"
#include "tests/support/case_name.h"

using namespace fiscal;
using namespace fiscal::nfe;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// This must be the key of the note in nfe_assinada.xml. The builder reads the key from the note,
// and the tests compare it with this constant and use it to match protocols.
constexpr const char* kChave = "35240111222333000181550010000001231123456780";

std::string protocolo(const std::string& chave, const std::string& nProt) {
  // The element declares no namespace; inside nfeProc it takes the default one declared there. The
  // Id is "ID" plus the protocol number, the same form the builder composes when it works from
  // fields.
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
  // Note and protocol are given as texts, so no path is set and the protocol needs no composing.
  p.XML_prot = protocolo(kChave, "135240000012345");
  ASSERT_TRUE(p.GerarXML());
  const std::string& xml = p.Gerador.ArquivoFormatoXML;
  EXPECT_TRUE(xml.starts_with(std::string(kDeclaracao) +
                              "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe xmlns="));
  // A protocol received as text must be copied unchanged up to the closing tag.
  EXPECT_TRUE(xml.ends_with(p.XML_prot + "</nfeProc>"));
  // The note's own declaration does not reach the inside of nfeProc.
  EXPECT_EQ(xml.find("<?xml", 1), std::string::npos);
  // The result is checked against the schema of the processed note, since its root is nfeProc and
  // not NFe.
  EXPECT_EQ(nfetest::validarContraSchema(xml, "procNFe_v4.00.xsd"), "");
}

TEST(ProcNFe, FieldModeComposesAValidProtocolWithEscapedTexts) {
  TempDir dir;
  writeFile(dir / "nfe.xml", nfetest::lerFixture("nfe_assinada.xml"));
  ProcNFe p;
  // With a path to the note but neither a protocol text nor an answer file, the builder composes
  // the protocol from the fields below.
  p.PathNFe = (dir / "nfe.xml").string();
  p.Versao = "4.00";
  p.tpAmb = taHomologacao;
  p.verAplic = "SP_NFE_PL009_V4";
  p.nProt = "135240000012345";
  p.dhRecbto = platform::DateTime(2024, 1, 15, 10, 31, 0);
  p.digVal = "q5Fj7Zc1sJ1+m0pG8iQhZ2X3a4E=";
  p.cStat = 100;
  // The characters '<', '>' and '&' are there to show that field texts are escaped; copied raw
  // they would break the document.
  p.xMotivo = "Autorizado o uso da NF-e <teste & cia>";
  ASSERT_TRUE(p.GerarXML()) << p.Gerador.ListaDeAlertas.front();
  // The test does not set chNFe. The builder takes it from the note and leaves it in the object.
  EXPECT_EQ(p.chNFe, kChave);
  const std::string& xml = p.Gerador.ArquivoFormatoXML;
  EXPECT_NE(xml.find("<infProt Id=\"ID135240000012345\"><tpAmb>2</tpAmb>"), std::string::npos);
  EXPECT_NE(xml.find("<dhRecbto>2024-01-15T10:31:00-03:00</dhRecbto>"), std::string::npos);
  EXPECT_NE(xml.find("<xMotivo>Autorizado o uso da NF-e &lt;teste &amp; cia&gt;</xMotivo></infProt>"),
            std::string::npos);
  // An unset message code leaves its element out instead of writing a zero.
  EXPECT_EQ(xml.find("<cMsg>"), std::string::npos);
  EXPECT_EQ(nfetest::validarContraSchema(xml, "procNFe_v4.00.xsd"), "");
}

TEST(ProcNFe, FieldModeIdAndOlderVersionDate) {
  TempDir dir;
  writeFile(dir / "nfe.xml", nfetest::lerFixture("nfe_assinada.xml"));
  ProcNFe p;
  p.PathNFe = (dir / "nfe.xml").string();
  // The older version changes the date's form: it is written without the time-zone offset that
  // 4.00 carries.
  p.Versao = "2.00";
  p.verAplic = "SVRS2024";  // a shared authority: the state comes from the key
  // A number that already starts with ID must not receive the prefix twice: the expected Id is
  // ID123, not IDID123.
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
  // Differs from the note's key in the last digit only, so a comparison of fewer than 44 digits
  // would accept it.
  const std::string outro = std::string(kChave).substr(0, 43) + "9";
  // The other note's protocol comes first, so a builder that simply took the first one in the
  // receipt would fail.
  writeFile(dir / "ret.xml", std::string("<retConsReciNFe>") + protocolo(outro, "135000000000001") +
                                 protocolo(kChave, "135240000012345") + "</retConsReciNFe>");
  ProcNFe p;
  p.Versao = "4.00";
  p.PathNFe = (dir / "nfe.xml").string();
  p.PathRetConsReciNFe = (dir / "ret.xml").string();
  // A value left in the field must give way to the number found in the receipt.
  p.nProt = "stale";
  ASSERT_TRUE(p.GerarXML());
  EXPECT_EQ(p.nProt, "135240000012345");
  // The matching protocol is taken out of the answer exactly as it stands there, not composed
  // again.
  EXPECT_EQ(p.XML_prot, protocolo(kChave, "135240000012345"));
  EXPECT_EQ(nfetest::validarContraSchema(p.Gerador.ArquivoFormatoXML, "procNFe_v4.00.xsd"), "");
}

constexpr const char* kSituacaoInicio =
    "<retConsSitNFe versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>100</cStat>"
    "<xMotivo>Autorizado</xMotivo><cUF>35</cUF><chNFe>";

// A protocol-query answer; `mensagem` goes inside its infProt after cStat.
std::string situacao(const std::string& mensagem = "") {
  // The inner infProt has no Id, verAplic, chNFe or xMotivo. These have to be supplied from
  // elsewhere when the protocol is rebuilt, which the outer part of the answer makes possible.
  return std::string(kSituacaoInicio) + kChave +
         "</chNFe><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><dhRecbto>2024-01-15T10:31:00-03:00"
         "</dhRecbto><nProt>135240000012345</nProt><digVal>abc=</digVal><cStat>100</cStat>" +
         mensagem + "</infProt></protNFe></retConsSitNFe>";
}

TEST(ProcNFe, SituationModeRebuildsTheProtocol) {
  TempDir dir;
  writeFile(dir / "nfe.xml", nfetest::lerFixture("nfe_assinada.xml"));
  // Unlike the receipt, this answer cannot be copied: the protocol is rebuilt. Application version
  // and reason match the outer values, SP and Autorizado, and the Id is formed from the protocol
  // number.
  writeFile(dir / "sit.xml", situacao());
  ProcNFe p;
  p.Versao = "4.00";
  p.PathNFe = (dir / "nfe.xml").string();
  p.PathRetConsSitNFe = (dir / "sit.xml").string();
  ASSERT_TRUE(p.GerarXML());
  // Without a message in the answer, cMsg and xMsg are left out.
  EXPECT_EQ(p.XML_prot,
            "<protNFe versao=\"4.00\"><infProt Id=\"ID135240000012345\"><tpAmb>2</tpAmb><verAplic>SP</verAplic>"
            "<chNFe>35240111222333000181550010000001231123456780</chNFe><dhRecbto>2024-01-15T10:31:00-03:00"
            "</dhRecbto><nProt>135240000012345</nProt><digVal>abc=</digVal><cStat>100</cStat><xMotivo>Autorizado"
            "</xMotivo></infProt></protNFe>");
  EXPECT_EQ(nfetest::validarContraSchema(p.Gerador.ArquivoFormatoXML, "procNFe_v4.00.xsd"), "");
}

// The note written with a namespace prefix on every element of its own (the signature keeps its
// default namespace), as some issuing programs write it.
std::string comPrefixo(const std::string& nota) {
  // Marks where the prefixing stops. If the note has no signature this is npos, and then every
  // element gets the prefix.
  const size_t assinatura = nota.find("<Signature");
  std::string out;
  for (size_t i = 0; i < nota.size(); ++i) {
    out += nota[i];
    // Text and attributes are copied as they are; only a '<' leads further. From the signature on,
    // tags are left alone except the final </NFe>, which must match its prefixed start tag.
    if (nota[i] != '<' || (i >= assinatura && nota.compare(i, 6, "</NFe>") != 0)) continue;
    // In a closing tag the prefix goes after the slash, so the slash is copied and skipped first:
    // </ide> becomes </nfe:ide>.
    if (nota[i + 1] == '/') out += nota[++i];
    // The test for a letter keeps the XML declaration out, because '?' follows its '<'.
    if (std::isalpha(static_cast<unsigned char>(nota[i + 1]))) out += "nfe:";
  }
  const std::string padrao = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
  // Only the first declaration is turned into a prefixed one, the one on the note element. The
  // text must contain it, since replace throws when given npos.
  out.replace(out.find(padrao), padrao.size(), "xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\"");
  return out;
}

// The note element of a note text: from its start tag through "NFe>" (prefix or not).
std::string elementoDaNota(const std::string& nota) {
  // The two spellings are mutually exclusive at the start tag, so the prefixed one is tried first.
  // The last "NFe>" ends the closing tag in both, and the 4 added to its position is its length:
  // for <NFe>x</NFe> it is found at 8 and 12 characters are taken.
  const size_t ini = nota.find(nota.find("<nfe:NFe") != std::string::npos ? "<nfe:NFe" : "<NFe");
  const size_t fim = nota.rfind("NFe>");
  return nota.substr(ini, fim + 4 - ini);
}

// Every mode of the builder, each over the note as the signer writes it and over the same note
// written with a prefix: the document is valid against the official schema and carries the note
// element byte for byte.
struct ModoProc {
  const char* nome;
  // Puts the note and the protocol where the mode expects them. Files go into the directory passed
  // in, which must still exist when GerarXML reads them.
  std::function<void(ProcNFe&, const TempDir&, const std::string& nota)> preparar;
};

const ModoProc kModos[] = {
    {"web services",
     [](ProcNFe& p, const TempDir&, const std::string& nota) {
       // The only mode without files; the directory is not used.
       p.XML_NFe = nota;
       p.XML_prot = protocolo(kChave, "135240000012345");
     }},
    {"fields",
     [](ProcNFe& p, const TempDir& dir, const std::string& nota) {
       writeFile(dir / "nfe.xml", nota);
       p.PathNFe = (dir / "nfe.xml").string();
       // These fields take the place of a protocol text: no answer file is named, and the key is
       // left for the builder to find in the note.
       p.verAplic = "SP_NFE_PL009_V4";
       p.nProt = "135240000012345";
       p.dhRecbto = platform::DateTime(2024, 1, 15, 10, 31, 0);
       p.cStat = 100;
       p.xMotivo = "Autorizado o uso da NF-e";
     }},
    {"receipt query",
     [](ProcNFe& p, const TempDir& dir, const std::string& nota) {
       writeFile(dir / "nfe.xml", nota);
       writeFile(dir / "ret.xml", "<retConsReciNFe>" + protocolo(kChave, "135240000012345") + "</retConsReciNFe>");
       p.PathNFe = (dir / "nfe.xml").string();
       p.PathRetConsReciNFe = (dir / "ret.xml").string();
     }},
    {"protocol query",
     [](ProcNFe& p, const TempDir& dir, const std::string& nota) {
       writeFile(dir / "nfe.xml", nota);
       writeFile(dir / "sit.xml", situacao());
       p.PathNFe = (dir / "nfe.xml").string();
       p.PathRetConsSitNFe = (dir / "sit.xml").string();
     }},
    {"protocol query with the authority's message",
     [](ProcNFe& p, const TempDir& dir, const std::string& nota) {
       writeFile(dir / "nfe.xml", nota);
       // The message stands inside infProt after the status, and the rebuilt protocol must still
       // be valid with it.
       writeFile(dir / "sit.xml", situacao("<cMsg>7</cMsg><xMsg>Mensagem da SEFAZ</xMsg>"));
       p.PathNFe = (dir / "nfe.xml").string();
       p.PathRetConsSitNFe = (dir / "sit.xml").string();
     }},
};

// Carries no state; it only ties the table of modes to the parameterized test.
class ModoDoProcesso : public testing::TestWithParam<ModoProc> {};

TEST_P(ModoDoProcesso, WritesAValidProcessedNoteWhateverTheNotesPrefix) {
  const std::string assinada = nfetest::lerFixture("nfe_assinada.xml");
  for (const std::string& nota : {assinada, comPrefixo(assinada)}) {
    SCOPED_TRACE(nota.substr(0, 60));
    // Created inside the loop, so the second form of the note does not find files written for the
    // first.
    TempDir dir;
    ProcNFe p;
    p.Versao = "4.00";
    // The mode fills the builder before GerarXML; the version is common to all modes and is set
    // outside the table.
    GetParam().preparar(p, dir, nota);
    ASSERT_TRUE(p.GerarXML()) << p.Gerador.ListaDeAlertas.front();
    const std::string& xml = p.Gerador.ArquivoFormatoXML;
    EXPECT_EQ(nfetest::validarContraSchema(xml, "procNFe_v4.00.xsd"), "");
    // The note has to be followed at once by the protocol. Looking for the note's own bytes proves
    // that it was not parsed and written again, which could break its signature.
    EXPECT_NE(xml.find(elementoDaNota(nota) + "<protNFe"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Modos, ModoDoProcesso, testing::ValuesIn(kModos),
                         testsupport::nomeDoCaso<ModoProc>);

// A note text that holds no note element able to stand inside nfeProc is an alert, never a
// document built around a broken note.
TEST(ProcNFe, ANoteTextWithoutACompleteNoteElementIsAnAlert) {
  // The broken texts are made from the good fixture, so each differs from a usable note only by
  // the fault under test.
  const std::string assinada = nfetest::lerFixture("nfe_assinada.xml");
  const std::string prefixada = comPrefixo(assinada);
  // In the second text the elements use the prefix x, declared on the outer nfeProc alone. Cut out
  // of there, the note would use an undeclared prefix. The note's own start tag still declares
  // nfe, because the replacement looks for "nfe:" and the declaration has "nfe=".
  const std::string casos[] = {
      assinada.substr(0, assinada.size() / 2),  // cut short
      "<x:nfeProc xmlns:x=\"http://www.portalfiscal.inf.br/nfe\">" +
          std::regex_replace(prefixada.substr(prefixada.find("<nfe:NFe")), std::regex("nfe:"), "x:") +
          "</x:nfeProc>",  // the prefix is declared outside the note element
      "<nota>sem NFe</nota>",
  };
  for (const std::string& nota : casos) {
    SCOPED_TRACE(nota.substr(0, 60));
    ProcNFe p;
    p.Versao = "4.00";
    p.XML_NFe = nota;
    // The protocol is a good one, so the single alert expected below can come only from the note.
    p.XML_prot = protocolo(kChave, "135240000012345");
    EXPECT_FALSE(p.GerarXML());
    EXPECT_EQ(p.Gerador.ListaDeAlertas, std::vector<std::string>{"TAG: ID:XR04/NFE(NFE) - Conteúdo inválido."});
    // A failed generation leaves no partial text that a caller could store by mistake.
    EXPECT_EQ(p.Gerador.ArquivoFormatoXML, "");
  }
}

// Answers that authorize nothing leave nothing to wrap: an alert, and no document.
TEST(ProcNFe, AnswersWithoutAProtocolNumberAreAlerts) {
  // The second answer has status 100 and the note's key in its outer part, and still holds no
  // protNFe. The status alone must not be taken as an authorization to wrap.
  const struct {
    const char* arquivo;
    std::string resposta;
  } casos[] = {
      {"ret.xml", "<retConsReciNFe><cStat>104</cStat></retConsReciNFe>"},
      {"sit.xml", std::string(kSituacaoInicio) + kChave + "</chNFe></retConsSitNFe>"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.arquivo);
    TempDir dir;
    writeFile(dir / "nfe.xml", nfetest::lerFixture("nfe_assinada.xml"));
    writeFile(dir / caso.arquivo, caso.resposta);
    ProcNFe p;
    p.Versao = "4.00";
    p.PathNFe = (dir / "nfe.xml").string();
    (std::string(caso.arquivo) == "ret.xml" ? p.PathRetConsReciNFe : p.PathRetConsSitNFe) =
        (dir / caso.arquivo).string();
    EXPECT_FALSE(p.GerarXML());
    // Both kinds of answer end in the same alert about the protocol number, and in no other.
    EXPECT_EQ(p.Gerador.ListaDeAlertas,
              std::vector<std::string>{"TAG: ID:XR01/PROTOCOLO/NFe(Numero do protocolo) - Nenhum valor informado."});
    EXPECT_EQ(p.Gerador.ArquivoFormatoXML, "");
  }
}

TEST(ProcNFe, MissingFilesAreAlertsAndNothingIsWritten) {
  ProcNFe p;
  p.PathNFe = "/no/such/nfe.xml";
  p.PathRetConsReciNFe = "/no/such/ret.xml";
  EXPECT_FALSE(p.GerarXML());
  // The builder does not stop at the first problem: the missing note, the key that cannot be read
  // without it and the missing receipt are reported together, in this order.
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
  // The copy takes over the data but starts with a writer of its own, so text already generated by
  // the source does not appear in it.
  ProcNFe b(a);
  EXPECT_EQ(b.nProt, "1");
  EXPECT_EQ(b.cStat, 100);
  EXPECT_EQ(b.XML_prot, "<p/>");
  EXPECT_EQ(b.Gerador.ArquivoFormatoXML, "");
}

TEST(ArquivoTexto, ReadsUtf8AndHonoursBomsAndDeclarations) {
  // The literal is split because a hexadecimal escape takes in every hexadecimal digit that
  // follows, and 'A' is one. The mark itself is removed from the result.
  EXPECT_EQ(TextoParaUtf8("\xEF\xBB\xBF" "Ação"), "Ação");
  EXPECT_EQ(TextoParaUtf8("Ação"), "Ação");  // UTF-8 without a mark stays UTF-8
  // The bytes are converted, but the declaration is kept word for word, so the returned text still
  // names ISO-8859-1 although it is now UTF-8.
  EXPECT_EQ(TextoParaUtf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>A\xE7\xE3o</a>"),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Ação</a>");
  EXPECT_EQ(TextoParaUtf8("A\xE7\xE3o"), "Ação");  // not UTF-8: an old single-byte file
  // FF FE marks UTF-16 with the low byte first, so 41 00 is the letter A. The length is given
  // explicitly because the text contains a zero byte, at which a plain C string would end.
  EXPECT_EQ(TextoParaUtf8(std::string("\xFF\xFE" "A\0", 4)), "A");
  EXPECT_THROW(CarregarArquivoTexto("/no/such/file.xml"), std::exception);
  // A marked UTF-8 file is held to UTF-8 too: a stray single-byte character inside it is read as
  // Windows-1252 rather than kept as a broken byte.
  EXPECT_EQ(TextoParaUtf8("\xEF\xBB\xBF" "A\xE7\xE3o \xC3\x89"), "Ação É");
}

TEST(ArquivoTexto, RefusesAFileLargerThanAnyFiscalDocumentBeforeReadingIt) {
  TempDir dir;
  const auto caminho = dir / "enorme.xml";
  // The file must exist before resize_file can extend it; the added part reads as zero bytes.
  writeFile(caminho, "<NFe/>");
  std::filesystem::resize_file(caminho, kTamanhoMaximoArquivo);  // sparse: no real disk use
  // The limit itself is still accepted: 67108864 bytes, or 64 times 1024 times 1024. One byte more
  // is refused.
  EXPECT_EQ(CarregarArquivoTexto(caminho.string()).size(), kTamanhoMaximoArquivo);
  std::filesystem::resize_file(caminho, kTamanhoMaximoArquivo + 1);
  // The exception is caught by hand because its text is checked too: it must give the path, the
  // actual size and the limit. An exception of another type is not caught here and fails the test.
  try {
    CarregarArquivoTexto(caminho.string());
    FAIL() << "a file past the limit was read";
  } catch (const EFyxoException& e) {
    EXPECT_EQ(std::string(e.what()), "Arquivo grande demais: \"" + caminho.string() + "\" (67108865 bytes; o limite "
                                     "é de 67108864 bytes)");
  }
}

}  // namespace
