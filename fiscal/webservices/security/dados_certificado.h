#pragma once
// The data of one certificate, with the rules that derive the holder's name, its CNPJ (or CPF) and
// the certification authority from the certificate's names; and a list of such records (the
// contents of a certificate store).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"

namespace fiscal::webservices {

enum TSSLTipoCertificado : int { tpcDesconhecido, tpcA1, tpcA3 };

class DadosCertificado {
 public:
  DadosCertificado() { Clear(); }

  void Clear();

  // Writing a different subject also derives RazaoSocial and CNPJ from it.
  void SetSubjectName(const std::string& value);
  // Writing a different issuer also derives Certificadora from it.
  void SetIssuerName(const std::string& value);

  static std::string GetCNPJFromSubjectName(std::string_view S);
  static std::string GetRazaoSocialFromSubjectName(std::string_view S);
  static std::string GetCertificadoraFromIssuerName(std::string_view S);

  const std::string& SubjectName() const { return SubjectName_; }
  const std::string& IssuerName() const { return IssuerName_; }

  std::string NumeroSerie;  // upper-case hexadecimal
  std::string ThumbPrint;   // SHA-1 fingerprint, upper-case hexadecimal
  std::string Certificadora;
  std::string CNPJ;  // digits only (a CPF for a natural person's certificate)
  std::string RazaoSocial;
  std::string DERBase64;  // the whole certificate, DER, one line of Base64
  platform::DateTime DataVenc;             // local time
  platform::DateTime DataInicioValidade;   // local time
  TSSLTipoCertificado Tipo = tpcDesconhecido;

 private:
  std::string SubjectName_;
  std::string IssuerName_;
};

class ListaCertificados {
 public:
  // A new empty record appended to the list.
  DadosCertificado& New();
  // Appends and returns the index.
  size_t Add(std::unique_ptr<DadosCertificado> obj);
  DadosCertificado& Objects(size_t Index) { return *itens_.at(Index); }
  void SetObjects(size_t Index, std::unique_ptr<DadosCertificado> obj) { itens_.at(Index) = std::move(obj); }
  size_t Count() const { return itens_.size(); }
  void Clear() { itens_.clear(); }

 private:
  std::vector<std::unique_ptr<DadosCertificado>> itens_;
};

}  // namespace fiscal::webservices
