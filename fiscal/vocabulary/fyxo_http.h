#pragma once
// The fiscal family's HTTP client component: the services that reach outside the program through
// plain HTTP (city list, postal-code providers) derive from it. It keeps the proxy, time-out and
// TLS settings, prepares one request at a time (headers and body), sends it, and gives the reply
// body decoded as text.

#include <string>
#include <string_view>

#include "platform/net/http_client.h"

namespace fiscal {

class FyxoHTTP {
 public:
  FyxoHTTP() = default;
  virtual ~FyxoHTTP() = default;
  FyxoHTTP(const FyxoHTTP&) = delete;
  FyxoHTTP& operator=(const FyxoHTTP&) = delete;

  // Settings kept across requests.
  std::string ProxyHost;
  std::string ProxyPort;
  std::string ProxyUser;
  std::string ProxyPass;
  long TimeOut = 30000;  // milliseconds for the whole request; 0 waits forever
  int VersaoTLS = 0;     // lowest TLS version accepted: 0 the library's default, 12 for TLS 1.2

  // The request being prepared. Every send uses it and leaves the next one empty.
  void LimparRequisicao();
  void AdicionarCabecalho(std::string_view nome, std::string_view valor);
  void setCorpoRequisicao(std::string corpo) { corpo_ = std::move(corpo); }

  // Sends the prepared request. No connection, a time-out or an HTTP status outside 2xx raises
  // EFyxoHTTPException; the reply (when one came) stays readable below.
  void HTTPGet(const std::string& url);
  void HTTPPost(const std::string& url);
  void HTTPMethod(const std::string& metodo, const std::string& url);

  const platform::net::HttpResponse& Resposta() const { return resposta_; }
  // The reply body as UTF-8 text: inflated when it came compressed (UnZipHttpDoc), then taken as
  // UTF-8 when the reply declares it (or is JSON, which is UTF-8 by definition) and otherwise
  // converted from Windows-1252. `forcarUTF8` takes it as UTF-8 whatever the reply says. Bytes
  // that are not well-formed UTF-8 are always read as Windows-1252.
  std::string RespostaTexto(bool forcarUTF8 = false) const;

  // A query value: trimmed, converted to Windows-1252 and percent-encoded; "" stays "".
  static std::string AjustaParam(std::string_view valor);
  // A whole URL converted to Windows-1252 with blanks and other bytes outside the URL syntax
  // percent-encoded; the reserved characters (":/?#[]@!$&'()*+,;=") and "%" are kept.
  static std::string CodificarURL(std::string_view url);

 private:
  platform::net::HttpClient cliente_;
  platform::net::Headers cabecalhos_;
  std::string corpo_;
  platform::net::HttpResponse resposta_;
};

}  // namespace fiscal
