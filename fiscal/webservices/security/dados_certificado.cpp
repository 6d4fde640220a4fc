/*
 * Fills a certificate record and derives readable fields from its distinguished names. The setters
 * store a name and pass it to static parsers, which look for the text after "CN=" and return an
 * empty string when it is absent. Clear resets the stored names too, so the next setter call
 * derives its fields afresh.
 */
#include "fiscal/webservices/security/dados_certificado.h"

#include "fiscal/vocabulary/fyxo_validador.h"
#include "platform/text.h"

namespace fiscal::webservices {

namespace {

std::string somenteDigitos(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c >= '0' && c <= '9') r += c;
  return r;
}

}  // namespace

void DadosCertificado::Clear() {
  NumeroSerie.clear();
  ThumbPrint.clear();
  Certificadora.clear();
  CNPJ.clear();
  RazaoSocial.clear();
  DERBase64.clear();
  SubjectName_.clear();
  IssuerName_.clear();
  DataVenc = {};
  DataInicioValidade = {};
  Tipo = tpcDesconhecido;
}

void DadosCertificado::SetSubjectName(const std::string& value) {
  // An unchanged name leaves the derived fields alone, including a CNPJ that was filled in from
  // elsewhere.
  if (value == SubjectName_) return;
  SubjectName_ = value;
  RazaoSocial = GetRazaoSocialFromSubjectName(value);
  CNPJ = GetCNPJFromSubjectName(value);
}

void DadosCertificado::SetIssuerName(const std::string& value) {
  if (value == IssuerName_) return;
  IssuerName_ = value;
  Certificadora = GetCertificadoraFromIssuerName(value);
}

std::string DadosCertificado::GetRazaoSocialFromSubjectName(std::string_view S) {
  const size_t p = S.find("CN=");
  if (p == std::string_view::npos) return {};
  // The name ends at the colon before the holder's number, else at a comma, else at the end:
  // "CN=ACME:123, O=X" gives ACME.
  size_t e = S.find(':', p);
  if (e == std::string_view::npos) e = S.find(',', p);
  if (e == std::string_view::npos) e = S.size();
  return std::string(S.substr(p + 3, e - (p + 3)));
}

std::string DadosCertificado::GetCNPJFromSubjectName(std::string_view S) {
  const size_t p = S.find("CN=");
  if (p == std::string_view::npos) return {};
  const size_t c = S.find(':', p);
  if (c == std::string_view::npos) return {};
  const std::string r = somenteDigitos(S.substr(c + 1, 14));
  // An empty answer from a validator means valid, so the number is dropped only when it is neither
  // a CNPJ nor a CPF.
  if (!FyxoValidador::ValidarCNPJ(r).empty() && !FyxoValidador::ValidarCPF(r).empty()) return {};
  return r;
}

std::string DadosCertificado::GetCertificadoraFromIssuerName(std::string_view S) {
  const size_t p = S.find("CN=");
  if (p == std::string_view::npos) return {};
  // "CN=AC X RFB G5" gives "AC X" once trimmed.
  size_t e = S.find("RFB", p);
  if (e == std::string_view::npos) e = S.find(',', p);
  if (e == std::string_view::npos) e = S.size();
  return platform::trim(S.substr(p + 3, e - (p + 3)));
}

DadosCertificado& ListaCertificados::New() {
  itens_.push_back(std::make_unique<DadosCertificado>());
  return *itens_.back();
}

size_t ListaCertificados::Add(std::unique_ptr<DadosCertificado> obj) {
  itens_.push_back(std::move(obj));
  return itens_.size() - 1;
}

}  // namespace fiscal::webservices
