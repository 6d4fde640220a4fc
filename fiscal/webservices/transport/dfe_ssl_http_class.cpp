/*
 * Carries one exchange from request fields to reply or exception. Enviar fills the members,
 * HTTPMethod adds method and address and calls the virtual Execute, and the concrete transport
 * leaves body, headers and codes in the same object. Since request and reply live in members, one
 * object can serve only one exchange at a time.
 */
#include "fiscal/webservices/transport/dfe_ssl_http_class.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"

namespace fiscal::webservices {

std::string DFeSSLHttpClass::EnderecoDe(const std::string& url) {
  size_t inicio = url.find("://");
  inicio = inicio == std::string::npos ? 0 : inicio + 3;
  const size_t fim = std::min(url.find_first_of("/?#", inicio), url.size());
  const size_t arroba = url.rfind('@', fim);
  if (arroba != std::string::npos && arroba >= inicio) inicio = arroba + 1;
  return url.substr(inicio, fim - inicio);
}

CertificadoCliente::CertificadoCliente(X509* cert, EVP_PKEY* chave) : cert_(cert), chave_(chave) {
  // Takes its own reference to each object, so the caller keeps, and must still release, its own;
  // the destructor gives back only these.
  if (cert_) X509_up_ref(cert_);
  if (chave_) EVP_PKEY_up_ref(chave_);
}

CertificadoCliente::~CertificadoCliente() {
  X509_free(cert_);
  EVP_PKEY_free(chave_);
}

DFeSSLHttpClass::DFeSSLHttpClass(FonteConfiguracao fonte) : fonte_(std::move(fonte)) { Clear(); }

// Leaves the request fields alone, unlike Clear, because Enviar has filled them before Execute
// gets here.
void DFeSSLHttpClass::ConfigConnection() {
  DataResp.clear();
  FpHTTPResultCode = 0;
  FpInternalErrorCode = 0;
}

void DFeSSLHttpClass::Clear() {
  DataReq.clear();
  DataResp.clear();
  HeaderReq.Clear();
  HeaderResp.Clear();
  FpHTTPResultCode = 0;
  FpInternalErrorCode = 0;
  URL.clear();
  Method.clear();
  SoapAction.clear();
  MimeType.clear();
}

void DFeSSLHttpClass::HTTPMethod(const std::string& AMethod, const std::string& AURL) {
  Method = AMethod;
  URL = AURL;
  Execute();
}

std::string DFeSSLHttpClass::Enviar(const std::string& ConteudoXML, const std::string& AURL,
                                    const std::string& ASoapAction, const std::string& AMimeType,
                                    const std::string& AAuthorizationHeader, bool AValidateReturnCode) {
  DataReq = ConteudoXML;
  const std::string metodo = ConteudoXML.empty() ? "GET" : "POST";
  // Drops the previous exchange's lines, so an old Authorization never goes out with a new
  // request.
  HeaderReq.Clear();
  if (!AAuthorizationHeader.empty()) HeaderReq.AddHeader("Authorization", AAuthorizationHeader);
  SoapAction = ASoapAction;
  MimeType = AMimeType;
  bool falhou = false;
  try {
    HTTPMethod(metodo, AURL);
    // A transport that sends nothing leaves the status at 0, which also fails this check.
    falhou = AValidateReturnCode && (FpHTTPResultCode < 200 || FpHTTPResultCode > 202);
  } catch (const std::exception&) {
    // The message of the error that ended the exchange is not part of the combined one: the
    // codes and LastErrorDesc describe it.
    falhou = true;
  }
  if (falhou) {
    std::string motivo = MotivoFalha();
    // With no reason from the transport, status 500 and internal code 0 blame the server's answer;
    // any nonzero internal code is reported as a communication failure.
    if (motivo.empty())
      motivo = FpInternalErrorCode == 0 && FpHTTPResultCode > 0
                   ? "o servidor respondeu com o código HTTP " + std::to_string(FpHTTPResultCode)
                   : "falha de comunicação (erro " + std::to_string(FpInternalErrorCode) + ")";
    if (motivo.back() != '.') motivo += '.';
    // The fixed text takes 34 characters and two ints at most 11 each, so 96 is enough; the
    // address, of unknown length, is appended outside the buffer.
    char cabeca[96];
    std::snprintf(cabeca, sizeof cabeca, "Erro Interno: %d\r\nErro HTTP: %d\r\nURL: ", FpInternalErrorCode,
                  FpHTTPResultCode);
    throw EFyxoDFeException(kInicioFalha + EnderecoDe(AURL) + "): " + motivo + "\r\n" + kDetalhes + cabeca + AURL +
                            "\r\n" + LastErrorDesc() + "\r\n" + DataResp);
  }
  return DataResp;
}

}  // namespace fiscal::webservices
