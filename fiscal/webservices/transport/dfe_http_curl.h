#pragma once
// The HTTPS transport over libcurl, made for every HTTP choice of the facade (the settings keep
// their ordinals). It presents the company certificate as loaded OpenSSL objects, pins the TLS
// version the settings ask for, limits the connect phase and each idle stretch while sending and
// receiving (not the whole transfer), follows up to 10 redirections, checks the server against the
// system's store plus the facade's CA file unless told to tolerate any server, and can be aborted
// from another thread. A kept-alive connection serves only the certificate it was made with: a
// certificate changed on the facade opens a new one.

#include <string>

#include "fiscal/webservices/transport/dfe_ssl_http_class.h"
#include "platform/net/http_client.h"

namespace fiscal::webservices {

class DFeHttpCurl : public DFeSSLHttpClass {
 public:
  explicit DFeHttpCurl(FonteConfiguracao fonte);

  void ConfigConnection() override;
  std::string GetLastErrorDesc() override;
  void Execute() override;
  void Abortar() override { http_.abort(); }

  // The failure text for a libcurl code, in the form "Erro: <code> - <text>"; `host` is the
  // address the server's certificate was checked against.
  static std::string TextoErro(int codigo, long verificacao, const std::string& detalhe,
                               const std::string& host = "");
  // The reason for the operator, in Portuguese: "conexão recusada", "tempo esgotado", "endereço não
  // encontrado", the TLS texts as TextoErro gives them; empty for code 0.
  static std::string MotivoErro(int codigo, long verificacao, const std::string& detalhe,
                                const std::string& host = "");
  std::string MotivoFalha() override { return motivo_; }

 private:
  [[noreturn]] void Falhar(const std::string& texto);
  // TextoErro's text without its code and without curl's words.
  static std::string TextoDoCodigo(int codigo, long verificacao, const std::string& detalhe, const std::string& host);

  platform::net::HttpClient http_;
  platform::net::HttpRequest requisicao_;
  ConfiguracaoHTTP config_;
  std::string FLastErrorMsg;
  std::string detalhe_;
  std::string motivo_;
};

}  // namespace fiscal::webservices
