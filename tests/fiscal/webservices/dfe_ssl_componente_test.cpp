// The settings of the fiscal component driving the real security facade through the interface the
// two share: the values they write reach the facade, and the certificate they name gives its CNPJ.

#include "fiscal/webservices/security/dfe_ssl_componente.h"

#include <gtest/gtest.h>

#include "fiscal/component/settings/configuracoes_nfe.h"
#include "fiscal/component/settings/configuracoes_owner.h"
#include "pki.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using fiscal::webservices::DFeSSL;
using fiscal::webservices::DFeSSLComponente;

// Stands in for the component that owns the settings. It must outlive the ConfiguracoesNFe that is
// given its address.
class Dono : public fiscal::ConfiguracoesOwner {
 public:
  // Declared before facade, which keeps a reference to it; members are built in this order and
  // destroyed in the reverse one.
  DFeSSL ssl;
  DFeSSLComponente facade{ssl};
  fiscal::DFeSSLFacade& SSL() override { return facade; }
  std::string GetNomeModeloDFe() const override { return "NFe"; }
};

TEST(DFeSSLComponente, SettingsChooseTheBackEndsAndTheCertificateWhoseCnpjNamesTheFolder) {
  testsupport::TempDir raiz;
  testsupport::ScopedEnv env{"CORVANEX_ROOT", raiz.path().c_str()};
  Dono dono;
  fiscal::ConfiguracoesNFe cfg(&dono);
  // One setting picks both back-ends: the crypt library and the XML signature library that goes
  // with it.
  cfg.Geral().setSSLLib(fiscal::libOpenSSL);
  EXPECT_EQ(dono.ssl.SSLCryptLib(), fiscal::cryOpenSSL);
  EXPECT_EQ(dono.ssl.SSLXmlSignLib(), fiscal::xsLibXml2);

  cfg.Certificados().setArquivoPFX(pkitest::Arquivo("empresa.pfx"));
  cfg.Certificados().setSenha(pkitest::kSenha);
  EXPECT_EQ(dono.ssl.Senha(), pkitest::kSenha);

  cfg.Arquivos().setSepararPorCNPJ(true);
  // Nothing has loaded the certificate yet. Asking for the path does so, because separating by
  // CNPJ needs the number from the certificate as the folder name.
  EXPECT_EQ(cfg.Arquivos().GetPathNFe(platform::DateTime(2024, 5, 17), "", "", 55),
            raiz.path().generic_string() + "/Docs/11222333000181");
}

TEST(DFeSSLComponente, AWrongPasswordReachesTheSettingsAsTheFacadesError) {
  testsupport::TempDir raiz;
  testsupport::ScopedEnv env{"CORVANEX_ROOT", raiz.path().c_str()};
  Dono dono;
  fiscal::ConfiguracoesNFe cfg(&dono);
  cfg.Geral().setSSLLib(fiscal::libOpenSSL);
  cfg.Certificados().setArquivoPFX(pkitest::Arquivo("empresa.pfx"));
  // Storing the wrong password raises nothing; the PFX is not opened at this point.
  cfg.Certificados().setSenha("errada");
  cfg.Arquivos().setSepararPorCNPJ(true);
  // The error appears when the path needs the CNPJ and the certificate has to be loaded.
  EXPECT_THROW(cfg.Arquivos().GetPathNFe(platform::DateTime(2024, 5, 17), "", "", 55), std::exception);
}

}  // namespace
