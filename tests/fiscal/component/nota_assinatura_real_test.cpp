// The notes signed and checked by the web-service side's real facade (OpenSSL and libxml2, the
// test PKI's company certificate), reached through the component's facade interface as the
// fiscal windows reach it.

#include <gtest/gtest.h>

#include <filesystem>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "fiscal/webservices/security/fabrica_dfe_ssl.h"
#include "tests/fiscal/component/componente_teste.h"
#include "tests/fiscal/webservices/pki.h"

namespace fiscal::teste {
namespace {

// The web-service side's facade; the other parts stay the fakes.
class FabricaReal : public FabricaFicticia {
 public:
  // Only the signing facade is replaced, so the signatures in these tests are real while the rest
  // stays under the fakes' control.
  std::unique_ptr<DFeSSLFacade> CriarSSL() override { return std::make_unique<webservices::DFeSSLDoComponente>(); }
};

class AssinaturaReal : public testing::Test {
 protected:
  // The order of members matters: env takes its value from raiz, and nfe holds a pointer to
  // fabrica. Destruction runs in reverse, so nfe goes before the factory and the variable before
  // the folder.
  testsupport::TempDir raiz;
  testsupport::ScopedEnv env{"CORVANEX_ROOT", raiz.path().c_str()};
  FabricaReal fabrica;
  FyxoNFe nfe{&fabrica};

  // Selects OpenSSL and libxml2, loads the company certificate, and turns on saving below the
  // temporary folder, so a test can compare a signed note with its file.
  void SetUp() override {
    nfetest::UsarFusoDoEstado();
    auto& c = nfe.Configuracoes();
    c.Geral().setSSLCryptLib(cryOpenSSL);
    c.Geral().setSSLXmlSignLib(xsLibXml2);
    c.Certificados().setArquivoPFX(pkitest::Arquivo("empresa.pfx"));
    c.Certificados().setSenha(pkitest::kSenha);
    c.Arquivos().setPathSchemas(pastaSchemas());
    c.Arquivos().setPathNFe((raiz / "notas").string());
    c.Arquivos().setSalvar(true);
    c.WebServices().setUF("SP");
    c.WebServices().setAmbiente(taHomologacao);
    c.WebServices().TimeZoneConf().setModoDeteccao(tzPCN);
    c.Geral().setIdCSC("1");
    c.Geral().setCSC("123456789012345678901234567890123456");
  }
};

// Signs a consumer note whose QR code is made during signing, then checks signature, schema and
// saved file on the same note.
TEST_F(AssinaturaReal, AnNFCeSignedWithItsQRCodeKeepsAValidSignatureAndPassesTheSchema) {
  nfe.Configuracoes().Geral().setModeloDF(moNFCe);
  NotaFiscal& n = nfe.NotasFiscais().Add();
  n.NFe() = nfetest::NFCeValida();
  // The sample's own QR data and signature are cleared, so whatever is found later was produced by
  // Assinar.
  n.NFe().infNFeSupl = {};
  n.NFe().signature = {};

  n.Assinar();
  EXPECT_FALSE(n.NFe().infNFeSupl.qrCode.empty());
  EXPECT_FALSE(n.NFe().infNFeSupl.urlChave.empty());
  EXPECT_TRUE(n.VerificarAssinatura()) << n.ErroValidacao();
  EXPECT_NO_THROW(n.Validar());
  EXPECT_EQ(testsupport::readFile(n.CalcularNomeArquivoCompleto()), n.XMLAssinado());

  // A note changed after signing no longer verifies.
  NotaFiscal& alterada = nfe.NotasFiscais().Add();
  // Puts a 9 before the note number, turning for example 12 into 912. The text stays well-formed,
  // so the check fails because the signed content differs.
  alterada.SetXMLOriginal(platform::replaceAll(n.XMLAssinado(), "<nNF>", "<nNF>9"));
  EXPECT_FALSE(alterada.VerificarAssinatura());
}

// The issuer is given the recipient's CNPJ, which does not match the certificate.
TEST_F(AssinaturaReal, ANoteOfAnotherCompanyIsNotSignedWithTheCertificate) {
  NotaFiscal& n = nfe.NotasFiscais().Add();
  n.NFe() = nfetest::NotaValida();
  n.NFe().Emit.CNPJCPF = nfetest::kCNPJDestinatario;
  try {
    n.Assinar();
    FAIL() << "no exception";
  } catch (const EFyxoDFeException& e) {
    EXPECT_STREQ(e.what(), "O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
  }
  // The refusal comes before any XML is stored in the note.
  EXPECT_TRUE(n.XMLOriginal().empty());
}

// Records the arguments of each call. The single expected entry shows that the handler ran once
// and received a text that already held infNFe.
TEST_F(AssinaturaReal, TheComponentsHandlerRunsInsideTheFacadeBeforeEachSignature) {
  std::vector<std::string> vistos;
  nfe.SetOnAntesDeAssinar([&](std::string& xml, const std::string& doc, const std::string& inf, const std::string&,
                              const std::string&, const std::string&) {
    vistos.push_back(doc + " " + inf + " " + (xml.find("<infNFe") != std::string::npos ? "com infNFe" : "vazio"));
  });
  // With a handler the note is not checked against the certificate's company; a handler that
  // leaves the copy as it was lets the certificate sign.
  NotaFiscal& n = nfe.NotasFiscais().Add();
  n.NFe() = nfetest::NotaValida();
  n.NFe().Emit.CNPJCPF = nfetest::kCNPJDestinatario;
  n.Assinar();
  EXPECT_EQ(vistos, std::vector<std::string>{"NFe infNFe com infNFe"});
  EXPECT_TRUE(n.VerificarAssinatura()) << n.ErroValidacao();
}


// One refused note must not stop the others: the error is raised only after the remaining 49 have
// been signed and saved.
TEST_F(AssinaturaReal, SigningABatchFileSavesEachNoteUnderItsKeyAndNamesTheForeignNote) {
  // 50 notes of the certificate's company, the 25th of another one.
  std::string texto;
  for (int i = 1; i <= 50; ++i) {
    nfe::NFe n = nfetest::NotaValida();
    n.Ide.nNF = i;
    if (i == 25) n.Emit.CNPJCPF = nfetest::kCNPJDestinatario;
    // The file is simply 50 note texts one after another, with no enclosing element.
    texto += nfetest::Escrever(n).xml + "\r\n";
  }
  const std::string arquivo = (raiz / "lote.xml").string();
  testsupport::writeFile(arquivo, texto);
  auto& notas = nfe.NotasFiscais();
  ASSERT_TRUE(notas.LoadFromFile(arquivo));
  ASSERT_EQ(notas.Count(), 50);
  // Index 24 is the 25th note. Its key is read before signing, to build the expected message.
  const std::string chave25 = notas.Items(24).NumID();

  try {
    notas.Assinar();
    FAIL() << "no exception";
  } catch (const EFyxoNFeException& e) {
    EXPECT_EQ(std::string(e.what()), "Nota 25 (chave " + chave25 +
                                         "): O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
  }
  // With several notes loaded from it, the batch file is left as it was and the signed notes go to
  // files of their own.
  EXPECT_EQ(testsupport::readFile(arquivo), texto);
  int salvas = 0;
  for (int i = 0; i < notas.Count(); ++i) {
    NotaFiscal& n = notas.Items(i);
    // The refused note keeps the batch file as its name, since it was not saved elsewhere.
    if (i == 24) {
      EXPECT_EQ(n.NomeArq(), arquivo);
      continue;
    }
    // Adds the one-based position to failure messages, matching the numbering in the exception
    // text.
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(n.NomeArq(), n.CalcularNomeArquivoCompleto());
    EXPECT_EQ(std::filesystem::path(n.NomeArq()).filename().string(), n.NumID() + "-nfe.xml");
    ASSERT_TRUE(std::filesystem::exists(n.NomeArq()));
    EXPECT_EQ(testsupport::readFile(n.NomeArq()), n.XMLAssinado());
    EXPECT_TRUE(n.VerificarAssinatura()) << n.ErroValidacao();
    ++salvas;
  }
  // Guards the loop above: 50 notes less the refused one.
  EXPECT_EQ(salvas, 49);
}

// The counterpart of the batch case: a file holding one note keeps its name and is overwritten
// with the signed text.
TEST_F(AssinaturaReal, ASingleNoteFileIsReplacedByThatNoteSigned) {
  const std::string arquivo = (raiz / "uma.xml").string();
  testsupport::writeFile(arquivo, ComponenteTeste::xmlNota(3));
  auto& notas = nfe.NotasFiscais();
  ASSERT_TRUE(notas.LoadFromFile(arquivo));
  notas.Assinar();
  EXPECT_EQ(notas.Items(0).NomeArq(), arquivo);
  EXPECT_EQ(testsupport::readFile(arquivo), notas.Items(0).XMLAssinado());
}

}  // namespace
}  // namespace fiscal::teste
