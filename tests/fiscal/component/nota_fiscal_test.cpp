/*
 * Tests a single note through its life: presetting, generating, naming, signing, validating,
 * reading, mailing and printing. Most tests use a fake signing facade that records its calls and
 * the texts it was given, so they can check both the result and whether a step ran at all. The
 * note keeps an original and a signed text, and many cases turn on when one is regenerated from
 * the other. File names follow the note's key unless the note already has a name.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "fiscal/component/xml_utf8.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "fiscal/webservices/security/c14n_subconjunto.h"
#include "tests/fiscal/component/componente_teste.h"
#include "tests/fiscal/component/mail/mime_reader.h"
#include "tests/support/case_name.h"
#include "tests/support/smtp_sink.h"

namespace fiscal::teste {
namespace {

namespace fs = std::filesystem;
using testsupport::readFile;

const std::string Decl(kDeclaracaoUTF8);

// The canonical form of the first element `nome` of a document.
std::string canonico(const std::string& xml, const char* nome) {
  // Parses from memory with network access disabled. Failures come back as bracketed text instead
  // of an exception, so a mismatch shows up readably in the comparison.
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
  if (!doc) return "(not XML)";
  // Depth-first search over siblings and children, matching the local name whatever the prefix. A
  // std::function is used because the lambda calls itself.
  std::function<xmlNodePtr(xmlNodePtr)> achar = [&](xmlNodePtr n) -> xmlNodePtr {
    for (; n; n = n->next) {
      if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome)) return n;
      if (xmlNodePtr f = achar(n->children)) return f;
    }
    return nullptr;
  };
  xmlNodePtr no = achar(xmlDocGetRootElement(doc));
  std::string c = no ? webservices::CanonicoSubconjunto(no) : "(no " + std::string(nome) + ")";
  // The canonical text is already copied into c, so the tree it came from can be freed.
  xmlFreeDoc(doc);
  return c;
}

// Turns an exception into its message, so one EXPECT_EQ checks both that something was thrown and
// what it said. A call that throws nothing gives "(no exception)", which fails the comparison.
template <class F>
std::string mensagemDe(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no exception)";
}

using NotaFiscalTest = ComponenteTeste;

// The settings and the printer have to be in place before Add(), because the new note's values are
// read right after it. Model 65 comes from moNFCe, and the print type from the linked printer.
TEST_F(NotaFiscalTest, ANewNFCeNoteIsPresetFromTheSettingsAndThePrinter) {
  auto& c = nfe.Configuracoes();
  c.Geral().setModeloDF(moNFCe);
  c.Geral().setVersaoDF(ve400);
  c.Geral().setFormaEmissao(teOffLine);
  c.WebServices().setAmbiente(taHomologacao);
  impressora.tipo = tiNFCe;
  nfe.SetDANFE(&impressora);

  const nfe::NFe& n = nfe.NotasFiscais().Add().NFe();
  EXPECT_EQ(n.Ide.modelo, 65);
  EXPECT_EQ(n.Ide.tpNF, tnSaida);
  EXPECT_EQ(n.Ide.indPag, ipVista);
  EXPECT_EQ(n.Ide.verProc, "FyxoNFe");
  EXPECT_EQ(n.Ide.tpAmb, taHomologacao);
  EXPECT_EQ(n.Ide.tpEmis, teOffLine);
  EXPECT_EQ(n.Ide.tpImp, tiNFCe);
  EXPECT_DOUBLE_EQ(n.infNFe.Versao, 4.0);
  EXPECT_EQ(n.Emit.EnderEmit.xPais, "BRASIL");
  EXPECT_EQ(n.Emit.EnderEmit.cPais, 1058);
  EXPECT_EQ(n.Emit.EnderEmit.nro, "SEM NUMERO");
  EXPECT_EQ(n.Dest.EnderDest.xPais, "BRASIL");
  EXPECT_EQ(n.Dest.EnderDest.cPais, 1058);
  // Unlinks the printer so the component does not keep a pointer to it beyond the test.
  nfe.SetDANFE(nullptr);
}

// One input text, the text the note should then hold, and whether that text counts as signed.
struct CasoTexto {
  const char* nome;
  std::string entrada;
  std::string original;
  bool assinada;
};

class XMLOriginalRegras : public ComponenteTeste, public testing::WithParamInterface<CasoTexto> {};

TEST_P(XMLOriginalRegras, HoldsTheTextAsUTF8AndTheSignedTextOnlyWhenSigned) {
  NotaFiscal& n = nfe.NotasFiscais().Add();
  // An earlier signed text that must not survive: setting the original has to replace or discard
  // it, or "old" would come back from XMLAssinado below.
  n.SetXMLAssinado("old");
  n.SetXMLOriginal(GetParam().entrada);
  EXPECT_EQ(n.XMLOriginal(), GetParam().original);
  // Reading the signed text of an unsigned note signs it first.
  const std::string assinado = n.XMLAssinado();
  // The facade's list grows by one for each signing, so its size tells whether reading the text
  // triggered one.
  EXPECT_EQ(fabrica.facade->assinados.size(), GetParam().assinada ? 0u : 1u);
  if (GetParam().assinada) {
    EXPECT_EQ(assinado, GetParam().original);
  }
}

// In the ISO-8859-1 case the single byte C7 (Ç) must become the UTF-8 pair C3 87, and the
// declaration is changed with it. The signature is recognised whatever its letter case and also
// inside an nfeProc wrapper.
INSTANTIATE_TEST_SUITE_P(
    Casos, XMLOriginalRegras,
    testing::Values(CasoTexto{"bare text gets the declaration", "<NFe/>", Decl + "<NFe/>", false},
                    CasoTexto{"a UTF-8 declaration is kept", "<?xml version='1.0' encoding='utf-8'?><NFe/>",
                              "<?xml version='1.0' encoding='utf-8'?><NFe/>", false},
                    CasoTexto{"another declaration is replaced",
                              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><NFe>\xC7</NFe>",
                              Decl + "<NFe>\xC3\x87</NFe>", false},
                    CasoTexto{"a signature in any case makes it signed", "<NFe><SIGNATURE/></NFe>",
                              Decl + "<NFe><SIGNATURE/></NFe>", true},
                    CasoTexto{"a signed processed note", "<nfeProc><NFe><Signature xmlns=\"x\"/></NFe></nfeProc>",
                              Decl + "<nfeProc><NFe><Signature xmlns=\"x\"/></NFe></nfeProc>", true}),
    testsupport::nomeDoCaso<CasoTexto>);

// The first GerarXML fixes the key for number 10. Generating again with the same key leaves the
// loaded name alone, while changing the number to 11 changes the key and therefore the name, but
// not the folder.
TEST_F(NotaFiscalTest, NomeArqStaysForAnUnchangedKeyAndFollowsANewKeyInTheSameFolder) {
  NotaFiscal& n = notaValida(10);
  n.GerarXML();
  const std::string pasta = (raiz / "carregadas").string();
  n.SetNomeArq(pasta + "/original.xml");
  n.GerarXML();
  EXPECT_EQ(n.NomeArq(), pasta + "/original.xml");

  n.NFe().Ide.nNF = 11;
  n.GerarXML();
  EXPECT_EQ(n.NomeArq(), pasta + "/" + n.NumID() + "-nfe.xml");
  // NumID is the bare 44-digit key, without the "NFe" prefix that the signature's URI carries.
  EXPECT_EQ(n.NumID().size(), 44u);
}

TEST_F(NotaFiscalTest, FileNamesFollowTheKeyTheGivenFolderOrTheNotesFolder) {
  NotaFiscal& n = nfe.NotasFiscais().Add();
  // A note without a key has nothing to build a name from, so the call raises instead of returning
  // a partial name.
  EXPECT_EQ(mensagemDe([&] { n.CalcularNomeArquivo(); }), "ID Inválido. Impossível Salvar XML");

  NotaFiscal& v = notaValida();
  // The stream starts with leftover text to show that GravarStream replaces the content and does
  // not append to it.
  std::stringstream xml("restos");
  EXPECT_TRUE(v.GravarStream(xml));  // generated first
  EXPECT_EQ(xml.str(), v.XMLOriginal());
  EXPECT_EQ(xml.str().rfind(Decl, 0), 0u);
  const std::string nome = v.NumID() + "-nfe.xml";
  // A bare name is joined to the given folder, a name with its own path ignores that folder, and
  // an empty name falls back to the key. The slash at the end of "/pasta/" is not doubled.
  EXPECT_EQ(v.CalcularNomeArquivoCompleto("x.xml", "/pasta"), "/pasta/x.xml");
  EXPECT_EQ(v.CalcularNomeArquivoCompleto("/outra/x.xml", "/pasta"), "/outra/x.xml");
  EXPECT_EQ(v.CalcularNomeArquivoCompleto("", "/pasta/"), "/pasta/" + nome);
  const std::string completo = v.CalcularNomeArquivoCompleto();
  EXPECT_EQ(fs::path(completo).filename().string(), nome);
  EXPECT_EQ(completo.rfind((raiz / "notas").string(), 0), 0u) << completo;
  // The folder must exist once the name has been returned, although this test saves no file.
  EXPECT_TRUE(fs::is_directory(fs::path(completo).parent_path()));
}

// The expected urlChave flag says whether the layout carries that field: 4.00 does, 3.10 does not.
struct CasoAssinaturaNFCe {
  const char* nome;
  TpcnVersaoDF versao;
  bool urlChave;
};

class AssinarNFCe : public ComponenteTeste, public testing::WithParamInterface<CasoAssinaturaNFCe> {};

// The QR code is added after signing, which is sound only if it leaves the signed element
// untouched. The test compares the text handed to the signer with the file saved at the end.
TEST_P(AssinarNFCe, AddsTheQRCodeOutsideTheSignedPartAndSavesTheSignedText) {
  auto& c = nfe.Configuracoes();
  c.Geral().setModeloDF(moNFCe);
  c.Geral().setVersaoDF(GetParam().versao);
  c.WebServices().setAmbiente(taHomologacao);
  c.Arquivos().setSalvar(true);

  NotaFiscal& n = nfe.NotasFiscais().Add();
  n.NFe() = nfetest::NFCeValida();
  n.NFe().infNFe.Versao = VersaoDFToDbl(GetParam().versao);
  // Cleared so that the QR data and signature found afterwards can only come from Assinar.
  n.NFe().infNFeSupl = {};
  semAssinatura(n.NFe());

  n.Assinar();

  const nfe::NFe& t = n.NFe();
  // The fake signer writes fixed values. Finding them in the note's data shows that the signed XML
  // was read back into the model.
  EXPECT_EQ(t.signature.DigestValue, kDigestFixo);
  EXPECT_EQ(t.signature.SignatureValue, kSignatureFixa);
  EXPECT_EQ(t.signature.X509Certificate, kCertificadoFixo);
  // The reference points to the infNFe Id, which is "NFe" followed by the key.
  EXPECT_EQ(t.signature.URI, "#NFe" + n.NumID());
  EXPECT_NE(t.infNFeSupl.qrCode.find(n.NumID()), std::string::npos) << t.infNFeSupl.qrCode;
  EXPECT_EQ(!t.infNFeSupl.urlChave.empty(), GetParam().urlChave);
  EXPECT_EQ(n.XMLAssinado(), n.XMLOriginal());
  EXPECT_NE(n.XMLOriginal().find("<infNFeSupl><qrCode>"), std::string::npos);

  // What was saved keeps exactly what the signer signed: the QR group lies outside infNFe.
  const std::string salvo = readFile(n.CalcularNomeArquivoCompleto());
  EXPECT_EQ(salvo, n.XMLAssinado());
  ASSERT_EQ(fabrica.facade->assinados.size(), 1u);
  const std::string& assinado = fabrica.facade->assinados[0];
  // The signer saw no QR code, so it was put in afterwards.
  EXPECT_EQ(assinado.find("<qrCode>"), std::string::npos);
  // Canonical forms are compared because they are what a digest and a signature are computed over;
  // the full texts differ by the QR group.
  EXPECT_EQ(canonico(salvo, "infNFe"), canonico(assinado, "infNFe"));
  EXPECT_EQ(canonico(salvo, "SignedInfo"), canonico(assinado, "SignedInfo"));
  // Two failed searches would return the same marker text and compare equal. Finding the digest
  // proves that a real SignedInfo was compared.
  EXPECT_NE(canonico(salvo, "SignedInfo").find(kDigestFixo), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Casos, AssinarNFCe,
                         testing::Values(CasoAssinaturaNFCe{"layout 4.00", ve400, true},
                                         CasoAssinaturaNFCe{"layout 3.10", ve310, false}),
                         testsupport::nomeDoCaso<CasoAssinaturaNFCe>);

// Runs the same note twice against a certificate of another company, first without a handler and
// then with one.
TEST_F(NotaFiscalTest, AssinarChecksTheCertificatesCompanyUnlessABeforeSigningHandlerIsSet) {
  fabrica.facade->cnpjCertificado = "99888777000100";
  NotaFiscal& n = notaValida();
  EXPECT_EQ(mensagemDe([&] { n.Assinar(); }), "O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
  // The refusal comes before the facade is asked to sign.
  EXPECT_TRUE(fabrica.facade->assinados.empty());

  // An empty handler is enough: its presence alone lifts the company check.
  nfe.SetOnAntesDeAssinar([](std::string&, const std::string&, const std::string&, const std::string&,
                             const std::string&, const std::string&) {});
  // Drops the calls of the refused attempt, so the list shows the second one alone.
  fabrica.facade->chamadas.clear();
  n.Assinar();
  EXPECT_EQ(fabrica.facade->chamadas, (std::vector<std::string>{"Assinar NFe infNFe"}));
}

// The check for a missing signature before the read makes sure that the signing was caused by
// XMLAssinado itself.
TEST_F(NotaFiscalTest, XMLAssinadoOfAnUnsignedNoteSignsItFirst) {
  NotaFiscal& n = notaValida();
  n.GerarXML();
  EXPECT_EQ(n.XMLOriginal().find("<Signature"), std::string::npos);
  const std::string assinado = n.XMLAssinado();
  EXPECT_NE(assinado.find(kSignatureFixa), std::string::npos);
  EXPECT_EQ(fabrica.facade->assinados.size(), 1u);
}

// The two settings under test and whether a file should appear. Restricting saving to processed
// notes overrides the general save switch, as a freshly signed note is not yet processed.
struct CasoSalvar {
  const char* nome;
  bool salvar;
  bool apenasProcessadas;
  bool salvo;
};

class AssinarSalva : public ComponenteTeste, public testing::WithParamInterface<CasoSalvar> {};

TEST_P(AssinarSalva, SavesTheSignedNoteOnlyWhenTheFileSettingsAskForIt) {
  nfe.Configuracoes().Arquivos().setSalvar(GetParam().salvar);
  nfe.Configuracoes().Arquivos().setSalvarApenasNFeProcessadas(GetParam().apenasProcessadas);
  NotaFiscal& n = notaValida();
  n.Assinar();
  EXPECT_EQ(fs::exists(n.CalcularNomeArquivoCompleto()), GetParam().salvo);

  // A note that has a file name is saved under it.
  const std::string proprio = (raiz / "proprio.xml").string();
  // The new name lies outside the notes folder, so the second signing shows that the same settings
  // also govern a note with a name of its own.
  n.SetNomeArq(proprio);
  n.Assinar();
  EXPECT_EQ(fs::exists(proprio), GetParam().salvo);
}

INSTANTIATE_TEST_SUITE_P(Casos, AssinarSalva,
                         testing::Values(CasoSalvar{"Salvar", true, false, true},
                                         CasoSalvar{"SalvarApenasNFeProcessadas", true, true, false},
                                         CasoSalvar{"nothing", false, false, false}),
                         testsupport::nomeDoCaso<CasoSalvar>);

// Follows the facade's recorded calls to see when the schema is actually consulted: a passed text
// is remembered, a changed or failed one is checked again.
TEST_F(NotaFiscalTest, ValidarPassesAValidSignedNoteAgainstTheProjectsSchemas) {
  NotaFiscal& n = notaValida();
  n.Assinar();
  EXPECT_NO_THROW(n.Validar());
  ASSERT_FALSE(fabrica.facade->chamadas.empty());
  EXPECT_EQ(fabrica.facade->chamadas.back(), "Validar " + pastaSchemas() + "/nfe_v4.00.xsd");

  // The same bytes are not checked again (the send checks the note F9 checked before storing it);
  // a byte changed since is.
  const auto validacoes = [&] {
    return std::count(fabrica.facade->chamadas.begin(), fabrica.facade->chamadas.end(),
                      "Validar " + pastaSchemas() + "/nfe_v4.00.xsd");
  };
  const auto antes = validacoes();
  EXPECT_NO_THROW(n.Validar());
  EXPECT_EQ(validacoes(), antes);
  const std::string assinado = n.XMLAssinado();
  // "<CNPJ>" is 6 characters long, so resuming at cnpj + 6 keeps the old digits after the inserted
  // 1. A 14-digit number becomes 15 digits long, which the schema refuses.
  const size_t cnpj = assinado.find("<CNPJ>");
  ASSERT_NE(cnpj, std::string::npos);
  n.SetXMLAssinado(assinado.substr(0, cnpj) + "<CNPJ>1" + assinado.substr(cnpj + 6));
  EXPECT_THROW(n.Validar(), EFyxoNFeException);
  EXPECT_EQ(validacoes(), antes + 1);
  EXPECT_THROW(n.Validar(), EFyxoNFeException);
  // The same bad text is checked a second time, so a failure is not remembered the way a success
  // is.
  EXPECT_EQ(validacoes(), antes + 2);
}

// An empty issuer name breaks the schema. The short text is a heading plus the note's alerts, and
// the full text adds the schema's own messages.
TEST_F(NotaFiscalTest, ValidarRaisesTheShortOrTheFullTextAsExibirErroSchemaSays) {
  NotaFiscal& n = notaValida(77);
  n.NFe().Emit.xNome.clear();
  n.Assinar();
  ASSERT_FALSE(n.Alertas().empty());
  const std::string curta = "Falha na validação dos dados da nota: 77\r\n" + n.Alertas();

  // A separate validator works out the expected schema messages, so the test does not depend on
  // their wording.
  nfe::ValidadorSchema schema(pastaSchemas() + "/nfe_v4.00.xsd");
  std::string erros;
  ASSERT_FALSE(schema.Validar(ObterDFeXML(n.XMLAssinado(), "NFe", nfe.GetNameSpaceURI()), erros));

  nfe.Configuracoes().Geral().setExibirErroSchema(true);
  EXPECT_EQ(mensagemDe([&] { n.Validar(); }), curta + "\r\n" + erros);
  // Both versions are kept whatever the setting; it only selects which one the exception carries.
  EXPECT_EQ(n.ErroValidacao(), curta);
  EXPECT_EQ(n.ErroValidacaoCompleto(), curta + "\r\n" + erros);

  nfe.Configuracoes().Geral().setExibirErroSchema(false);
  EXPECT_EQ(mensagemDe([&] { n.Validar(); }), curta);

  // With no NFe element there is nothing to hand to the schema, so a fixed message takes the place
  // of its errors. The number and alerts still come from the note's data.
  n.SetXMLOriginal("<outro/>");
  nfe.Configuracoes().Geral().setExibirErroSchema(true);
  EXPECT_EQ(mensagemDe([&] { n.Validar(); }), "Falha na validação dos dados da nota: 77\r\n" + n.Alertas() +
                                                    "\r\nNFe não encontrada no XML");
}

// Assinar supplies a note that verifies; replacing its text then removes the element to check. The
// failure is reported through the return value and ErroValidacao, with the number still taken from
// the data.
TEST_F(NotaFiscalTest, VerificarAssinaturaFillsTheErrorAndNeverRaises) {
  NotaFiscal& n = notaValida(5);
  n.Assinar();
  EXPECT_TRUE(n.VerificarAssinatura());
  n.SetXMLOriginal("<nada/>");
  EXPECT_FALSE(n.VerificarAssinatura());
  EXPECT_EQ(n.ErroValidacao(), "Falha na validação da assinatura da nota: 5\r\nNFe não encontrada no XML");
}

struct CasoEntidade {
  const char* nome;
  std::string escrito;
  std::string lido;
};

class LerXMLEntidades : public ComponenteTeste, public testing::WithParamInterface<CasoEntidade> {};

// Puts the escaped value into the product name of a complete note. Decoding must happen once:
// "&amp;lt;" becomes "&lt;", and a second pass would wrongly make it "<".
TEST_P(LerXMLEntidades, DecodesEachValueOnceAndTheHTMLNamesOfAccentedLetters) {
  std::string xml = xmlNota(1);
  const std::string produto = "<xProd>CANETA ESFEROGRAFICA AZUL</xProd>";
  ASSERT_NE(xml.find(produto), std::string::npos);
  xml.replace(xml.find(produto), produto.size(), "<xProd>" + GetParam().escrito + "</xProd>");

  NotaFiscal& n = nfe.NotasFiscais().Add();
  EXPECT_TRUE(n.LerXML(xml));
  EXPECT_EQ(n.NFe().Det[0].Prod.xProd, GetParam().lido);
  // The stored text keeps the entities as they were written; only the declaration is put in front.
  EXPECT_EQ(n.XMLOriginal(), Decl + xml);
}

// &Ccedil; is an HTML name and not one of XML's predefined entities, so a plain XML parser would
// reject it as undeclared. &#201; is the character number of É.
INSTANTIATE_TEST_SUITE_P(Casos, LerXMLEntidades,
                         testing::Values(CasoEntidade{"escaped less-than", "CANETA &lt;AZUL&gt;", "CANETA <AZUL>"},
                                         CasoEntidade{"escaped entity text", "A &amp;lt; B", "A &lt; B"},
                                         CasoEntidade{"HTML accented letter", "MA&Ccedil;&Atilde; &atilde;",
                                                      "MAÇÃ ã"},
                                         CasoEntidade{"numeric reference", "CAF&#201;", "CAFÉ"}),
                         testsupport::nomeDoCaso<CasoEntidade>);

// Sends through a local sink and reads the message back with the tests' own MIME reader, so the
// attachment is compared after real encoding and decoding.
TEST_F(NotaFiscalTest, EnviarEmailAttachesTheXMLByteForByteAndThePDFOfThePrinter) {
  testsupport::SmtpSink sink;
  fiscal::mail::FyxoMail mail;
  mail.setHost(sink.host());
  mail.setPort(std::to_string(sink.port()));
  mail.From = "loja@exemplo.com.br";
  nfe.SetMAIL(&mail);
  nfe.SetDANFE(&impressora);

  NotaFiscal& n = notaValida(12);
  n.Assinar();
  n.EnviarEmail("cliente@exemplo.com.br", "Sua NF-e", nullptr, true);

  auto conns = sink.connections();
  ASSERT_EQ(conns.size(), 1u);
  const auto m = testsupport::readMime(conns[0].data);
  std::vector<std::string> nomes;
  std::string xml;
  for (const auto& p : m.parts) {
    const std::string nome = p.param("content-disposition", "filename");
    // A part without a file name would add an empty entry, so the comparison below also shows that
    // the two attachments are the only top-level parts.
    nomes.push_back(nome);
    if (nome == n.NumID() + "-nfe.xml") xml = p.decoded();
  }
  EXPECT_EQ(nomes, (std::vector<std::string>{n.NumID() + "-nfe.xml", "ImprimirDANFEPDF.pdf"}));
  EXPECT_EQ(xml, n.XMLOriginal());
  EXPECT_EQ(impressora.chamadas, (std::vector<std::string>{"ImprimirDANFEPDF 12"}));

  // Without a printer the XML goes alone.
  nfe.SetDANFE(nullptr);
  n.EnviarEmail("cliente@exemplo.com.br", "Sua NF-e", nullptr, true);
  conns = sink.connections();
  // Each send opens its own connection, so the second message is the one at index 1.
  ASSERT_EQ(conns.size(), 2u);
  EXPECT_EQ(conns[1].data.find(".pdf"), std::string::npos);
  EXPECT_NE(conns[1].data.find(n.NumID() + "-nfe.xml"), std::string::npos);

  nfe.SetMAIL(nullptr);
  // A missing mail component is reported before any address is used.
  EXPECT_EQ(mensagemDe([&] { n.EnviarEmail("a@b.com", "x"); }), "Componente FyxoMail não associado");
}

// Without a printer the error names the document that the configured model prints: DANFe by
// default here, DANFCe for moNFCe.
TEST_F(NotaFiscalTest, PrintingGoesToTheLinkedPrinterAndNamesTheModelWithoutOne) {
  NotaFiscal& n = notaValida(3);
  EXPECT_EQ(mensagemDe([&] { n.Imprimir(); }), "Componente DANFe não associado.");
  nfe.Configuracoes().Geral().setModeloDF(moNFCe);
  EXPECT_EQ(mensagemDe([&] { n.ImprimirPDF(); }), "Componente DANFCe não associado.");

  nfe.SetDANFE(&impressora);
  n.Imprimir();
  n.ImprimirPDF();
  // As with the XML stream, the leftover text must be gone after the PDF has been written.
  std::stringstream pdf("restos");
  EXPECT_TRUE(n.ImprimirPDF(pdf));
  EXPECT_EQ(pdf.str(), "%PDF-1.4 danfe");
  // The fake printer logs each call with the note's number, so the list checks the order, the
  // variant used and the note passed.
  EXPECT_EQ(impressora.chamadas, (std::vector<std::string>{"ImprimirDANFE 3", "ImprimirDANFEPDF 3",
                                                           "ImprimirDANFEPDF(stream) 3"}));
  nfe.SetDANFE(nullptr);
}

// An empty file name with a folder means the name is built from the key.
TEST_F(NotaFiscalTest, GravarTXTWritesTheRecordsWithoutAnXMLDeclaration) {
  NotaFiscal& n = notaValida();
  ASSERT_TRUE(n.GravarTXT("", (raiz / "txt").string()));
  // NomeArq holds the .xml name in that folder, while the records themselves go to a file of the
  // same key ending in .txt.
  EXPECT_EQ(n.NomeArq(), (raiz / "txt" / (n.NumID() + "-nfe.xml")).string());
  const std::string txt = readFile(raiz / "txt" / (n.NumID() + "-nfe.txt"));
  EXPECT_NE(txt.find(n.NumID()), std::string::npos) << txt.substr(0, 80);
  EXPECT_EQ(txt.find("<?xml"), std::string::npos);
  EXPECT_EQ(txt, n.GerarTXT());
}

}  // namespace
}  // namespace fiscal::teste
