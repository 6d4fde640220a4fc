/*
 * Keeps headers as whole text lines in insertion order, and finds one by comparing the start of
 * each line with the name, without parsing it.
 */
#include "fiscal/webservices/transport/http_header.h"

#include "platform/text.h"

namespace fiscal::webservices {

void HttpHeader::AddHeader(std::string_view nome, std::string_view valor) {
  std::string linha = std::string(nome) + ": " + std::string(valor);
  for (auto& l : linhas_)
    if (l.compare(0, nome.size(), nome) == 0) {
      l = std::move(linha);
      return;
    }
  linhas_.push_back(std::move(linha));
}

std::string HttpHeader::GetHeaderValue(std::string_view nome) const {
  for (const auto& l : linhas_)
    if (l.compare(0, nome.size(), nome) == 0) {
      // Only the first colon separates, so a value with colons of its own, such as a time, comes
      // back whole. A missing header and an empty value both give "".
      const size_t p = l.find(':');
      return p == std::string::npos ? std::string() : platform::trim(std::string_view(l).substr(p + 1));
    }
  return {};
}

std::string HttpHeader::Text() const {
  std::string r;
  for (const auto& l : linhas_) r += l + "\r\n";
  return r;
}

}  // namespace fiscal::webservices
