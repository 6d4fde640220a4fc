/*
 * Sends one prepared HTTP request at a time and turns the stored reply into UTF-8 text. Callers
 * queue headers and body first; a send joins them with the lasting settings, keeps the reply and
 * then raises on failure. Decoding works from the kept reply, so it can be repeated without a new
 * request. The static URL helpers go the other way, from UTF-8 to percent-encoded Windows-1252,
 * and callers apply them beforehand because a send takes its URL as given.
 */
#include "fiscal/vocabulary/fyxo_http.h"

#include <cctype>

#include "fiscal/vocabulary/descompactar_http.h"
#include "fiscal/vocabulary/fyxo_http_exception.h"
#include "platform/codepage.h"
#include "platform/text.h"

namespace fiscal {

namespace {

// The value of the charset parameter of a Content-Type header, lower-cased; "" when absent.
std::string charsetDe(std::string_view contentType) {
  const std::string tipo = platform::lower(contentType);
  const size_t p = tipo.find("charset=");
  if (p == std::string::npos) return {};
  std::string valor = tipo.substr(p + 8);
  // Cuts off a parameter that follows: text/xml; charset="UTF-8"; x=1 leaves "utf-8" here, and the
  // quotes go below.
  const size_t fim = valor.find(';');
  if (fim != std::string::npos) valor.resize(fim);
  valor = platform::trim(valor);
  if (valor.size() >= 2 && valor.front() == '"' && valor.back() == '"') valor = valor.substr(1, valor.size() - 2);
  return valor;
}

bool ehJson(std::string_view contentType) {
  const std::string tipo = platform::lower(contentType);
  return tipo.find("/json") != std::string::npos || tipo.find("+json") != std::string::npos;
}

}  // namespace

void FyxoHTTP::LimparRequisicao() {
  cabecalhos_.clear();
  corpo_.clear();
}

void FyxoHTTP::AdicionarCabecalho(std::string_view nome, std::string_view valor) {
  cabecalhos_.emplace_back(std::string(nome), std::string(valor));
}

void FyxoHTTP::HTTPGet(const std::string& url) { HTTPMethod("GET", url); }
void FyxoHTTP::HTTPPost(const std::string& url) { HTTPMethod("POST", url); }

void FyxoHTTP::HTTPMethod(const std::string& metodo, const std::string& url) {
  platform::net::HttpRequest r;
  r.method = metodo;
  r.url = url;
  r.headers = std::move(cabecalhos_);
  r.body = std::move(corpo_);
  // Moved-from members hold unspecified contents, so they are cleared explicitly, and before the
  // send, so that a failed request does not pass its headers or body on to the next one.
  LimparRequisicao();
  r.timeoutMs = TimeOut;
  r.minTlsVersion = VersaoTLS;
  if (!ProxyHost.empty()) {
    r.proxy = ProxyPort.empty() ? ProxyHost : ProxyHost + ":" + ProxyPort;
    if (!ProxyUser.empty()) r.proxyUserPwd = ProxyUser + ":" + ProxyPass;
  }
  resposta_ = cliente_.perform(r);

  if (resposta_.timedOut)
    throw EFyxoHTTPException("Tempo limite de resposta esgotado: " + url, 0);
  if (!resposta_.transferOk())
    throw EFyxoHTTPException("Erro de comunicação com " + url + ": " + resposta_.error, 0);
  // A 3xx status that gets this far raises too. The reply is already in resposta_, so
  // RespostaTexto can quote its body in the message.
  if (resposta_.status < 200 || resposta_.status >= 300) {
    std::string msg = "Erro HTTP: " + std::to_string(resposta_.status);
    const std::string texto = RespostaTexto();
    if (!platform::trim(texto).empty()) msg += "\n" + texto;
    throw EFyxoHTTPException(msg, resposta_.status);
  }
}

std::string FyxoHTTP::RespostaTexto(bool forcarUTF8) const {
  std::string corpo = UnZipHttpDoc(resposta_.body);
  const std::string contentType = resposta_.header("Content-Type");
  const std::string charset = charsetDe(contentType);
  // The JSON default counts only when no charset is declared; JSON declared as iso-8859-1 is
  // converted from Windows-1252.
  const bool utf8 = forcarUTF8 || charset == "utf-8" || charset == "utf8" || (charset.empty() && ehJson(contentType));
  // A reply said to be UTF-8 whose bytes are not is read in the single-byte code page rather than
  // let broken UTF-8 into the program's text.
  if (utf8 && platform::isValidUtf8(corpo)) return corpo;
  return platform::cp1252ToUtf8(corpo);
}

std::string FyxoHTTP::AjustaParam(std::string_view valor) {
  const std::string t = platform::trim(valor);
  if (t.empty()) return {};
  return platform::net::urlEncode(platform::utf8ToCp1252(t));
}

std::string FyxoHTTP::CodificarURL(std::string_view url) {
  static constexpr std::string_view reservados = ":/?#[]@!$&'()*+,;=%-._~";
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : platform::utf8ToCp1252(url)) {
    // Keeping "%" leaves an existing escape such as %20 intact instead of turning it into %2520.
    if (std::isalnum(c) || reservados.find(static_cast<char>(c)) != std::string_view::npos) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // The high half of the byte comes first: "ã" is E3 in Windows-1252 and becomes %E3.
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

}  // namespace fiscal
