// The token back-end (cryWinCrypt) over a SoftHSM2 token that a fixture fills with the keys and
// certificates of empresa and cpf from the test PKI (PIN 1234): listing, loading by serial, the PIN
// presented once per run, signatures equal to the PFX ones, the TLS client certificate (a weak one
// on a token of its own), the picker.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/fyxo_dfe_exception_no_private_key.h"
#include "fiscal/webservices/security/dfe_pkcs11.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "pki.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include <nlohmann/json.hpp>
#include <p11-kit/pkcs11.h>

using namespace fiscal;
using namespace fiscal::webservices;

namespace {

constexpr const char* kPin = "1234";

std::unique_ptr<DFeSSL> facadeToken(const std::string& serial, const std::string& pin = kPin) {
  auto ssl = std::make_unique<DFeSSL>();
  ssl->SetSSLCryptLib(cryWinCrypt);
  ssl->SetSSLXmlSignLib(xsLibXml2);
  ssl->SetNumeroSerie(serial);
  ssl->SetSenha(pin);
  return ssl;
}

std::string minusculas(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string mensagemDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const EFyxoDFeException& e) {
    return e.what();
  }
  return "(nada lançado)";
}

}  // namespace

TEST(Pkcs11Token, ListsEveryTokenCertificateWithTheDataOpensslReadsWithoutAPin) {
  DFeSSL ssl;
  ssl.SetSSLCryptLib(cryWinCrypt);
  ssl.LerCertificadosStore();
  auto& lista = ssl.ListaCertificados();
  ASSERT_EQ(lista.Count(), 2u);
  std::map<std::string, DadosCertificado*> porSerie;
  for (size_t i = 0; i < lista.Count(); ++i) porSerie[lista.Objects(i).NumeroSerie] = &lista.Objects(i);
  struct Caso {
    const char* nome;
    const char* cnpj;
  };
  for (const Caso c : {Caso{"empresa", "11222333000181"}, Caso{"cpf", "52998224725"}}) {
    SCOPED_TRACE(c.nome);
    const auto it = porSerie.find(pkitest::Fato(std::string(c.nome) + ".serial"));
    ASSERT_NE(it, porSerie.end());
    const DadosCertificado& d = *it->second;
    EXPECT_EQ(d.ThumbPrint, pkitest::Fato(std::string(c.nome) + ".sha1"));
    EXPECT_EQ(d.CNPJ, c.cnpj);
    EXPECT_EQ(d.Tipo, tpcDesconhecido);
    EXPECT_FALSE(d.DERBase64.empty());
  }
  EXPECT_FALSE(ssl.CertificadoLido());
}

TEST(Pkcs11Token, LoadsByALowerCaseSerialAsAnA3CertificateWithItsKeyOnTheToken) {
  auto ssl = facadeToken(minusculas(pkitest::Fato("empresa.serial")));
  ssl->CarregarCertificado();
  EXPECT_EQ(ssl->CertNumeroSerie(), pkitest::Fato("empresa.serial"));
  EXPECT_EQ(ssl->CertTipo(), tpcA3);
  EXPECT_EQ(ssl->CertCNPJ(), "11222333000181");
  EXPECT_NE(ssl->SSLCryptClass().ChavePrivada(), nullptr);
  EXPECT_THROW(ssl->SSLCryptClass().GetCertPFXData(), EFyxoDFeExceptionNoPrivateKey);
  EXPECT_EQ(mensagemDe([&] { ssl->SSLCryptClass().GetCertPFXData(); }),
            "Certificado não permite Exportar Chave Privada.");
}

TEST(Pkcs11Token, VersaoGivesTheModulesDescriptionMakerAndVersion) {
  // softhsm2-util prints the release ("2.6.1"); the module reports its major and minor numbers.
  std::string release = pkitest::Executar("softhsm2-util --version").texto;
  release = release.substr(0, release.find_last_of('.'));
  DFeSSL ssl;
  ssl.SetSSLCryptLib(cryWinCrypt);
  EXPECT_EQ(ssl.SSLCryptClass().Versao(), "Implementation of PKCS11 - SoftHSM " + release);

  // The default module, p11-kit's proxy, reports its own.
  testsupport::ScopedEnv padrao("CORVANEX_PKCS11_MODULE", nullptr);
  DFeSSL proxy;
  proxy.SetSSLCryptLib(cryWinCrypt);
  const std::string versao = proxy.SSLCryptClass().Versao();
  EXPECT_EQ(versao.rfind("PKCS#11 Kit Proxy Module - PKCS#11 Kit ", 0), 0u) << versao;
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(versao.back()))) << versao;
}

TEST(Pkcs11Token, ASerialNoTokenHoldsIsNotFoundAndLeavesTheFacadeUnloaded) {
  auto ssl = facadeToken("abc123");
  EXPECT_EQ(mensagemDe([&] { ssl->CarregarCertificado(); }), "Certificado Série: \"ABC123\", não encontrado!");
  EXPECT_FALSE(ssl->CertificadoLido());
}

TEST(Pkcs11Token, ATokenPulledOutBetweenListingAndLoadingIsNotFoundAndNoTokenListsNothing) {
  const std::string serial = pkitest::Fato("empresa.serial");
  auto ssl = facadeToken(serial);
  ssl->LerCertificadosStore();
  ASSERT_EQ(ssl->ListaCertificados().Count(), 2u);
  // The same module over a token folder without the token: as if it were pulled out.
  const char* conf = std::getenv("SOFTHSM2_CONF");
  ASSERT_NE(conf, nullptr);
  const std::string semToken = (std::filesystem::path(conf).parent_path() / "empty.conf").string();
  testsupport::ScopedEnv tirado("SOFTHSM2_CONF", semToken.c_str());
  EXPECT_EQ(mensagemDe([&] { ssl->CarregarCertificado(); }), "Certificado Série: \"" + serial + "\", não encontrado!");
  EXPECT_FALSE(ssl->CertificadoLido());
  ssl->LerCertificadosStore();
  EXPECT_EQ(ssl->ListaCertificados().Count(), 0u);
}

TEST(Pkcs11Token, AModuleThatCannotBeLoadedGivesAClearMessage) {
  auto ssl = facadeToken(pkitest::Fato("empresa.serial"));
  dynamic_cast<DFePkcs11&>(ssl->SSLCryptClass()).SetModulo("/nao/existe/modulo.so");
  EXPECT_EQ(mensagemDe([&] { ssl->CarregarCertificado(); }),
            "Falha ao carregar o módulo PKCS#11: /nao/existe/modulo.so");
  EXPECT_FALSE(ssl->CertificadoLido());
}

TEST(Pkcs11Token, AWrongPinGivesThePartsMessageAndEmptiesTheFacadePassword) {
  auto ssl = facadeToken(pkitest::Fato("empresa.serial"), "0000");
  EXPECT_EQ(mensagemDe([&] { ssl->CarregarCertificado(); }),
            "O cartão não pode ser acessado porque o PIN errado foi apresentado.");
  EXPECT_EQ(ssl->Senha(), "");
  EXPECT_FALSE(ssl->CertificadoLido());
  EXPECT_EQ(DFePkcs11::CertificadosA3ComPin(), "");
}

TEST(Pkcs11Token, LoginReturnCodesMapToTheirMessages) {
  struct Caso {
    unsigned long codigo;
    const char* mensagem;
  };
  for (const Caso c : {
           Caso{CKR_OK, ""},
           Caso{CKR_USER_ALREADY_LOGGED_IN, ""},
           Caso{CKR_PIN_INCORRECT, "O cartão não pode ser acessado porque o PIN errado foi apresentado."},
           Caso{CKR_PIN_LOCKED,
                "O cartão não pode ser acessado porque o número máximo de tentativas de entrada de PIN foi atingido"},
           Caso{CKR_TOKEN_NOT_PRESENT, "Falha ao Definir PIN do Certificado. Erro: 000000E0"},
           Caso{CKR_DEVICE_REMOVED, "Falha ao Definir PIN do Certificado. Erro: 00000032"},
       }) {
    EXPECT_EQ(DFePkcs11::MensagemErroPin(c.codigo), c.mensagem) << c.codigo;
  }
}

TEST(Pkcs11Token, TwoFacadesPresentThePinOnceAndTheLastToUnloadLogsOut) {
  const std::string serial = pkitest::Fato("empresa.serial");
  auto primeira = facadeToken(serial);
  auto segunda = facadeToken(serial, "");
  primeira->CarregarCertificado();
  EXPECT_EQ(DFePkcs11::CertificadosA3ComPin(), serial + ",");
  // Without a PIN of its own the second finds the token already opened by the first.
  segunda->CarregarCertificado();
  EXPECT_EQ(DFePkcs11::CertificadosA3ComPin(), serial + ",");
  primeira->DescarregarCertificado();
  EXPECT_EQ(DFePkcs11::CertificadosA3ComPin(), serial + ",");
  EXPECT_EQ(segunda->CalcHash("abc", dgstSHA256, outBase64, true).empty(), false);
  segunda->DescarregarCertificado();
  EXPECT_EQ(DFePkcs11::CertificadosA3ComPin(), "");
  // Logged out: without a PIN the key is no longer reachable.
  auto terceira = facadeToken(serial, "");
  EXPECT_THROW(terceira->CarregarCertificado(), EFyxoDFeException);
  EXPECT_FALSE(terceira->CertificadoLido());
}

TEST(Pkcs11Token, AnXmlSignatureMadeOnTheTokenIsTheOneMadeWithThePfxAndXmlsecAcceptsIt) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><evento xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
      "<infEvento Id=\"ID1\"><xJust>assinado no token</xJust></infEvento></evento>";
  auto token = facadeToken(pkitest::Fato("empresa.serial"));
  auto pfx = pkitest::Facade("empresa.pfx");
  const std::string noToken = token->Assinar(xml, "evento", "infEvento");
  EXPECT_EQ(noToken, pfx->Assinar(xml, "evento", "infEvento"));
  testsupport::TempDir tmp;
  testsupport::writeFile(tmp / "a.xml", noToken);
  const auto verify = pkitest::Executar("xmlsec1 --verify --trusted-pem '" + pkitest::Arquivo("ca-rfb.pem") +
                                        "' --id-attr:Id http://www.portalfiscal.inf.br/nfe:infEvento '" +
                                        (tmp / "a.xml").string() + "' 2>&1");
  EXPECT_EQ(verify.status, 0) << verify.texto;
}

TEST(Pkcs11Token, TheTokenKeyIsTheTlsClientCertificate) {
  testsupport::TempDir pasta;
  const auto log = (pasta / "pedidos.jsonl").string();
  testsupport::FakeSefaz::Config c = pkitest::ConfigSefaz();
  c.logFile = log;
  testsupport::FakeSefaz sefaz(c);
  sefaz.script("/x", {{200, {}, "<ok/>"}});
  auto ssl = facadeToken(pkitest::Fato("empresa.serial"));
  ssl->SetSSLHttpLib(httpOpenSSL);
  ssl->ArquivoCAServidor = pkitest::Arquivo("ca-rfb.pem");
  // The software token signs the handshake slowly on a loaded machine under the sanitizers; the
  // default five seconds is what the program gives a real server, not what this test checks.
  ssl->TimeOut = 60000;
  EXPECT_EQ(ssl->Enviar("<x/>", sefaz.url("/x"), "", "", "", false), "<ok/>");
  std::ifstream in(log);
  std::string linha;
  ASSERT_TRUE(std::getline(in, linha));
  EXPECT_EQ(nlohmann::json::parse(linha).at("clientSerial"), pkitest::Fato("empresa.serial"));
}

// A weak key on a token (RSA of 1024 bits) is refused as the same key in a PFX file is, before any
// connection: the TLS library judges the certificate's public key, which a token gives as a file does.
TEST(Pkcs11Token, AWeakTokenKeyIsRefusedBeforeAnyServerSeesIt) {
  testsupport::TempDir pasta;
  const auto feito = pkitest::Executar("'" VONDREL_SOURCE_ROOT "/tests/fiscal/webservices/make_test_token.sh' '" +
                                       pasta.path().string() + "' '" + pkitest::Pasta().string() + "' fraca 2>&1");
  ASSERT_EQ(feito.status, 0) << feito.texto;
  const std::string conf = (pasta / "softhsm2.conf").string();
  testsupport::ScopedEnv token("SOFTHSM2_CONF", conf.c_str());
  testsupport::FakeSefaz sefaz(pkitest::ConfigSefaz());
  sefaz.script("/x", {{200, {}, "<ok/>"}});
  auto ssl = facadeToken(pkitest::Fato("fraca.serial"));
  ssl->SetSSLHttpLib(httpOpenSSL);
  ssl->ArquivoCAServidor = pkitest::Arquivo("ca-rfb.pem");
  const std::string msg = mensagemDe([&] { ssl->Enviar("<x/>", sefaz.url("/x"), ""); });
  EXPECT_EQ(ssl->CertTipo(), tpcA3);
  EXPECT_NE(msg.find("\r\nErro: 58 - A chave do certificado digital é fraca demais para a comunicação segura ("),
            std::string::npos)
      << msg;
  EXPECT_EQ(sefaz.acceptedConnections(), 0);
}

TEST(Pkcs11Token, ThePickerChoosesOrCancelsAndWithoutOneSelectingIsNotSupported) {
  auto ssl = facadeToken("", kPin);
  EXPECT_EQ(mensagemDe([&] { ssl->SelecionarCertificado(); }),
            "\"SelecionarCertificado\" não suportado em: TDFePkcs11");
  std::string titulo, prompt, escolhido;
  size_t vistos = 0;
  // The operator picks by what the list shows, wherever the token puts that certificate.
  ssl->SeletorCertificado = [&](const std::string& t, const std::string& p,
                                ListaCertificados& l) -> std::optional<size_t> {
    titulo = t;
    prompt = p;
    vistos = l.Count();
    for (size_t i = 0; i < l.Count(); ++i)
      if (l.Objects(i).NumeroSerie == escolhido) return i;
    return std::nullopt;
  };
  EXPECT_EQ(ssl->SelecionarCertificado(), "");
  EXPECT_EQ(titulo, "Selecione um Certificado");
  EXPECT_EQ(prompt, "Selecione o Certificado que deseja utilizar:");
  EXPECT_EQ(vistos, 2u);
  EXPECT_FALSE(ssl->CertificadoLido());

  escolhido = pkitest::Fato("cpf.serial");
  EXPECT_EQ(ssl->SelecionarCertificado(), pkitest::Fato("cpf.serial"));
  EXPECT_EQ(ssl->NumeroSerie(), pkitest::Fato("cpf.serial"));
  EXPECT_TRUE(ssl->CertificadoLido());
  EXPECT_EQ(ssl->CertCNPJ(), "52998224725");
}

// libp11 is built without frame pointers: only full unwinding carries its leaks' stacks through
// it, so that the suppression of its known leak (tests/support/lsan.supp) matches them.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
