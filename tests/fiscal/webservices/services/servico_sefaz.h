#pragma once
// A component with the web-service side's services, its facade holding the test company's
// certificate, and the fake tax authority on a loopback port: the fixture of the services'
// end-to-end tests. The address table is the test's own (Enderecos).

#include <gtest/gtest.h>

#include <string>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/webservices/security/dfe_ssl_componente.h"
#include "fiscal/webservices/services/web_services.h"
#include "platform/clock.h"
#include "tests/fiscal/webservices/pki.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fiscal::webservices::testes {

class ServicoContraSefaz : public testing::Test {
 protected:
  testsupport::TempDir raiz;
  testsupport::ScopedEnv env{"CORVANEX_ROOT", raiz.path().c_str()};
  FabricaServicosNFe fabrica;
  FyxoNFe nfe{&fabrica};
  testsupport::FakeSefaz sefaz{pkitest::ConfigSefaz()};
  platform::FixedClock relogio{platform::DateTime(2026, 1, 2, 3, 4, 5)};

  WebServices& ws() { return dynamic_cast<WebServices&>(*nfe.WebServices()); }
  std::string schemas() const { return std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe"; }

  // The address table: its text with "{url}" standing for the fake's address.
  void Enderecos(std::string ini) {
    for (size_t p = ini.find("{url}"); p != std::string::npos; p = ini.find("{url}", p))
      ini.replace(p, 5, sefaz.url("/ws"));
    testsupport::writeFile(raiz / "servicos.ini", ini);
  }

  // The fake's reply: a SOAP 1.2 envelope whose body holds `conteudo` inside `resultado`.
  void Responder(const std::string& resultado, const std::string& conteudo) {
    sefaz.script("/ws", {testsupport::FakeSefaz::Reply{
                            200, {},
                            "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><" +
                                resultado + " xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/X\">" + conteudo +
                                "</" + resultado + "></soap:Body></soap:Envelope>"}});
  }

  // Marks every error line handled, so a failed run returns false instead of raising.
  void TratarErros() {
    nfe.OnGerarLog = [this](const std::string& linha, bool& tratado) {
      logs.push_back(linha);
      tratado = linha.rfind("ERRO: ", 0) == 0;
    };
  }
  std::vector<std::string> logs;

  void SetUp() override {
    auto& conf = nfe.Configuracoes();
    conf.Arquivos().setPathSchemas(schemas());
    conf.Arquivos().setIniServicos((raiz / "servicos.ini").string());
    conf.Arquivos().setPathSalvar((raiz / "salvar").string());
    conf.WebServices().setUF("SP");
    conf.WebServices().setAmbiente(taHomologacao);
    conf.Geral().setSalvar(true);
    conf.WebServices().setSalvar(true);
    conf.Arquivos().setSalvar(true);
    DFeSSL& ssl = dynamic_cast<DFeSSLComponente&>(nfe.SSL()).SSL();
    ssl.SetSSLCryptLib(cryOpenSSL);
    ssl.SetSSLXmlSignLib(xsLibXml2);
    ssl.SetSSLHttpLib(httpOpenSSL);
    ssl.SetArquivoPFX(pkitest::Arquivo("empresa.pfx"));
    ssl.SetSenha(pkitest::kSenha);
    ssl.ArquivoCAServidor = pkitest::Arquivo("ca-rfb.pem");
    // The fake checks each request against its schema (and a batch's signatures) before it
    // answers; on a loaded machine that takes far less than this bound, which costs nothing when
    // the answer comes.
    ssl.TimeOut = 120000;
  }
};

}  // namespace fiscal::webservices::testes
