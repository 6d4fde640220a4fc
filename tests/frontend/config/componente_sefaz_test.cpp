// The fiscal windows' components as each window makes them, run against the fake tax authority:
// the settings file read in the window's variant, the services container the program registers,
// the company certificate over HTTPS and the extra CA file the factory hands the facade.

#include <gtest/gtest.h>

#include <cstdlib>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/webservices/services/web_services.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/support/case_name.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/support/fake_sefaz.h"

namespace {

using frontend::JanelaFiscal;
using testsupport::FakeSefaz;

using sefazteste::pki;

// Sends a status request from a window's component to a fake authority, then reads back which
// address was asked, which client certificate arrived and whether anything was sent. SetUp writes
// the address table and the settings file and scripts a reply per path. The component takes its
// settings when criar makes it, so a test that changes the file, the CA or the message callback
// does so before calling criar. The fake's record of requests is what proves the result; lerFato
// supplies the expected certificate serial, read from the test PKI folder without its line end.
std::string lerFato(const std::string& nome) {
  std::string texto = testsupport::readFile(pki(nome));
  while (!texto.empty() && (texto.back() == '\n' || texto.back() == '\r')) texto.pop_back();
  return texto;
}

// The names in braces are placeholders to be filled in for the reply: the tests expect cUF 35 and
// environment 2 back, not this literal text.
const std::string kResposta =
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
    "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\"><retConsStatServ versao=\"4.00\" "
    "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>{tpAmb}</tpAmb><verAplic>FAKE</verAplic><cStat>107</cStat>"
    "<xMotivo>Servico em Operacao</xMotivo><cUF>{cUF}</cUF><dhRecbto>{dhRecbto}</dhRecbto><tMed>1</tMed>"
    "</retConsStatServ></nfeResultMsg></soap:Body></soap:Envelope>";

class ComponenteContraSefaz : public FiscalFixture {
 protected:
  // A member is constructed before SetUp runs, so sefaz.url() can already give the addresses
  // written into the table there.
  FakeSefaz sefaz{sefazteste::configuracao()};


  void SetUp() override {
    FiscalFixture::SetUp();
    // The address table a checker puts in the root folder, one address per model.
    testsupport::writeFile(raiz / "FyxoNFeServicos.ini", "[NFe_SP_H]\nNfeStatusServico_4.00=" + sefaz.url("/ws/nfe") +
                                                             "\n[NFCe_SP_H]\nNfeStatusServico_4.00=" +
                                                             sefaz.url("/ws/nfce") + "\n");
    // NFC-e in the file: the NF-e window issues NF-e whatever the file says.
    testsupport::writeFile(componentes->arquivoIni(), "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\n"
                                                          "Caminho=" + pki("empresa.pfx") +
                                                          "\nSenha=senha123\n[Geral]\nModeloDF=1\nVersaoDF=3\n"
                                                          "PathSchemas=\n"
                                                          "[WebService]\nUF=SP\nAmbiente=1\nTimeOut=120000\n");
    sefaz.script("/ws/nfe", {FakeSefaz::Reply{200, {}, kResposta}});
    sefaz.script("/ws/nfce", {FakeSefaz::Reply{200, {}, kResposta}});
  }

  static fiscal::webservices::WebServices& servicos(frontend::ComponenteFiscal& componente) {
    // The cast gives null when the container is absent or of another class. Throwing then fails
    // the test with a clear text instead of dereferencing null.
    auto* ws = dynamic_cast<fiscal::webservices::WebServices*>(componente.NFe().WebServices());
    if (!ws) throw std::runtime_error("the window's component has no services container");
    return *ws;
  }
};

struct CasoJanela {
  const char* nome;
  JanelaFiscal janela;
  const char* caminho;  // the address of the window's model
};
class StatusDaJanela : public ComponenteContraSefaz, public testing::WithParamInterface<CasoJanela> {};

TEST_P(StatusDaJanela, AsksTheAuthorityOfItsModelWithTheCompanyCertificate) {
  // The fake's server certificate has to be trusted before a request can go out, as the CA file
  // test below shows.
  componentes->setArquivoCA(pki("ca-rfb.pem"));
  auto j = componentes->criar(GetParam().janela);
  ASSERT_EQ(j.erro, "");
  auto& status = servicos(*j.componente).StatusServico();
  ASSERT_TRUE(status.Executar()) << status.Msg;
  EXPECT_EQ(status.cStat, 107);
  EXPECT_EQ(status.cUF, 35);
  EXPECT_EQ(status.tpAmb, fiscal::taHomologacao);

  const auto pedidos = sefaz.requests();
  // Exactly one request: a repeated attempt or an extra call would show here.
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].path, GetParam().caminho);
  EXPECT_TRUE(pedidos[0].checks.schemaValid);
  // The serial seen by the fake has to be that of empresa.pfx, which shows that the certificate
  // named in the settings was presented.
  EXPECT_EQ(pedidos[0].clientSerial, lerFato("empresa.serial"));
}
// The settings file says ModeloDF=1, NFC-e. The NF-e window ignores that and asks /ws/nfe, while
// the NF-e browser follows the file and asks /ws/nfce in spite of its name.
INSTANTIATE_TEST_SUITE_P(Janelas, StatusDaJanela,
                         testing::Values(CasoJanela{"the NF-e window", JanelaFiscal::CadNfe, "/ws/nfe"},
                                         CasoJanela{"the point of sale", JanelaFiscal::CadNFSe, "/ws/nfce"},
                                         CasoJanela{"the NF-e browser", JanelaFiscal::VisNFe, "/ws/nfce"},
                                         CasoJanela{"the NFC-e browser", JanelaFiscal::VisNFCe, "/ws/nfce"},
                                         CasoJanela{"the settings window", JanelaFiscal::ConfigNfe, "/ws/nfce"}),
                         testsupport::nomeDoCaso<CasoJanela>);

TEST_F(ComponenteContraSefaz, TheSettingsFilesServerCAFileIsTrustedAndWithoutOneNothingIsSent) {
  const std::string base = testsupport::readFile(componentes->arquivoIni());
  // setArquivoCA is not called in this test, so trust can come from the settings file's own key.
  const struct {
    const char* caso;
    std::string chave;  // a line of the file's [Certificado]
    bool confiavel;
  } casos[] = {
      {"no CA file", "", false},
      {"the authority's CA in ArquivoCAServidor", "ArquivoCAServidor=" + pki("ca-rfb.pem") + "\n", true},
      {"a CA file that does not exist", "ArquivoCAServidor=" + pki("nao-existe.pem") + "\n", false},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.caso);
    std::string ini = base;
    // "[Certificado]\n" is 14 characters long, so the key becomes the first line of that section.
    // An empty chave leaves the file as SetUp wrote it.
    ini.insert(ini.find("[Certificado]\n") + 14, k.chave);
    testsupport::writeFile(componentes->arquivoIni(), ini);
    const size_t antes = sefaz.requests().size();
    auto j = componentes->criar(JanelaFiscal::CadNFSe);
    ASSERT_EQ(j.erro, "");
    // A marker no exception would carry: if it is still here after the call, nothing was raised.
    std::string mensagem = "(nothing raised)";
    bool executou = false;
    try {
      executou = servicos(*j.componente).StatusServico().Executar();
    } catch (const fiscal::EFyxoDFeException& e) {
      mensagem = e.what();
    }
    if (k.confiavel) {
      EXPECT_TRUE(executou) << mensagem;
      EXPECT_EQ(sefaz.requests().size(), antes + 1);
      continue;
    }
    EXPECT_FALSE(executou);
    EXPECT_NE(mensagem, "(nothing raised)");
    // The wording is checked just for the case without a CA file. For a path that does not exist
    // it is enough that the call raises.
    if (k.chave.empty()) {
      EXPECT_NE(mensagem.find("Certificado raiz não é confiável pelo provedor de confiança"), std::string::npos)
          << mensagem;
    }
    // The refusal comes before the request itself, so the fake has recorded nothing new, and the
    // component must be back to idle although the call raised.
    EXPECT_EQ(sefaz.requests().size(), antes);
    EXPECT_EQ(j.componente->NFe().Status(), fiscal::stIdle);
  }
}

TEST_F(ComponenteContraSefaz, TheServicesLogIsShownToTheOperatorOnlyWhenTheSettingsAskForIt) {
  componentes->setArquivoCA(pki("ca-rfb.pem"));
  std::vector<std::string> mostradas;
  componentes->setExibirMensagem([&](const std::string& m) { mostradas.push_back(m); });
  const std::string base = testsupport::readFile(componentes->arquivoIni());
  for (const bool visualizar : {false, true}) {
    SCOPED_TRACE(visualizar);
    mostradas.clear();
    // The added line falls into [WebService], the last section of the base text.
    testsupport::writeFile(componentes->arquivoIni(), base + (visualizar ? "Visualizar=1\n" : "Visualizar=0\n"));
    auto j = componentes->criar(JanelaFiscal::CadNfe);
    ASSERT_TRUE(servicos(*j.componente).StatusServico().Executar());
    if (!visualizar) {
      EXPECT_TRUE(mostradas.empty());
      continue;
    }
    // The reply's log text, once; the start line is never shown.
    ASSERT_EQ(mostradas.size(), 1u);
    // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
    // "starts with".
    EXPECT_EQ(mostradas[0].rfind("Versão Layout: 4.00 \r\nAmbiente: 2\r\n", 0), 0u) << mostradas[0];
    EXPECT_NE(mostradas[0].find("Status Código: 107\r\n"), std::string::npos);
  }
}

}  // namespace
