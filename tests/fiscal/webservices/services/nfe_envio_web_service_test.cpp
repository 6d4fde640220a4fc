/*
 * Drives the send service, which posts whatever XML, address and SOAP action its caller assigns,
 * without reaching a real authority: the fixture's transmit handler stores each outgoing envelope
 * in enviados and answers with the text in resposta. A second handler collects the status changes
 * in estados. Each test alters one of the service's inputs, the configured layout or the canned
 * reply, runs Executar, and then looks at the recorded envelope, the body handed back or the text
 * of the exception.
 */
#include "fiscal/webservices/services/nfe_envio_web_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fiscal::webservices {
namespace {

namespace fs = std::filesystem;

class NFeEnvioWebServiceTest : public testing::Test {
 protected:
  // Declaration order matters: env reads the path of raiz in its initialiser, and servico is built
  // on nfe.
  testsupport::TempDir raiz;
  testsupport::ScopedEnv env{"CORVANEX_ROOT", raiz.path().c_str()};
  FyxoNFe nfe;
  NFeEnvioWebService servico{nfe};
  std::vector<std::string> enviados;
  std::vector<TStatusFyxoNFe> estados;
  // Envelope and body tags are in capitals under an unusual prefix, so the body has to be found in
  // that spelling too.
  std::string resposta = "<SOAP:ENVELOPE xmlns:SOAP=\"x\"><SOAP:BODY><ret versao=\"4.00\"><cStat>999</cStat></ret>"
                         "</SOAP:BODY></SOAP:ENVELOPE>";

  void SetUp() override {
    nfe.Configuracoes().Arquivos().setPathSalvar((raiz / "salvar").string());
    nfe.Configuracoes().Geral().setSalvar(true);
    nfe.Configuracoes().WebServices().setSalvar(true);
    nfe.Configuracoes().WebServices().setUF("PR");
    nfe.OnStatusChange = [this](FyxoDFe&) { estados.push_back(nfe.Status()); };
    nfe.OnTransmit = [this](const std::string& dados, const std::string&, const std::string&, const std::string&,
                            std::string& r, int&, int&) {
      enviados.push_back(dados);
      r = resposta;
    };
    servico.URLEnvio = "https://sefaz.example/ws";
    servico.SoapActionEnvio = "http://www.portalfiscal.inf.br/nfe/wsdl/Outro";
    // The inner element has its own versao, 1.00; the version reported must be the 4.00 of the
    // root.
    servico.XMLEnvio = "<pedido versao=\"4.00\"><interno versao=\"1.00\"/></pedido>";
  }
};

TEST_F(NFeEnvioWebServiceTest, SendsTheXmlUnderTheActionAsNamespaceAndHandsBackTheBody) {
  ASSERT_TRUE(servico.Executar());
  EXPECT_EQ(servico.Versao(), "4.00");
  EXPECT_NE(enviados.at(0).find("<soap12:Body><nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/Outro\">"
                                "<pedido versao=\"4.00\"><interno versao=\"1.00\"/></pedido></nfeDadosMsg>"),
            std::string::npos);
  // VersaoDF is left at its default here, and no SOAP header is written; the next test sets ve310
  // to get one.
  EXPECT_EQ(enviados[0].find("Header"), std::string::npos);
  // A refusal in the body is the caller's to read, not a failure.
  EXPECT_EQ(servico.RetWS, "<ret versao=\"4.00\"><cStat>999</cStat></ret>");
  EXPECT_TRUE(servico.Msg.empty());
  EXPECT_EQ(estados, (std::vector<TStatusFyxoNFe>{stEnvioWebService, stIdle}));
  // Saving is switched on in SetUp, yet this service leaves no file behind.
  EXPECT_FALSE(fs::exists(raiz / "salvar"));
}

TEST_F(NFeEnvioWebServiceTest, BelowLayout400TheHeaderCarriesTheRequestsVersionOrAnEmptyOne) {
  nfe.Configuracoes().Geral().setVersaoDF(ve310);
  ASSERT_TRUE(servico.Executar());
  // 41 is the state code of PR, set in SetUp. The version is the root's 4.00, not the configured
  // 3.10.
  EXPECT_NE(enviados.at(0).find("<cUF>41</cUF><versaoDados>4.00</versaoDados>"), std::string::npos);
  servico.XMLEnvio = "<pedido/>";
  ASSERT_TRUE(servico.Executar());
  EXPECT_NE(enviados.at(1).find("<cUF>41</cUF><versaoDados></versaoDados>"), std::string::npos);
}

TEST_F(NFeEnvioWebServiceTest, AMissingAddressOrActionFailsBeforeSending) {
  struct Caso {
    std::string url, acao, esperado;
  };
  for (const Caso& c : {Caso{"", "urn:a", "URL não definida para: TNFeEnvioWebService"},
                        Caso{"https://x", "", "Servico não definido para: TNFeEnvioWebService"}}) {
    servico.URLEnvio = c.url;
    servico.SoapActionEnvio = c.acao;
    try {
      servico.Executar();
      ADD_FAILURE() << "nothing raised for " << c.esperado;
    } catch (const EFyxoDFeException& e) {
      EXPECT_EQ(std::string(e.what()), c.esperado);
    }
  }
  // Neither handler ran, so both checks come before the status changes and before any
  // transmission.
  EXPECT_TRUE(enviados.empty());
  EXPECT_TRUE(estados.empty());
}

TEST_F(NFeEnvioWebServiceTest, AReplyWithoutBodyGivesTheServicesErrorText) {
  resposta = "<html>erro</html>";
  try {
    servico.Executar();
    FAIL() << "nothing raised";
  } catch (const EFyxoDFeException& e) {
    // The raw reply is appended to the text, so the caller can see what the server really
    // answered.
    EXPECT_EQ(std::string(e.what()),
              "WebService: http://www.portalfiscal.inf.br/nfe/wsdl/Outro\r\n- Inativo ou Inoperante tente novamente."
              "\r\nErro ao obter resposta do webservice.\r\n<html>erro</html>");
  }
}

}  // namespace
}  // namespace fiscal::webservices
