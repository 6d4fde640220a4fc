// The certificate fetched from a PFX address, with the PFX file as its local copy: when the copy
// is used, when it is refreshed, and that a refused download leaves it as it was.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "pki.h"
#include "platform/clock.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/temp_dir.h"

using namespace fiscal;
using namespace fiscal::webservices;
using testsupport::FakeHttpServer;

namespace {

// Sets a file's last change to noon of a local date.
void mudarData(const std::filesystem::path& arquivo, const platform::Date& d) {
  // tm counts years from 1900 and months from zero, so 21/12/2034 becomes 134, 11 and 21.
  std::tm t{};
  t.tm_year = d.year - 1900;
  t.tm_mon = d.month - 1;
  t.tm_mday = d.day;
  // Noon leaves hours to spare on both sides, so the file's local date does not slip to a
  // neighbouring day.
  t.tm_hour = 12;
  // -1 lets mktime work out whether summer time applies on that date.
  t.tm_isdst = -1;
  const auto sys = std::chrono::system_clock::from_time_t(std::mktime(&t));
  std::filesystem::last_write_time(arquivo, std::chrono::file_clock::from_sys(sys));
}

// The expiry is read from the certificate itself, so the dates built from it stay right if the
// test PKI is issued again.
platform::Date vencimentoDaEmpresa() { return pkitest::Facade()->CertDataVenc().date; }

// diasRestantes is counted back from the certificate's expiry; copiaDeHoje dates the copy on the
// clock's day, and baixa tells whether a download is expected.
struct CasoCopia {
  const char* nome;
  int diasRestantes;
  bool copiaDeHoje;
  bool baixa;
};

class CopiaLocal : public ::testing::TestWithParam<CasoCopia> {};

TEST_P(CopiaLocal, IsUsedWhileFarFromExpiryOrWrittenToday) {
  const CasoCopia& c = GetParam();
  // Same certificate as the local copy but other bytes, so a replaced file can be told apart while
  // the CNPJ stays the same.
  const std::string pfxNovo = testsupport::readFile(pkitest::Arquivo("empresa-legacy.pfx"));
  // The handler captures by reference, so pfxNovo has to be declared before the server and so
  // outlive it.
  FakeHttpServer servidor([&](const FakeHttpServer::Request&) { return FakeHttpServer::Reply{200, {}, pfxNovo}; });
  testsupport::TempDir pasta;
  const auto copia = pasta / "empresa.pfx";
  std::filesystem::copy_file(pkitest::Arquivo("empresa.pfx"), copia);
  // With an expiry on 31/12/2034 and 10 days left, today is 21/12/2034, and a copy that is not
  // from today is dated 18/12/2034.
  const platform::Date hoje = vencimentoDaEmpresa().addDays(-c.diasRestantes);
  mudarData(copia, c.copiaDeHoje ? hoje : hoje.addDays(-3));
  // The facade takes its "today" from this clock, so the outcome does not depend on the day the
  // test runs.
  platform::FixedClock relogio(platform::DateTime(hoje, {9, 0, 0, 0}));
  DFeSSL ssl(relogio);
  ssl.SetSSLCryptLib(cryOpenSSL);
  ssl.SetSSLHttpLib(httpOpenSSL);
  ssl.SetURLPFX(servidor.url("/empresa.pfx"));
  ssl.SetArquivoPFX(copia.string());
  ssl.SetSenha(pkitest::kSenha);
  // Asking for the CNPJ triggers the load, and with it the choice between copy and download.
  EXPECT_EQ(ssl.CertCNPJ(), "11222333000181");
  EXPECT_EQ(servidor.requests().size(), c.baixa ? 1u : 0u);
  // Compares two booleans, so it also fails when the copy was rewritten although no download was
  // expected.
  EXPECT_EQ(testsupport::readFile(copia) == pfxNovo, c.baixa);
  EXPECT_TRUE(ssl.UseCertificateHTTP);
}

// Thirty days left is far enough to use the copy and ten is not, unless the copy was already
// written today, which prevents a second download on the same day.
INSTANTIATE_TEST_SUITE_P(CertificadoDeURL, CopiaLocal,
                         ::testing::Values(CasoCopia{"TrintaDias", 30, false, false},
                                           CasoCopia{"DezDias", 10, false, true},
                                           CasoCopia{"DezDiasCopiaDeHoje", 10, true, false}),
                         [](const auto& caso) { return std::string(caso.param.nome); });

// An empty pfx makes the server send a short text that is no PFX.
struct CasoRecusa {
  const char* nome;
  int status;
  std::string pfx;  // PKI file served
  std::string mensagem;  // with %s for the address
};

class DownloadRecusado : public ::testing::TestWithParam<CasoRecusa> {};

TEST_P(DownloadRecusado, LeavesTheLocalCopyAndTheSourcesAsTheyWere) {
  const CasoRecusa& c = GetParam();
  const std::string corpo = c.pfx.empty() ? "nada" : testsupport::readFile(pkitest::Arquivo(c.pfx));
  FakeHttpServer servidor([&](const FakeHttpServer::Request&) { return FakeHttpServer::Reply{c.status, {}, corpo}; });
  testsupport::TempDir pasta;
  const auto copia = pasta / "empresa.pfx";
  std::filesystem::copy_file(pkitest::Arquivo("empresa.pfx"), copia);
  const std::string antes = testsupport::readFile(copia);
  const platform::Date hoje = vencimentoDaEmpresa().addDays(-10);
  // Ten days left and a copy from yesterday are the conditions under which a download is
  // attempted.
  mudarData(copia, hoje.addDays(-1));
  platform::FixedClock relogio(platform::DateTime(hoje, {9, 0, 0, 0}));
  DFeSSL ssl(relogio);
  ssl.SetSSLCryptLib(cryOpenSSL);
  ssl.SetSSLHttpLib(httpWinHttp);
  const std::string url = servidor.url("/cert");
  ssl.SetURLPFX(url);
  ssl.SetArquivoPFX(copia.string());
  ssl.SetSenha(pkitest::kSenha);
  // Stays empty if the load does not raise, and the comparison below then fails.
  std::string msg;
  try {
    ssl.CarregarCertificado();
  } catch (const EFyxoDFeException& e) {
    msg = e.what();
  }
  std::string esperada = c.mensagem;
  // The address is known only once the server runs, so it is filled into the message here.
  esperada.replace(esperada.find("%s"), 2, url);
  EXPECT_EQ(msg, esperada);
  // The bytes are compared with those read before the attempt, so a partly written file would
  // show.
  EXPECT_EQ(testsupport::readFile(copia), antes);
  EXPECT_FALSE(ssl.CertificadoLido());
  EXPECT_EQ(ssl.URLPFX(), url);
  EXPECT_EQ(ssl.ArquivoPFX(), copia.string());
  // A successful load of a PFX file moves its bytes into DadosPFX; a refused download must leave
  // nothing there.
  EXPECT_TRUE(ssl.DadosPFX().empty());
  EXPECT_TRUE(ssl.UseCertificateHTTP);
}

// The three cases stop at successive checks: the HTTP status, whether the body is a PFX, and
// whether its CNPJ is that of the local copy. The last serves 11444777000161 against
// 11222333000181.
INSTANTIATE_TEST_SUITE_P(
    CertificadoDeURL, DownloadRecusado,
    ::testing::Values(CasoRecusa{"Http404", 404, "", "Http erro 404, baixando Certificado de %s"},
                      CasoRecusa{"NaoEhPFX", 200, "", "Certificado obtido de %s é inválido"},
                      CasoRecusa{"OutroCNPJ", 200, "somente_oid.pfx",
                                 "CNPJ do Certificado obtido de %s é diferente do CNPJ atual"}),
    [](const auto& caso) { return std::string(caso.param.nome); });

}  // namespace
