#pragma once
// The header list of request and reply headers: lines of a name, ": " and a value.

#include <string>
#include <string_view>
#include <vector>

namespace fiscal::webservices {

class HttpHeader {
 public:
  // Replaces the first line that begins with the name, or appends one.
  void AddHeader(std::string_view nome, std::string_view valor);
  // The trimmed text after the first ":" of the first line that begins with `nome` (case-sensitive).
  std::string GetHeaderValue(std::string_view nome) const;
  void Add(std::string linha) { linhas_.push_back(std::move(linha)); }
  void Clear() { linhas_.clear(); }
  bool empty() const { return linhas_.empty(); }
  const std::vector<std::string>& Linhas() const { return linhas_; }
  // Each line followed by CR LF.
  std::string Text() const;

 private:
  std::vector<std::string> linhas_;
};

}  // namespace fiscal::webservices
