// The security facade's transport: the HTTP back-end choice and the sends through it.

#include <algorithm>
#include <chrono>
#include <thread>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "fiscal/webservices/security/dfe_ssl_crypt_class.h"
#include "fiscal/webservices/transport/dfe_http_curl.h"
#include "fiscal/webservices/transport/dfe_send_thread.h"

namespace fiscal::webservices {

// The transport gets a function rather than values, so the caller decides whether settings are
// read live from the facade, as in SetSSLHttpLib, or from a fixed copy, as in EnviarPorThread.
// Every choice except httpNone gives the curl transport.
std::unique_ptr<DFeSSLHttpClass> DFeSSL::NovoHttp(TSSLHttpLib lib, std::function<ConfiguracaoHTTP()> fonte) const {
  if (lib == httpNone) return std::make_unique<DFeSSLHttpClass>(std::move(fonte));
  return std::make_unique<DFeHttpCurl>(std::move(fonte));
}

void DFeSSL::SetSSLHttpLib(TSSLHttpLib value) {
  // The second test lets the first call create the transport even when value equals what the field
  // already holds.
  if (value == FSSLHttpLib && FSSLHttpClass) return;
  FSSLHttpClass.reset();
  FSSLHttpLib = value;
  // The lambda keeps this, so the transport must not outlive the facade or be used after the
  // facade moves.
  FSSLHttpClass = NovoHttp(value, [this] { return ConfiguracaoAtualHTTP(); });
}

ConfiguracaoHTTP DFeSSL::ConfiguracaoAtualHTTP() const {
  ConfiguracaoHTTP c;
  c.ProxyHost = ProxyHost;
  c.ProxyPort = ProxyPort;
  c.ProxyUser = ProxyUser;
  c.ProxyPass = ProxyPass;
  c.UseCertificateHTTP = UseCertificateHTTP;
  c.SSLType = SSLType;
  c.TimeOut = TimeOut;
  c.ArquivoCAServidor = ArquivoCAServidor;
  c.VerificarServidor = VerificarServidor;
  // Nothing is loaded here: the key is attached only when a load has already finished and the
  // back-end exposes a private key. Otherwise Certificado stays unset.
  if (UseCertificateHTTP && FSSLCryptClass && FSSLCryptClass->CertificadoLido() &&
      FSSLCryptClass->ChavePrivada())
    c.Certificado = std::make_shared<CertificadoCliente>(FSSLCryptClass->CertificadoX509(),
                                                         FSSLCryptClass->ChavePrivada());
  return c;
}

int DFeSSL::HTTPResultCode() const { return FSSLHttpClass->HTTPResultCode(); }
int DFeSSL::InternalErrorCode() const { return FSSLHttpClass->InternalErrorCode(); }

std::string DFeSSL::Enviar(const std::string& ConteudoXML, const std::string& AURL, const std::string& ASoapAction,
                           const std::string& AMimeType, const std::string& AAuthorizationHeader,
                           bool AValidateReturnCode) {
  // Must come before the settings are gathered, because ConfiguracaoAtualHTTP attaches only a
  // certificate that is already loaded.
  if (UseCertificateHTTP) CarregarCertificadoSeNecessario();
  const std::string mime = AMimeType.empty() ? "application/soap+xml; charset=utf-8" : AMimeType;
  if (TimeOutPorThread)
    return EnviarPorThread(ConteudoXML, AURL, ASoapAction, mime, AAuthorizationHeader, AValidateReturnCode);
  // Direct sends hold this mutex for the whole request; the threaded path hands the same mutex to
  // its worker.
  std::lock_guard<std::mutex> guarda(*FHttpSendCriticalSection);
  return FSSLHttpClass->Enviar(ConteudoXML, AURL, ASoapAction, mime, AAuthorizationHeader, AValidateReturnCode);
}

std::string DFeSSL::EnviarPorThread(const std::string& ConteudoXML, const std::string& AURL,
                                    const std::string& ASoapAction, const std::string& AMimeType,
                                    const std::string& AAuthorizationHeader, bool AValidateReturnCode) {
  using Relogio = std::chrono::steady_clock;
  // The worker's transport reads a copy of the settings, so it never reaches back into a facade
  // that may be gone by the time an abandoned worker ends.
  auto fixa = std::make_shared<const ConfiguracaoHTTP>(ConfiguracaoAtualHTTP());
  DFeSendThread::Pedido pedido{ConteudoXML, AURL, ASoapAction, AMimeType, AAuthorizationHeader, AValidateReturnCode};
  // The deadline is fixed before the worker exists, so its start-up counts towards TimeOut, in
  // milliseconds. The steady clock keeps changes of the system time out of it.
  const auto prazo = Relogio::now() + std::chrono::milliseconds(TimeOut);
  DFeSendThread thread(NovoHttp(FSSLHttpLib, [fixa] { return *fixa; }), FHttpSendCriticalSection,
                       std::move(pedido));
  // Checked at least every 50 ms; a reply that arrives between two checks is taken at once.
  while (!thread.Done()) {
    const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(prazo - Relogio::now()).count();
    if (falta < 0) break;
    // With 120 ms left it waits 50, with 30 left it waits 31. The added 1 keeps the wait above
    // zero when less than a millisecond remains and falta is truncated to 0, so the loop does not
    // spin.
    thread.Esperar(static_cast<int>(std::min<long long>(falta + 1, 50)));
  }
  // Asked again after the loop, so a reply that came in just as the deadline passed is still
  // taken.
  if (!thread.Done())
    throw EFyxoDFeException(DFeSSLHttpClass::kInicioFalha + DFeSSLHttpClass::EnderecoDe(AURL) +
                            "): tempo esgotado.\r\n" + DFeSSLHttpClass::kDetalhes +
                            "Timeout - Não foi possível obter a resposta do servidor");
  // The service layer reads the codes from the facade after every send, threaded or not.
  FSSLHttpClass->DefinirCodigos(thread.HTTPResultCode(), thread.InternalErrorCode());
  // The codes are copied by now, so they can be read from the facade even when the error is thrown
  // below. The rfind from position 0 is a starts-with test.
  const std::string erro = thread.ExceptMessage();
  // The transport's own failure reads as it does without the worker: its sentence first.
  if (!erro.empty())
    throw EFyxoDFeException(erro.rfind(DFeSSLHttpClass::kInicioFalha, 0) == 0 ? erro
                                                                              : "Erro na thread de envio: " + erro);
  return thread.Resposta();
}

void DFeSSL::HTTPMethod(const std::string& AMethod, const std::string& AURL) {
  FSSLHttpClass->HTTPMethod(AMethod, AURL);
}

// Unlike Enviar it loads no certificate, so CarregarCertificadoDeURLPFX can call it in the middle
// of a load without starting another. The HTTP status is not checked here; callers read
// HTTPResultCode.
std::string DFeSSL::HTTPGet(const std::string& AURL) {
  FSSLHttpClass->Clear();
  FSSLHttpClass->HTTPMethod("GET", AURL);
  return FSSLHttpClass->DataResp;
}

std::string DFeSSL::HTTPPost(const std::string& ADataToSend, const std::string& AURL) {
  FSSLHttpClass->Clear();
  // HTTPMethod takes only the verb and the address, so the body has to be in place before it runs,
  // and after Clear has reset the transport.
  FSSLHttpClass->DataReq = ADataToSend;
  FSSLHttpClass->HTTPMethod("POST", AURL);
  return FSSLHttpClass->DataResp;
}

}  // namespace fiscal::webservices
