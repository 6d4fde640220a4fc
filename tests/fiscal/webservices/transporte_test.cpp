// The facade's HTTPS transport against the fake tax authority on loopback: the company
// certificate presented, the request as sent, the combined failure message with its codes, TLS
// versions, per-phase time-outs, the threaded send, aborts, redirects and the server checks.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "fiscal/webservices/transport/dfe_http_curl.h"
#include "fiscal/webservices/transport/dfe_send_thread.h"
#include "pki.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/scoped_env.h"
#include "tests/support/tls_loopback_server.h"

using namespace fiscal;
using namespace fiscal::webservices;
using testsupport::FakeSefaz;
using Relogio = std::chrono::steady_clock;

namespace {

const std::string kEnvelope =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope "
    "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg "
    "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">Ação</nfeDadosMsg></soap12:Body>"
    "</soap12:Envelope>";
const std::string kFault =
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><soap:Fault>"
    "<soap:Reason><soap:Text>falha</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>";

FakeSefaz::Config configuracao(const std::string& servidor = "servidor", FakeSefaz::Tls tls = FakeSefaz::Tls::any) {
  FakeSefaz::Config c = pkitest::ConfigSefaz(servidor);
  c.tls = tls;
  return c;
}

std::unique_ptr<DFeSSL> facade() {
  auto ssl = pkitest::Facade();
  ssl->SetSSLHttpLib(httpOpenSSL);
  ssl->ArquivoCAServidor = pkitest::Arquivo("ca-rfb.pem");
  // A reply that comes, comes within this whatever the load; a test of the time-out sets its own.
  ssl->TimeOut = 120000;
  return ssl;
}

std::string mensagemDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const EFyxoDFeException& e) {
    return e.what();
  }
  return "(nenhum erro)";
}

bool comeca(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

// The start of a failed exchange's message: the operator's sentence for `url`'s server, then the
// details' first words.
std::string falha(const std::string& url, const std::string& motivo) {
  const size_t inicio = url.find("://") + 3;
  return "Não foi possível comunicar com a SEFAZ (" + url.substr(inicio, url.find('/', inicio) - inicio) + "): " +
         motivo + ".\r\nDetalhes: Erro Interno: ";
}

// A first request under the facade's long time-out: the connection is made (its TLS handshake,
// which loading the trusted certificates makes slow under the sanitizers on a loaded machine)
// before a test shortens the time-out for the stretch of the transfer it is about.
void aquecer(DFeSSL& ssl, FakeSefaz& sefaz) {
  sefaz.script("/aquece", {{200, {}, "<ok/>"}});
  ASSERT_EQ(ssl.Enviar(kEnvelope, sefaz.url("/aquece"), ""), "<ok/>");
}

TEST(Transporte, PresentsThePFXAndSendsMethodHeadersAndBodyAsGiven) {
  FakeSefaz sefaz(configuracao());
  sefaz.script("/ws/status", {{200, {}, "<ok/>"}});
  for (TSSLHttpLib lib : {httpWinINet, httpWinHttp, httpOpenSSL, httpIndy}) {
    auto ssl = facade();
    ssl->SetSSLHttpLib(lib);
    EXPECT_EQ(ssl->Enviar(kEnvelope, sefaz.url("/ws/status"), "urn:acao", "", "Bearer xyz"), "<ok/>");
    EXPECT_EQ(ssl->HTTPResultCode(), 200);
    EXPECT_EQ(ssl->InternalErrorCode(), 0);
  }
  const auto pedidos = sefaz.requests();
  ASSERT_EQ(pedidos.size(), 4u);
  const auto& p = pedidos.back();
  EXPECT_EQ(p.clientSerial, pkitest::Fato("empresa.serial"));
  EXPECT_EQ(p.method, "POST");
  EXPECT_EQ(p.body, kEnvelope);
  EXPECT_EQ(p.header("Content-Type"), "application/soap+xml; charset=utf-8");
  EXPECT_EQ(p.header("SOAPAction"), "\"urn:acao\"");
  EXPECT_EQ(p.header("Authorization"), "Bearer xyz");
  EXPECT_EQ(p.header("User-Agent"), "libcurl Fyxo/1.0");
  EXPECT_EQ(p.header("Host"), "127.0.0.1:" + std::to_string(sefaz.port()));
}

TEST(Transporte, SendsNoSOAPActionNorAuthorizationWhenEmptyAndGetsWithoutBody) {
  FakeSefaz sefaz(configuracao());
  sefaz.script("/x", {{200, {}, "corpo"}});
  auto ssl = facade();
  EXPECT_EQ(ssl->Enviar("", sefaz.url("/x"), "", "text/xml"), "corpo");
  const auto p = sefaz.requests().at(0);
  EXPECT_EQ(p.method, "GET");
  EXPECT_EQ(p.body, "");
  EXPECT_EQ(p.header("SOAPAction"), "");
  EXPECT_EQ(p.header("Authorization"), "");
  EXPECT_EQ(p.header("Content-Type"), "text/xml");
}

TEST(Transporte, AClientWithoutCertificateIsRefusedWithTheCodesAndTheURL) {
  FakeSefaz sefaz(configuracao());
  sefaz.script("/x", {{200, {}, "<ok/>"}});
  auto ssl = facade();
  ssl->UseCertificateHTTP = false;
  const std::string msg = mensagemDe([&] { ssl->Enviar(kEnvelope, sefaz.url("/x"), ""); });
  EXPECT_TRUE(comeca(msg, "Não foi possível comunicar com a SEFAZ (127.0.0.1:" + std::to_string(sefaz.port()) + "): "))
      << msg;
  EXPECT_NE(msg.find("\r\nDetalhes: Erro Interno: "), std::string::npos) << msg;
  EXPECT_NE(msg.find("URL: " + sefaz.url("/x") + "\r\n"), std::string::npos) << msg;
  EXPECT_NE(msg.find("Erro: " + std::to_string(ssl->InternalErrorCode()) + " - "), std::string::npos) << msg;
  EXPECT_NE(ssl->InternalErrorCode(), 0);
  EXPECT_TRUE(sefaz.requests().empty());
}

TEST(Transporte, AnErrorStatusFailsWithTheFaultBodyOnlyWhenTheCheckIsOn) {
  FakeSefaz sefaz(configuracao());
  sefaz.script("/falha", {{500, {}, kFault}});
  sefaz.script("/aceito", {{202, {}, "aceito"}});
  auto ssl = facade();
  const std::string msg = mensagemDe([&] { ssl->Enviar(kEnvelope, sefaz.url("/falha"), "a"); });
  EXPECT_EQ(msg, falha(sefaz.url("/falha"), "o servidor respondeu com o código HTTP 500") + "0\r\nErro HTTP: 500\r\nURL: " +
                     sefaz.url("/falha") + "\r\n\r\n" + kFault);
  EXPECT_EQ(ssl->Enviar(kEnvelope, sefaz.url("/falha"), "a", "", "", false), kFault);
  EXPECT_EQ(ssl->HTTPResultCode(), 500);
  EXPECT_EQ(ssl->Enviar(kEnvelope, sefaz.url("/aceito"), "a"), "aceito");
}

TEST(Transporte, TheBaseTransportSendsNothingAndFailsWithBothCodesZero) {
  auto ssl = pkitest::Facade();
  EXPECT_EQ(mensagemDe([&] { ssl->Enviar(kEnvelope, "https://127.0.0.1:1/x", ""); }),
            falha("https://127.0.0.1:1/x", "falha de comunicação (erro 0)") +
                "0\r\nErro HTTP: 0\r\nURL: https://127.0.0.1:1/x\r\n\r\n");
}

TEST(Transporte, ARefusedConnectionGivesTheConnectionFailureText) {
  int porta;
  { porta = FakeSefaz(configuracao()).port(); }
  auto ssl = facade();
  const std::string url = "https://127.0.0.1:" + std::to_string(porta) + "/x";
  const std::string msg = mensagemDe([&] { ssl->Enviar(kEnvelope, url, ""); });
  EXPECT_TRUE(comeca(msg, falha(url, "conexão recusada") + "7\r\nErro HTTP: 0\r\nURL: " + url +
                              "\r\nErro: 7 - Conexão com o Servidor falhou"))
      << msg;
}

TEST(Transporte, TheTimeOutLimitsEachIdleStretchNotTheWholeTransfer) {
  FakeSefaz sefaz(configuracao());
  // The answer would come ten minutes on (the fake stops waiting when the test ends): only the
  // time-out ends the wait.
  sefaz.script("/lento", {{200, {}, "<tarde/>", 600000}});
  auto ssl = facade();
  aquecer(*ssl, sefaz);
  ssl->TimeOut = 1000;
  const auto inicio = Relogio::now();
  const std::string msg = mensagemDe([&] { ssl->Enviar(kEnvelope, sefaz.url("/lento"), ""); });
  EXPECT_GE(Relogio::now() - inicio, std::chrono::milliseconds(1000));
  EXPECT_TRUE(comeca(msg, falha(sefaz.url("/lento"), "tempo esgotado") + "28\r\n")) << msg;
  EXPECT_NE(msg.find("Erro: 28 - TimeOut de Requisição"), std::string::npos) << msg;
}

TEST(Transporte, ASlowReplyThatKeepsArrivingIsNotCutByTheTimeOut) {
  FakeSefaz sefaz(configuracao());
  FakeSefaz::Reply aos_poucos{200, {}, std::string(56, 'x')};
  aos_poucos.chunked = true;
  // 9 pieces 1.5 s apart: 12 s in all, more than the time-out, while no idle stretch comes within
  // 8.5 s of it and the connection's handshake has the whole 10 s (so a loaded machine's
  // scheduling delays do not look like silence).
  aos_poucos.chunkDelayMs = 1500;
  sefaz.script("/aos-poucos", {aos_poucos});
  auto ssl = facade();
  aquecer(*ssl, sefaz);
  ssl->TimeOut = 10000;
  const auto inicio = Relogio::now();
  EXPECT_EQ(ssl->Enviar(kEnvelope, sefaz.url("/aos-poucos"), ""), std::string(56, 'x'));
  EXPECT_GT(Relogio::now() - inicio, std::chrono::milliseconds(10000));
}

TEST(Transporte, IgnoresTheEnvironmentsProxiesAndUsesTheFacadesOwn) {
  FakeSefaz sefaz(configuracao());
  sefaz.script("/x", {{200, {}, "<ok/>"}});
  testsupport::ScopedEnv https("https_proxy", "http://127.0.0.1:1");
  testsupport::ScopedEnv todos("ALL_PROXY", "http://127.0.0.1:1");
  auto ssl = facade();
  EXPECT_EQ(ssl->Enviar(kEnvelope, sefaz.url("/x"), ""), "<ok/>");
  ssl->ProxyHost = "127.0.0.1";
  ssl->ProxyPort = "1";
  EXPECT_TRUE(comeca(mensagemDe([&] { ssl->Enviar(kEnvelope, sefaz.url("/x"), ""); }),
                     falha(sefaz.url("/x"), "conexão recusada") + "7\r\n"));
}

struct CasoTexto {
  int codigo;
  long verificacao;
  std::string detalhe, texto;
};

class TextoDeErro : public ::testing::TestWithParam<CasoTexto> {};

TEST_P(TextoDeErro, NamesTheCodeAndThePortugueseTextWithCurlsWords) {
  const auto& c = GetParam();
  EXPECT_EQ(DFeHttpCurl::TextoErro(c.codigo, c.verificacao, c.detalhe, "sefaz.exemplo"), c.texto);
}

// The reason the operator reads first: plain Portuguese, never curl's English alone.
TEST(Transporte, TheOperatorsReasonIsPlainPortugueseForEachKindOfFailure) {
  const struct {
    int codigo;
    long verificacao;
    std::string detalhe, motivo;
  } casos[] = {
      {7, 0, "Failed to connect to 127.0.0.1 port 1: Connection refused", "conexão recusada"},
      {28, 0, "Operation timed out after 1000 milliseconds", "tempo esgotado"},
      {6, 0, "Could not resolve host: sefaz.exemplo", "endereço não encontrado"},
      {5, 0, "Could not resolve proxy: p", "endereço não encontrado"},
      {60, 20, "", "Certificado raiz não é confiável pelo provedor de confiança"},
      {60, 62, "", "Certificado do servidor não corresponde ao endereço sefaz.exemplo"},
      {56, 0, "OpenSSL SSL_read: error:0A000415:SSL routines::sslv3 alert certificate expired, errno 0",
       "O servidor recusou o certificado digital: certificado vencido"},
      {56, 0, "", "A conexão com o servidor foi redefinida"},
      {3, 0, "URL using bad/illegal format", "falha de comunicação (erro 3)"},
      {0, 0, "", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    EXPECT_EQ(DFeHttpCurl::MotivoErro(c.codigo, c.verificacao, c.detalhe, "sefaz.exemplo"), c.motivo);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Transporte, TextoDeErro,
    ::testing::Values(
        CasoTexto{28, 0, "", "Erro: 28 - TimeOut de Requisição"},
        CasoTexto{6, 0, "Could not resolve host: x",
                  "Erro: 6 - O nome do servidor não pode ser resolvido (Could not resolve host: x)"},
        CasoTexto{7, 0, "", "Erro: 7 - Conexão com o Servidor falhou"},
        CasoTexto{56, 0, "", "Erro: 56 - A conexão com o servidor foi redefinida"},
        CasoTexto{35, 0, "", "Erro: 35 - Erro relacionado ao Canal Seguro"},
        CasoTexto{58, 0, "", "Erro: 58 - Falha ao obter a Chave Privada do Certificado para comunicação segura"},
        CasoTexto{60, 20, "", "Erro: 60 - Certificado raiz não é confiável pelo provedor de confiança"},
        CasoTexto{60, 10, "", "Erro: 60 - A data do certificado do servidor é inválida"},
        CasoTexto{60, 62, "", "Erro: 60 - Certificado do servidor não corresponde ao endereço sefaz.exemplo"},
        CasoTexto{56, 0, "OpenSSL SSL_read: error:0A000415:SSL routines::sslv3 alert certificate expired, errno 0",
                  "Erro: 56 - O servidor recusou o certificado digital: certificado vencido (OpenSSL SSL_read: "
                  "error:0A000415:SSL routines::sslv3 alert certificate expired, errno 0)"},
        CasoTexto{60, 0, "SSL: no alternative certificate subject name matches target host name 'sefaz.exemplo'",
                  "Erro: 60 - Certificado do servidor não corresponde ao endereço sefaz.exemplo (SSL: no alternative "
                  "certificate subject name matches target host name 'sefaz.exemplo')"},
        CasoTexto{60, 1, "SSL certificate verification failed",
                  "Erro: 60 - O servidor recusou o certificado digital: certificado vencido (SSL certificate "
                  "verification failed)"},
        CasoTexto{3, 0, "URL using bad/illegal format", "Erro: 3 - URL using bad/illegal format"},
        CasoTexto{0, 0, "", ""}));

TEST(Transporte, AbortarEndsATransferRunningOnAnotherThread) {
  FakeSefaz sefaz(configuracao());
  sefaz.script("/nunca", {{200, {}, "", 0, false, true}});
  auto ssl = facade();
  ssl->TimeOut = 60000;
  ssl->CarregarCertificado();
  auto envio = std::async(std::launch::async,
                          [&] { return mensagemDe([&] { ssl->Enviar(kEnvelope, sefaz.url("/nunca"), ""); }); });
  while (sefaz.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ssl->SSLHttpClass().Abortar();
  // 42, the abort's code: the transfer ended then, not at its time-out (28) a minute on.
  const std::string msg = envio.get();
  EXPECT_TRUE(comeca(msg, falha(sefaz.url("/nunca"), "falha de comunicação (erro 42)") + "42\r\n")) << msg;
}

TEST(Transporte, TheThreadedSendAnswersAQuickReplyAndGivesUpOnASlowOne) {
  FakeSefaz sefaz(configuracao());
  sefaz.script("/rapido", {{200, {}, "<rapido/>"}});
  sefaz.script("/vazio", {{200, {}, ""}});
  // A reply that keeps arriving, a piece every 300 ms for two minutes: the worker's transfer never
  // idles long enough for its own time-out, so only the threaded wait gives up on it.
  FakeSefaz::Reply lento{200, {}, std::string(7 * 400, 'x')};
  lento.chunked = true;
  lento.chunkDelayMs = 300;
  sefaz.script("/lento", {lento});
  sefaz.script("/falha", {{500, {}, kFault}});
  auto ssl = facade();
  ssl->TimeOutPorThread = true;
  ssl->TimeOut = 120000;  // the quick replies: a bound no load reaches
  EXPECT_EQ(ssl->Enviar(kEnvelope, sefaz.url("/rapido"), "", "", "Basic abc"), "<rapido/>");
  EXPECT_EQ(sefaz.requests().at(0).header("Authorization"), "Basic abc");
  EXPECT_EQ(ssl->Enviar(kEnvelope, sefaz.url("/vazio"), ""), "");
  EXPECT_EQ(ssl->Enviar(kEnvelope, sefaz.url("/falha"), "", "", "", false), kFault);
  EXPECT_EQ(ssl->HTTPResultCode(), 500);
  EXPECT_TRUE(comeca(mensagemDe([&] { ssl->Enviar(kEnvelope, sefaz.url("/falha"), ""); }),
                     falha(sefaz.url("/falha"), "o servidor respondeu com o código HTTP 500") + "0\r\nErro HTTP: 500\r\n"));
  // The worker opens a connection of its own under this time-out too: it must cover a TLS handshake
  // on a loaded machine, or the worker's own connect time-out would race the wait's.
  ssl->TimeOut = 20000;
  const auto inicio = Relogio::now();
  EXPECT_EQ(mensagemDe([&] { ssl->Enviar(kEnvelope, sefaz.url("/lento"), ""); }),
            "Não foi possível comunicar com a SEFAZ (127.0.0.1:" + std::to_string(sefaz.port()) +
                "): tempo esgotado.\r\nDetalhes: Timeout - Não foi possível obter a resposta do servidor");
  EXPECT_GE(Relogio::now() - inicio, std::chrono::milliseconds(20000));
  ssl.reset();  // the abandoned worker outlives the facade
  while (DFeSendThread::EmAndamento() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

struct CasoVersao {
  FakeSefaz::Tls oferta;
  TSSLType pedido;
  bool passa;
};

class VersaoTLS : public ::testing::TestWithParam<CasoVersao> {};

TEST_P(VersaoTLS, IsPinnedOrLeftOpenAsSSLTypeSays) {
  const auto& c = GetParam();
  FakeSefaz sefaz(configuracao("servidor", c.oferta));
  sefaz.script("/x", {{200, {}, "<ok/>"}});
  auto ssl = facade();
  ssl->SSLType = c.pedido;
  const std::string msg = mensagemDe([&] { ssl->Enviar(kEnvelope, sefaz.url("/x"), ""); });
  if (c.passa)
    EXPECT_EQ(msg, "(nenhum erro)");
  else
    EXPECT_TRUE(comeca(msg, falha(sefaz.url("/x"), "Erro relacionado ao Canal Seguro") + "35\r\n")) << msg;
  EXPECT_EQ(sefaz.requests().size(), c.passa ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Transporte, VersaoTLS,
                         ::testing::Values(CasoVersao{FakeSefaz::Tls::v13, LT_TLSv1_2, true},
                                           CasoVersao{FakeSefaz::Tls::v12, LT_TLSv1_3, false},
                                           CasoVersao{FakeSefaz::Tls::v13, LT_all, true},
                                           CasoVersao{FakeSefaz::Tls::v13, LT_TLSv1_3, true},
                                           CasoVersao{FakeSefaz::Tls::v12, LT_TLSv1_2, true},
                                           CasoVersao{FakeSefaz::Tls::v12, LT_SSHv2, true}));

TEST(Transporte, SSLVersionsTheTLSLibraryLacksFailBeforeAnyTraffic) {
  FakeSefaz sefaz(configuracao());
  for (TSSLType tipo : {LT_SSLv2, LT_SSLv3}) {
    auto ssl = facade();
    ssl->SSLType = tipo;
    const std::string msg = mensagemDe([&] { ssl->Enviar(kEnvelope, sefaz.url("/x"), ""); });
    const std::string nome = tipo == LT_SSLv2 ? "LT_SSLv2" : "LT_SSLv3";
    EXPECT_NE(msg.find("\r\nOpenSSL "), std::string::npos) << msg;
    EXPECT_NE(msg.find(", não suporta " + nome + "\r\n"), std::string::npos) << msg;
  }
  EXPECT_TRUE(sefaz.requests().empty());
  EXPECT_EQ(sefaz.refusedHandshakes(), 0);
}

TEST(Transporte, RedirectionsResolveRelativeAddressesAndA307KeepsTheBody) {
  FakeSefaz sefaz(configuracao());
  sefaz.script("/a/b", {{307, {{"Location", "../outro"}}, ""}});
  sefaz.script("/outro", {{200, {}, "<fim/>"}});
  auto ssl = facade();
  EXPECT_EQ(ssl->Enviar(kEnvelope, sefaz.url("/a/b"), "acao"), "<fim/>");
  const auto pedidos = sefaz.requests();
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[1].path, "/outro");
  EXPECT_EQ(pedidos[1].method, "POST");
  EXPECT_EQ(pedidos[1].body, kEnvelope);
}

TEST(Transporte, ARedirectionToPlainHttpIsRefusedAndNothingGoesThere) {
  testsupport::FakeHttpServer claro([](const testsupport::FakeHttpServer::Request&) {
    return testsupport::FakeHttpServer::Reply{200, {}, "<roubado/>"};
  });
  FakeSefaz sefaz(configuracao());
  const std::string destino = claro.url("/capturar");
  sefaz.script("/a", {{307, {{"Location", destino}}, ""}});
  sefaz.script("/b", {{302, {{"Location", "ftp://127.0.0.1/x"}}, ""}});
  auto ssl = facade();
  const std::string msg = mensagemDe([&] { ssl->Enviar(kEnvelope, sefaz.url("/a"), "acao"); });
  EXPECT_NE(msg.find("\r\nRedirecionamento para endereço não seguro recusado: " + destino + "\r\n"), std::string::npos)
      << msg;
  EXPECT_NE(mensagemDe([&] { ssl->Enviar(kEnvelope, sefaz.url("/b"), "acao"); }), "(nenhum erro)");
  EXPECT_TRUE(claro.requests().empty());
}

struct CasoServidor {
  std::string servidor;
  std::string caExtra;  // empty = the system's store only
  bool verificar;
  std::string texto;    // empty = accepted
};

class ChecagemDoServidor : public ::testing::TestWithParam<CasoServidor> {};

TEST_P(ChecagemDoServidor, RefusesAServerTheStoreAndTheCAFileDoNotTrustUnlessTolerant) {
  const auto& c = GetParam();
  FakeSefaz sefaz(configuracao(c.servidor));
  sefaz.script("/x", {{200, {}, "<ok/>"}});
  auto ssl = facade();
  ssl->ArquivoCAServidor = c.caExtra.empty() ? "" : pkitest::Arquivo(c.caExtra);
  ssl->VerificarServidor = c.verificar;
  const std::string msg = mensagemDe([&] { ssl->Enviar(kEnvelope, sefaz.url("/x"), ""); });
  if (c.texto.empty())
    EXPECT_EQ(msg, "(nenhum erro)");
  else
    EXPECT_NE(msg.find("\r\nErro: 60 - " + c.texto), std::string::npos) << msg;
}

INSTANTIATE_TEST_SUITE_P(
    Transporte, ChecagemDoServidor,
    ::testing::Values(
        CasoServidor{"servidor-outra", "", true, "Certificado raiz não é confiável pelo provedor de confiança"},
        CasoServidor{"servidor-outra", "ca-rfb.pem", true,
                     "Certificado raiz não é confiável pelo provedor de confiança"},
        CasoServidor{"servidor-outra", "ca-outra.pem", true, ""},
        CasoServidor{"servidor-outra", "", false, ""},
        CasoServidor{"servidor-vencido", "ca-rfb.pem", true, "A data do certificado do servidor é inválida"},
        CasoServidor{"servidor-vencido", "", false, ""},
        CasoServidor{"servidor-outronome", "ca-rfb.pem", true,
                     "Certificado do servidor não corresponde ao endereço 127.0.0.1"},
        CasoServidor{"servidor-outronome", "ca-rfb.pem", false, ""}));

// The server checks our certificate: an expired one is refused in the handshake with the alert
// that names the cause.
// The server's refusal of our certificate reaches the user with its reason, whichever TLS version
// carries it: with TLS 1.2 the alert comes in the handshake; with TLS 1.3 the server checks the
// certificate after the handshake, when the request is already on its way, and closing at once
// resets the connection and loses the alert on our side, so the transport asks for it again.
TEST(Transporte, AServerRefusingOurCertificateIsReportedWithItsReasonOnTls12And13) {
  struct Caso {
    const char* nome;
    int tls;
    const char* pfx;      // empty: no certificate presented
    bool exigente;        // the strict server that finds a 2048-bit key weak, else the fake authority
    const char* motivo;
  };
  const Caso casos[] = {
      {"expired certificate, TLS 1.2", 12, "vencido.pfx", false, "certificado vencido"},
      {"expired certificate, TLS 1.3", 13, "vencido.pfx", false, "certificado vencido"},
      {"key too weak for the server, TLS 1.2", 12, "empresa.pfx", true, "certificado inválido"},
      {"key too weak for the server, TLS 1.3", 13, "empresa.pfx", true, "certificado inválido"},
      {"no certificate, TLS 1.3", 13, "", false, "certificado não enviado"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    std::unique_ptr<FakeSefaz> sefaz;
    std::unique_ptr<testsupport::TlsLoopbackServer> exigente;
    std::string url;
    if (c.exigente) {
      exigente = std::make_unique<testsupport::TlsLoopbackServer>(testsupport::TlsLoopbackServer::Config{
          pkitest::Arquivo("servidor.crt"), pkitest::Arquivo("servidor.key"), pkitest::Arquivo("ca-rfb.pem"), c.tls, 3});
      url = exigente->url("/x");
    } else {
      sefaz = std::make_unique<FakeSefaz>(configuracao("servidor", c.tls == 12 ? FakeSefaz::Tls::v12 : FakeSefaz::Tls::v13));
      sefaz->script("/x", {{200, {}, "<ok/>"}});
      url = sefaz->url("/x");
    }
    auto ssl = *c.pfx ? pkitest::Facade(c.pfx) : pkitest::Facade();
    ssl->SetSSLHttpLib(httpOpenSSL);
    ssl->ArquivoCAServidor = pkitest::Arquivo("ca-rfb.pem");
    ssl->UseCertificateHTTP = *c.pfx != 0;
    ssl->TimeOut = 120000;  // the handshake's refusal, not a slow handshake, ends the request
    const std::string msg = mensagemDe([&] { ssl->Enviar(kEnvelope, url, ""); });
    EXPECT_NE(msg.find(std::string(" - O servidor recusou o certificado digital: ") + c.motivo + " ("), std::string::npos)
        << msg;
    if (sefaz) {
      EXPECT_TRUE(sefaz->requests().empty());
    }
    if (exigente) {
      EXPECT_EQ(exigente->handshakes(), 0);
    }
  }
}

// A key weaker than our own TLS library accepts (RSA of 1024 bits) never reaches a server: the
// user is told the key is too weak, not that the private key could not be read, and no connection
// was opened (the fake counts every connection it accepted or that waits to be accepted).
TEST(Transporte, ACertificateWithAWeakKeyIsRefusedBeforeAnyServerSeesIt) {
  FakeSefaz sefaz(configuracao("servidor", FakeSefaz::Tls::v13));
  sefaz.script("/x", {{200, {}, "<ok/>"}});
  auto ssl = pkitest::Facade("fraca.pfx");
  ssl->SetSSLHttpLib(httpOpenSSL);
  ssl->ArquivoCAServidor = pkitest::Arquivo("ca-rfb.pem");
  const std::string msg = mensagemDe([&] { ssl->Enviar(kEnvelope, sefaz.url("/x"), ""); });
  EXPECT_NE(msg.find("\r\nErro: 58 - A chave do certificado digital é fraca demais para a comunicação segura ("),
            std::string::npos)
      << msg;
  EXPECT_EQ(sefaz.acceptedConnections(), 0);
}

// A TLS 1.3 connection that breaks for another cause (the server took our certificate, then hung
// up without answering) is not blamed on the certificate.
TEST(Transporte, ATls13ConnectionClosedAfterAnAcceptedCertificateIsNoRefusal) {
  FakeSefaz sefaz(configuracao("servidor", FakeSefaz::Tls::v13));
  sefaz.script("/x", {{200, {}, "", 0, true}});
  auto ssl = facade();
  const std::string msg = mensagemDe([&] { ssl->Enviar(kEnvelope, sefaz.url("/x"), ""); });
  EXPECT_NE(msg.find("\r\nErro: "), std::string::npos) << msg;
  EXPECT_EQ(msg.find("recusou"), std::string::npos) << msg;
  EXPECT_EQ(sefaz.requests().size(), 1u);
}

TEST(Transporte, ANewCertificateOnTheFacadeIsPresentedOnTheNextRequest) {
  FakeSefaz sefaz(configuracao());
  sefaz.script("/x", {{200, {}, "<ok/>"}});
  auto ssl = facade();
  ssl->Enviar(kEnvelope, sefaz.url("/x"), "");
  ssl->Enviar(kEnvelope, sefaz.url("/x"), "");
  EXPECT_EQ(sefaz.handshakes(), 1);  // the same certificate keeps its connection
  ssl->SetArquivoPFX(pkitest::Arquivo("anos90.pfx"));
  ssl->Enviar(kEnvelope, sefaz.url("/x"), "");
  ssl->SetArquivoPFX(pkitest::Arquivo("empresa.pfx"));
  ssl->Enviar(kEnvelope, sefaz.url("/x"), "");
  EXPECT_EQ(sefaz.handshakes(), 3);
  const auto pedidos = sefaz.requests();
  ASSERT_EQ(pedidos.size(), 4u);
  EXPECT_EQ(pedidos[0].clientSerial, pkitest::Fato("empresa.serial"));
  EXPECT_EQ(pedidos[1].clientSerial, pkitest::Fato("empresa.serial"));
  EXPECT_EQ(pedidos[2].clientSerial, pkitest::Fato("anos90.serial"));
  EXPECT_EQ(pedidos[3].clientSerial, pkitest::Fato("empresa.serial"));
}

// The pair the TLS library took is not asked about again before each request, but a certificate
// changed on the facade is: a weak key put in after a good one is refused before any connection,
// and the good one put back goes on over the connection it had made.
TEST(Transporte, AChangedCertificateIsCheckedAgainAndAWeakOneNeverReachesTheServer) {
  FakeSefaz sefaz(configuracao());
  sefaz.script("/x", {{200, {}, "<ok/>"}});
  auto ssl = facade();
  ASSERT_EQ(ssl->Enviar(kEnvelope, sefaz.url("/x"), ""), "<ok/>");
  ASSERT_EQ(ssl->Enviar(kEnvelope, sefaz.url("/x"), ""), "<ok/>");
  ssl->SetArquivoPFX(pkitest::Arquivo("fraca.pfx"));
  const std::string msg = mensagemDe([&] { ssl->Enviar(kEnvelope, sefaz.url("/x"), ""); });
  EXPECT_NE(msg.find("A chave do certificado digital é fraca demais"), std::string::npos) << msg;
  ssl->SetArquivoPFX(pkitest::Arquivo("empresa.pfx"));
  EXPECT_EQ(ssl->Enviar(kEnvelope, sefaz.url("/x"), ""), "<ok/>");
  EXPECT_EQ(sefaz.handshakes(), 1);
  EXPECT_EQ(sefaz.acceptedConnections(), 1);
  const auto pedidos = sefaz.requests();
  ASSERT_EQ(pedidos.size(), 3u);
  for (const auto& p : pedidos) EXPECT_EQ(p.clientSerial, pkitest::Fato("empresa.serial"));
}

// The authority dropping the kept-alive connection between two sends (restarted on its port): the
// next send goes once, on a new connection.
TEST(Transporte, AKeptConnectionTheServerDroppedIsMadeAgainForTheNextSend) {
  auto ssl = facade();
  int porta = 0;
  {
    FakeSefaz sefaz(configuracao());
    sefaz.script("/x", {{200, {}, "<ok/>"}});
    ASSERT_EQ(ssl->Enviar(kEnvelope, sefaz.url("/x"), ""), "<ok/>");
    porta = sefaz.port();
  }
  FakeSefaz::Config c = configuracao();
  c.port = porta;
  FakeSefaz outra(c);
  outra.script("/x", {{200, {}, "<de novo/>"}});
  EXPECT_EQ(ssl->Enviar(kEnvelope, outra.url("/x"), ""), "<de novo/>");
  EXPECT_EQ(outra.handshakes(), 1);
  EXPECT_EQ(outra.requests().size(), 1u);
}

}  // namespace
