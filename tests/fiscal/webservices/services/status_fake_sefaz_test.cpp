// The status call end to end: the component's facade over HTTPS with the company certificate,
// against the fake tax authority.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/webservices/security/dfe_ssl_componente.h"
#include "fiscal/webservices/security/fabrica_dfe_ssl.h"
#include "fiscal/webservices/services/nfe_status_servico.h"
#include "fiscal/webservices/services/web_services.h"
#include "tests/fiscal/webservices/pki.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fiscal::webservices {
namespace {

namespace fs = std::filesystem;
using testsupport::FakeSefaz;

// Drives the status service against a scripted HTTPS server on loopback and judges it from both
// ends: the fields or exception text the caller gets, and the requests the server recorded. The
// fixture points the address table at the fake, loads the company certificate and scripts a good
// reply. Its tests then build an NFeStatusServico on the shared nfe and call Executar, and those
// needing another reply script the same path first. The last test uses neither fixture nor network
// and checks only which objects the services factory gives the component.
const std::string Decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::string Wsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";

// Only cStat is filled in here. The names in braces, such as {cUF}, leave this function as literal
// text.
std::string respostaSefaz(const std::string& cStat) {
  return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg xmlns=\"" +
         Wsdl + "\"><retConsStatServ versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>{tpAmb}"
         "</tpAmb><verAplic>FAKE</verAplic><cStat>" + cStat + "</cStat><xMotivo>Servico em Operacao</xMotivo>"
         "<cUF>{cUF}</cUF><dhRecbto>{dhRecbto}</dhRecbto><tMed>1</tMed></retConsStatServ></nfeResultMsg>"
         "</soap:Body></soap:Envelope>";
}

// Member order matters: env reads raiz's path and nfe takes fabrica's address, so raiz and fabrica
// must be declared first. Destruction runs in reverse, so nfe goes before its factory and the
// environment variable is restored before the folder object goes.
class StatusContraSefaz : public testing::Test {
 protected:
  testsupport::TempDir raiz;
  testsupport::ScopedEnv env{"CORVANEX_ROOT", raiz.path().c_str()};
  FabricaDFeSSL fabrica;
  FyxoNFe nfe{&fabrica};
  FakeSefaz sefaz{pkitest::ConfigSefaz()};

  void SetUp() override {
    // The table can only be written at run time because it holds the fake's own address. Its
    // section, NFe_SP_H, has to agree with the UF and the environment set below, or the service
    // would not find its address.
    testsupport::writeFile(raiz / "servicos.ini",
                           "[NFe_SP_H]\nNfeStatusServico_4.00=" + sefaz.url("/ws/status") + "\n");
    auto& conf = nfe.Configuracoes();
    conf.Arquivos().setPathSchemas(std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe");
    conf.Arquivos().setIniServicos((raiz / "servicos.ini").string());
    conf.Arquivos().setPathSalvar((raiz / "salvar").string());
    conf.WebServices().setUF("SP");
    conf.WebServices().setAmbiente(taHomologacao);
    // Saving is switched on for the test that lists the salvar folder.
    conf.Geral().setSalvar(true);
    conf.WebServices().setSalvar(true);
    // A cast to a reference throws std::bad_cast if the factory supplied another kind of SSL
    // component, so a wrong set-up stops here.
    DFeSSL& ssl = dynamic_cast<DFeSSLComponente&>(nfe.SSL()).SSL();
    ssl.SetSSLCryptLib(cryOpenSSL);
    ssl.SetSSLXmlSignLib(xsLibXml2);
    ssl.SetSSLHttpLib(httpOpenSSL);
    ssl.SetArquivoPFX(pkitest::Arquivo("empresa.pfx"));
    ssl.SetSenha(pkitest::kSenha);
    ssl.ArquivoCAServidor = pkitest::Arquivo("ca-rfb.pem");
    ssl.TimeOut = 120000;  // the fake's answers come within this whatever the load
    sefaz.script("/ws/status", {FakeSefaz::Reply{200, {}, respostaSefaz("107")}});
  }
};

TEST_F(StatusContraSefaz, SendsAValidConsStatServAndReadsTheAnswer) {
  NFeStatusServico servico(nfe);
  ASSERT_TRUE(servico.Executar());
  EXPECT_EQ(servico.cStat, 107);
  // 35 is the numeric code of SP, the UF chosen in SetUp.
  EXPECT_EQ(servico.cUF, 35);

  auto pedidos = sefaz.requests();
  // An ASSERT, because pedidos[0] below must not be read from an empty list.
  ASSERT_EQ(pedidos.size(), 1u);
  const auto& p = pedidos[0];
  EXPECT_TRUE(p.checks.schemaValid) << (p.checks.schemaErrors.empty() ? "" : p.checks.schemaErrors[0]);
  EXPECT_EQ(p.checks.schema, "consStatServ_v4.00.xsd");
  EXPECT_FALSE(p.checks.hasHeader);
  // The double quotes are part of the header's value, around the namespace and the operation name.
  EXPECT_EQ(p.header("SOAPAction"), "\"" + Wsdl + "/nfeStatusServicoNF\"");
  EXPECT_EQ(p.header("Content-Type"), "application/soap+xml; charset=utf-8");
}

TEST_F(StatusContraSefaz, SavesTheFourFilesEachWithTheUTF8Declaration) {
  // A fixed clock makes the file names predictable: 2026-01-02 03:04:05 becomes the prefix
  // 20260102030405.
  platform::FixedClock relogio({2026, 1, 2, 3, 4, 5});
  NFeStatusServico servico(nfe);
  servico.SetRelogio(relogio);
  ASSERT_TRUE(servico.Executar());
  std::vector<std::string> nomes;
  for (const auto& f : fs::directory_iterator(raiz / "salvar")) {
    nomes.push_back(f.path().filename().string());
    // rfind with position 0 can match only at the start, so the declaration must be the file's
    // very first bytes.
    EXPECT_EQ(testsupport::readFile(f.path()).rfind(Decl, 0), 0u) << f.path();
  }
  // A directory is listed in no set order. Once sorted, '-' comes before '.', which puts each
  // -soap.xml name ahead of its plain twin.
  std::sort(nomes.begin(), nomes.end());
  ASSERT_EQ(nomes.size(), 4u);
  const std::string prefixo = "20260102030405";
  EXPECT_EQ(nomes, (std::vector<std::string>{prefixo + "-ped-sta-soap.xml", prefixo + "-ped-sta.xml",
                                             prefixo + "-sta-soap.xml", prefixo + "-sta.xml"}));
}

TEST_F(StatusContraSefaz, AnExpiredCertificateStopsTheCallBeforeAnythingIsSent) {
  nfe.Configuracoes().Certificados().setArquivoPFX(pkitest::Arquivo("empresa.pfx"));
  nfe.Configuracoes().Certificados().setVerificarValidade(true);
  // The certificate file is the one the other tests use; only the clock moves, so the expiry must
  // be judged by the clock handed to the service.
  platform::FixedClock depois({2099, 1, 1});
  NFeStatusServico servico(nfe);
  servico.SetRelogio(depois);
  bool eventoChamado = false;
  // The event would report a transmission error; an expired certificate must raise without passing
  // through it.
  nfe.OnTransmitError = [&](int, int, const std::string&, const std::string&, const std::string&, bool&, bool&) {
    eventoChamado = true;
  };
  try {
    servico.Executar();
    FAIL() << "nothing raised";
  } catch (const EFyxoDFeException& e) {
    EXPECT_NE(std::string(e.what()).find("Data de Validade do Certificado já expirou: "), std::string::npos)
        << e.what();
  }
  EXPECT_TRUE(sefaz.requests().empty());
  EXPECT_FALSE(eventoChamado);
}

TEST_F(StatusContraSefaz, AReplyWithADocumentTypeIsUnreadableNotAStatusOfZero) {
  // One DOCTYPE declares an entity; the other is in lower case, which XML itself does not accept
  // as the keyword. Both must give the same message.
  for (const std::string& doctype : {std::string("<!DOCTYPE r [<!ENTITY e \"x\">]>"), std::string("<!doctype r>")}) {
    SCOPED_TRACE(doctype);
    sefaz.script("/ws/status", {FakeSefaz::Reply{200, {}, Decl + doctype + respostaSefaz("107")}});
    // A new service each round, so that cStat cannot carry over from the previous one.
    NFeStatusServico servico(nfe);
    try {
      servico.Executar();
      // ADD_FAILURE rather than FAIL, which would return from the test and skip the second
      // DOCTYPE.
      ADD_FAILURE() << "nothing raised";
    } catch (const EFyxoDFeException& e) {
      EXPECT_NE(std::string(e.what()).find("Resposta do webservice ilegível: DOCTYPE não permitido."),
                std::string::npos)
          << e.what();
    }
    // The envelope behind the DOCTYPE carries 107, so a 0 here shows that nothing was read from
    // it.
    EXPECT_EQ(servico.cStat, 0);
  }
}

TEST_F(StatusContraSefaz, AnHttp500WithASoapFaultIsReportedWithItsCodesAndTheFault) {
  const std::string falha =
      "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><soap:Fault><soap:Code>"
      "<soap:Value>soap:Receiver</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang=\"pt\">Servidor "
      "indisponivel</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
  const std::string textoStatus = "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n";
  // Two replies, one for each Executar below.
  sefaz.script("/ws/status", {FakeSefaz::Reply{500, {{"Content-Type", "application/soap+xml"}}, falha},
                              FakeSefaz::Reply{500, {{"Content-Type", "application/soap+xml"}}, falha}});
  std::vector<std::pair<int, int>> codigos;
  // The handler only records the codes and leaves both flags alone, so the exception still reaches
  // the caller.
  nfe.OnTransmitError = [&](int http, int interno, const std::string&, const std::string&, const std::string&, bool&,
                            bool&) { codigos.emplace_back(http, interno); };
  NFeStatusServico servico(nfe);
  std::string mensagem;
  try {
    servico.Executar();
    FAIL() << "nothing raised";
  } catch (const EFyxoDFeException& e) {
    mensagem = e.what();
  }
  // The transport's text: the operator's sentence, then its two codes, the address, then the body it
  // received.
  EXPECT_EQ(mensagem.rfind(textoStatus + "Não foi possível comunicar com a SEFAZ (127.0.0.1:" +
                               std::to_string(sefaz.port()) +
                               "): o servidor respondeu com o código HTTP 500.\r\nDetalhes: Erro Interno: 0\r\n"
                               "Erro HTTP: 500\r\nURL: " +
                               sefaz.url("/ws/status") + "\r\n",
                           0),
            0u)
      << mensagem;
  EXPECT_EQ(mensagem.substr(mensagem.size() - falha.size()), falha);
  // The exchange itself worked, so the internal code is 0 beside HTTP 500. A single pair means the
  // event fired once.
  EXPECT_EQ(codigos, (std::vector<std::pair<int, int>>{{500, 0}}));
  // The failure must not leave the component marked as busy with the status call.
  EXPECT_EQ(nfe.Status(), stIdle);

  // Without the HTTP status check, the fault is the reply, and it holds no result.
  servico.ValidateReturnCode = false;
  try {
    servico.Executar();
    FAIL() << "nothing raised";
  } catch (const EFyxoDFeException& e) {
    // The whole text is compared: this path gives no codes and no address, only the sentence and
    // the fault as received.
    EXPECT_EQ(std::string(e.what()), textoStatus + "Erro ao obter resposta do webservice.\r\n" + falha);
  }
  EXPECT_EQ(servico.cStat, 0);
  // Two calls, two requests: a failed call is not sent again on its own.
  EXPECT_EQ(sefaz.requests().size(), 2u);
}

}  // namespace
}  // namespace fiscal::webservices

namespace fiscal::webservices {
namespace {

TEST(WebServicesContainer, AComponentMadeWithTheFactoryOwnsItsServices) {
  FabricaServicosNFe fabrica;
  FyxoNFe nfe(&fabrica);
  // The pointer form of the cast yields null on a mismatch, which the ASSERT catches before ws is
  // used.
  auto* ws = dynamic_cast<WebServices*>(nfe.WebServices());
  ASSERT_NE(ws, nullptr);
  EXPECT_EQ(ws->StatusServico().Status(), stNFeStatusServico);
  EXPECT_EQ(ws->EnvioWebService().Status(), stEnvioWebService);
  EXPECT_NE(dynamic_cast<DFeSSLComponente*>(&nfe.SSL()), nullptr);
}

}  // namespace
}  // namespace fiscal::webservices
