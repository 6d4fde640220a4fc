#pragma once
// Base of the HTTPS transports the security facade owns: one request and its reply, performed by
// the concrete transport, with a failed exchange turned into one message carrying the transport's
// and the HTTP codes. The base itself is the transport of the choice httpNone: it sends nothing.

#include <functional>
#include <string>

#include "fiscal/webservices/transport/configuracao_http.h"
#include "fiscal/webservices/transport/http_header.h"

namespace fiscal::webservices {

class DFeSSLHttpClass {
 public:
  // Where the settings of each exchange come from: the facade's current values, or a copy fixed
  // when a send worker was made.
  using FonteConfiguracao = std::function<ConfiguracaoHTTP()>;

  explicit DFeSSLHttpClass(FonteConfiguracao fonte);
  virtual ~DFeSSLHttpClass() = default;
  DFeSSLHttpClass(const DFeSSLHttpClass&) = delete;
  DFeSSLHttpClass& operator=(const DFeSSLHttpClass&) = delete;

  // Empties the reply, sets both codes to 0.
  virtual void ConfigConnection();
  virtual std::string GetLastErrorDesc() { return {}; }
  // Why the last exchange failed, in Portuguese for the operator; empty when the transport cannot
  // tell (the codes then say it).
  virtual std::string MotivoFalha() { return {}; }
  // Runs ConfigConnection only: no request is made.
  virtual void Execute() { ConfigConnection(); }
  // Ends an exchange running on another thread.
  virtual void Abortar() {}

  void Clear();
  // One exchange: a POST of ConteudoXML, or a GET when it is empty. Raises the combined message on
  // a transport failure, or on an HTTP status other than 200 to 202 when AValidateReturnCode is on:
  //   Não foi possível comunicar com a SEFAZ (<host[:porta]>): <motivo>.
  //   Detalhes: Erro Interno: <código do transporte>
  //   Erro HTTP: <código HTTP>
  //   URL: <endereço>
  //   <texto do transporte>
  //   <corpo da resposta>
  // (lines ended by CR LF).
  static constexpr const char* kInicioFalha = "Não foi possível comunicar com a SEFAZ (";
  static constexpr const char* kDetalhes = "Detalhes: ";
  // The server part of an address ("https://host:port/path" gives "host:port"), without user data.
  static std::string EnderecoDe(const std::string& url);
  std::string Enviar(const std::string& ConteudoXML, const std::string& AURL, const std::string& ASoapAction,
                     const std::string& AMimeType, const std::string& AAuthorizationHeader = {},
                     bool AValidateReturnCode = true);
  void HTTPMethod(const std::string& AMethod, const std::string& AURL);

  std::string DataReq;   // request body, bytes as sent
  std::string DataResp;  // reply body, bytes as received
  HttpHeader HeaderReq;
  HttpHeader HeaderResp;
  std::string URL, Method, MimeType, SoapAction;

  int HTTPResultCode() const { return FpHTTPResultCode; }
  int InternalErrorCode() const { return FpInternalErrorCode; }
  std::string LastErrorDesc() { return GetLastErrorDesc(); }
  // The codes of an exchange another transport made on this one's behalf (a send worker's).
  void DefinirCodigos(int httpResultCode, int internalErrorCode) {
    FpHTTPResultCode = httpResultCode;
    FpInternalErrorCode = internalErrorCode;
  }

 protected:
  ConfiguracaoHTTP Configuracao() const { return fonte_(); }

  int FpHTTPResultCode = 0;
  int FpInternalErrorCode = 0;

 private:
  FonteConfiguracao fonte_;
};

}  // namespace fiscal::webservices
