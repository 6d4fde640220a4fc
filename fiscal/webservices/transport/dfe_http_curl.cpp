#include "fiscal/webservices/transport/dfe_http_curl.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/x509_vfy.h>

#include <cstdio>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "platform/text.h"

namespace fiscal::webservices {

namespace {

const char* nomeSSLType(TSSLType t) {
  switch (t) {
    case LT_all: return "LT_all";
    case LT_SSLv2: return "LT_SSLv2";
    case LT_SSLv3: return "LT_SSLv3";
    case LT_TLSv1: return "LT_TLSv1";
    case LT_TLSv1_1: return "LT_TLSv1_1";
    case LT_TLSv1_2: return "LT_TLSv1_2";
    case LT_TLSv1_3: return "LT_TLSv1_3";
    case LT_SSHv2: return "LT_SSHv2";
  }
  return "?";
}

// The lowest TLS version (platform::net codes), 0 for any.
int versaoMinima(TSSLType t) {
  switch (t) {
    case LT_TLSv1: return 10;
    case LT_TLSv1_1: return 11;
    case LT_TLSv1_2: return 12;
    case LT_TLSv1_3: return 13;
    default: return 0;
  }
}

// The highest: TLS 1.2 (the default) means 1.2 or newer, as the authorities move to 1.3; the old
// versions and 1.3 stay pinned.
int versaoMaxima(TSSLType t) { return t == LT_TLSv1_2 ? 0 : versaoMinima(t); }

// The server's refusal of our certificate arrives as a TLS alert, named in the TLS library's words
// ("sslv3 alert certificate expired"), during the handshake or, in TLS 1.3, at the first read.
std::string motivoRecusaDoCertificado(const std::string& detalhe) {
  static const std::pair<const char*, const char*> kAlertas[] = {
      {"alert certificate expired", "certificado vencido"},
      {"alert certificate revoked", "certificado revogado"},
      {"alert bad certificate", "certificado inválido"},
      {"alert unsupported certificate", "certificado não suportado"},
      {"alert certificate unknown", "certificado não aceito"},
      {"alert unknown ca", "autoridade certificadora desconhecida"},
      {"alert certificate required", "certificado não enviado"},
  };
  for (const auto& [alerta, motivo] : kAlertas)
    if (detalhe.find(alerta) != std::string::npos) return motivo;
  return {};
}

// The host part of an address ("https://host:port/path"), brackets of an IPv6 address kept.
std::string hostDe(const std::string& url) {
  size_t inicio = url.find("://");
  inicio = inicio == std::string::npos ? 0 : inicio + 3;
  const size_t arroba = url.find('@', inicio);
  const size_t barra = url.find_first_of("/?#", inicio);
  if (arroba != std::string::npos && arroba < barra) inicio = arroba + 1;
  size_t fim = barra == std::string::npos ? url.size() : barra;
  if (url.compare(inicio, 1, "[") == 0) {
    const size_t fecha = url.find(']', inicio);
    if (fecha != std::string::npos && fecha < fim) return url.substr(inicio, fecha + 1 - inicio);
  }
  const size_t doisPontos = url.find(':', inicio);
  if (doisPontos != std::string::npos && doisPontos < fim) fim = doisPontos;
  return url.substr(inicio, fim - inicio);
}

}  // namespace

DFeHttpCurl::DFeHttpCurl(FonteConfiguracao fonte) : DFeSSLHttpClass(std::move(fonte)) {}

void DFeHttpCurl::Falhar(const std::string& texto) {
  FLastErrorMsg = texto;
  throw EFyxoDFeException(texto);
}

void DFeHttpCurl::ConfigConnection() {
  DFeSSLHttpClass::ConfigConnection();
  FLastErrorMsg.clear();
  detalhe_.clear();
  motivo_.clear();
  config_ = Configuracao();
  // TLS has no SSL 2 or 3 to offer: refused before any traffic.
  if (config_.SSLType == LT_SSLv2 || config_.SSLType == LT_SSLv3)
    Falhar(std::string(OpenSSL_version(OPENSSL_VERSION)) + ", não suporta " + nomeSSLType(config_.SSLType));

  platform::net::HttpRequest& r = requisicao_;
  r = platform::net::HttpRequest{};
  r.method = Method;
  r.url = URL;
  r.body = DataReq;
  if (!MimeType.empty()) r.headers.emplace_back("Content-Type", MimeType);
  if (!SoapAction.empty()) r.headers.emplace_back("SOAPAction", "\"" + SoapAction + "\"");
  for (const auto& linha : HeaderReq.Linhas()) {
    const size_t p = linha.find(':');
    if (p == std::string::npos) continue;
    r.headers.emplace_back(platform::trim(std::string_view(linha).substr(0, p)),
                           platform::trim(std::string_view(linha).substr(p + 1)));
  }
  r.userAgent = "libcurl Fyxo/1.0";
  if (!config_.ProxyHost.empty()) {
    r.proxy = config_.ProxyPort.empty() ? config_.ProxyHost : config_.ProxyHost + ":" + config_.ProxyPort;
    if (!config_.ProxyUser.empty()) r.proxyUserPwd = config_.ProxyUser + ":" + config_.ProxyPass;
  }
  if (config_.UseCertificateHTTP && config_.Certificado) {
    r.clientCert = config_.Certificado->Cert();
    r.clientKey = config_.Certificado->Chave();
  }
  r.minTlsVersion = versaoMinima(config_.SSLType);
  r.maxTlsVersion = versaoMaxima(config_.SSLType);
  r.timeoutMs = 0;  // a long reply that keeps arriving is not cut
  if (config_.TimeOut > 0) {
    r.connectTimeoutMs = config_.TimeOut;
    r.idleTimeoutMs = config_.TimeOut;
  }
  r.verifyPeer = config_.VerificarServidor;
  r.extraCaFile = config_.ArquivoCAServidor;
  r.maxRedirects = 10;
  r.redirectHttpsOnly = true;
}

void DFeHttpCurl::Execute() {
  ConfigConnection();
  platform::net::HttpResponse resp = http_.perform(requisicao_);
  FpHTTPResultCode = static_cast<int>(resp.status);
  FpInternalErrorCode = resp.curlCode;
  DataResp = std::move(resp.body);
  HeaderResp.Clear();
  for (const auto& [nome, valor] : resp.headers) HeaderResp.Add(nome + ": " + valor);
  if (!resp.transferOk()) {
    // A refused redirection is no fault of the connection: its own text says all.
    if (resp.error.rfind("Redirecionamento para endereço não seguro recusado: ", 0) == 0) {
      detalhe_ = resp.error;
      Falhar(resp.error);
    }
    detalhe_ = TextoErro(resp.curlCode, resp.sslVerifyResult, resp.error, hostDe(URL));
    motivo_ = MotivoErro(resp.curlCode, resp.sslVerifyResult, resp.error, hostDe(URL));
    char cabeca[96];
    std::snprintf(cabeca, sizeof cabeca, "Erro Interno: %d\r\nErro HTTP: %d\r\nURL: ", FpInternalErrorCode,
                  FpHTTPResultCode);
    Falhar(cabeca + URL + "\r\n" + detalhe_);
  }
}

std::string DFeHttpCurl::GetLastErrorDesc() { return detalhe_.empty() ? FLastErrorMsg : detalhe_; }

std::string DFeHttpCurl::TextoErro(int codigo, long verificacao, const std::string& detalhe,
                                   const std::string& host) {
  if (codigo == 0) return detalhe.empty() ? std::string() : "Erro: " + detalhe;
  std::string texto = TextoDoCodigo(codigo, verificacao, detalhe, host);
  // curl's own words follow the fixed text, since they name what the peer said.
  if (texto != detalhe && !detalhe.empty()) texto += " (" + detalhe + ")";
  return "Erro: " + std::to_string(codigo) + " - " + texto;
}

std::string DFeHttpCurl::MotivoErro(int codigo, long verificacao, const std::string& detalhe,
                                    const std::string& host) {
  if (codigo == 0) return {};
  if (motivoRecusaDoCertificado(detalhe).empty()) {
    switch (codigo) {
      case CURLE_COULDNT_CONNECT: return "conexão recusada";
      case CURLE_OPERATION_TIMEDOUT: return "tempo esgotado";
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_RESOLVE_PROXY: return "endereço não encontrado";
      default: break;
    }
  }
  const std::string texto = TextoDoCodigo(codigo, verificacao, detalhe, host);
  // A code without a text of ours has only curl's English words: the code tells the rest.
  if (texto == detalhe || texto == curl_easy_strerror(static_cast<CURLcode>(codigo)))
    return "falha de comunicação (erro " + std::to_string(codigo) + ")";
  return texto;
}

std::string DFeHttpCurl::TextoDoCodigo(int codigo, long verificacao, const std::string& detalhe,
                                       const std::string& host) {
  std::string texto;
  // The server named the cause: no generic text for the code it came with.
  if (const std::string recusa = motivoRecusaDoCertificado(detalhe); !recusa.empty())
    texto = "O servidor recusou o certificado digital: " + recusa;
  else switch (codigo) {
    case CURLE_OPERATION_TIMEDOUT: texto = "TimeOut de Requisição"; break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: texto = "O nome do servidor não pode ser resolvido"; break;
    case CURLE_COULDNT_CONNECT: texto = "Conexão com o Servidor falhou"; break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: texto = "A conexão com o servidor foi redefinida"; break;
    case CURLE_SSL_CONNECT_ERROR: texto = "Erro relacionado ao Canal Seguro"; break;
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
      // A key below the TLS library's security level (RSA of 1024 bits): the HTTP client refuses
      // it before it opens any connection, so no server sees it.
      if (detalhe.find("key too small") != std::string::npos)
        texto = "A chave do certificado digital é fraca demais para a comunicação segura";
      else
        texto = "Falha ao obter a Chave Privada do Certificado para comunicação segura";
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
      // The code stands for three causes; curl's words and the check's result tell them apart.
      // The name is checked by curl itself after the chain passed, so its result code says nothing.
      if (verificacao == X509_V_ERR_HOSTNAME_MISMATCH || detalhe.find("target host name") != std::string::npos ||
          detalhe.find("common name from peer certificate") != std::string::npos)
        texto = "Certificado do servidor não corresponde ao endereço " + host;
      else if (verificacao == X509_V_ERR_CERT_HAS_EXPIRED || verificacao == X509_V_ERR_CERT_NOT_YET_VALID)
        texto = "A data do certificado do servidor é inválida";
      // The chain passed our check, yet the handshake failed on the server's "certificate expired"
      // alert, which curl files under this code with these words.
      else if (detalhe == "SSL certificate verification failed")
        texto = "O servidor recusou o certificado digital: certificado vencido";
      else
        texto = "Certificado raiz não é confiável pelo provedor de confiança";
      break;
    default: texto = detalhe.empty() ? curl_easy_strerror(static_cast<CURLcode>(codigo)) : detalhe; break;
  }
  return texto;
}

}  // namespace fiscal::webservices
