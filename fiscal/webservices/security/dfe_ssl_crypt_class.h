#pragma once
// Base of the certificate and cryptography back-ends of the security facade. It keeps the loaded
// certificate's data and the store list, decides from which source a certificate is loaded and
// reads PFX files; everything a concrete back-end does not supply raises a not-supported error
// naming the back-end. The base itself is the back-end of a facade whose choice is cryNone.

#include <string>
#include <string_view>

#include "fiscal/vocabulary/ssl_dgst.h"
#include "fiscal/webservices/security/dados_certificado.h"

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace fiscal::webservices {

class DFeSSL;

class DFeSSLCryptClass {
 public:
  explicit DFeSSLCryptClass(DFeSSL& ADFeSSL);
  virtual ~DFeSSLCryptClass() = default;
  DFeSSLCryptClass(const DFeSSLCryptClass&) = delete;
  DFeSSLCryptClass& operator=(const DFeSSLCryptClass&) = delete;

  // A Windows certificate handle: there is no Windows store here, so none.
  virtual void* GetCertContextWinApi() { return nullptr; }
  // The loaded certificate with its key as PFX bytes: the facade's DadosPFX.
  virtual std::string GetCertPFXData();
  virtual void CarregarCertificadoDeArquivoPFX();
  virtual void CarregarCertificadoDeURLPFX();
  virtual void CarregarCertificadoDeDadosPFX();
  virtual void CarregarCertificadoDeNumeroSerie();
  virtual void LerInfoCertificadoCarregado() {}
  virtual void Clear();
  virtual std::string Versao() { return {}; }
  // The binary digest of the bytes, or with Assina their RSA PKCS#1 v1.5 signature.
  virtual std::string CalcHash(std::string_view dados, TSSLDgst Digest, bool Assina);
  // Without Assinado: Hash contains the bytes' digest; with it: Hash is a valid signature of them.
  virtual bool ValidarHash(std::string_view dados, TSSLDgst Digest, std::string_view Hash, bool Assinado);
  virtual void DescarregarCertificado();
  virtual std::string SelecionarCertificado();
  virtual void LerCertificadosStore();
  virtual bool CarregarCertificadoPublico(std::string_view DadosX509Base64);
  // The loaded certificate and private key as OpenSSL objects, for the TLS client certificate;
  // none when the back-end holds no key of its own.
  virtual X509* CertificadoX509() const { return nullptr; }
  virtual EVP_PKEY* ChavePrivada() const { return nullptr; }

  // Loads from the facade's configured source: URLPFX, then DadosPFX, ArquivoPFX, NumeroSerie.
  void CarregarCertificado();
  void CarregarCertificadoSeNecessario();
  void CarregarCertificadoSeVazio();

  bool CertificadoLido() const { return FpCertificadoLido; }
  // Each getter first loads the certificate when its data are still empty.
  std::string CertNumeroSerie();
  std::string CertIssuerName();
  std::string CertCertificadora();
  platform::DateTime CertDataVenc();
  std::string CertSubjectName();
  std::string CertRazaoSocial();
  std::string CertCNPJ();
  TSSLTipoCertificado CertTipo();

  ::fiscal::webservices::DadosCertificado& DadosCertificado() { return FpDadosCertificado; }
  ::fiscal::webservices::ListaCertificados& ListaCertificados() { return FpListaCertificados; }

  // The class name the messages give, as the family's documents name the back-ends.
  virtual std::string NomeClasse() const { return "TDFeSSLCryptClass"; }

 protected:
  [[noreturn]] void NaoSuportado(std::string_view operacao) const;

  DFeSSL& FpDFeSSL;
  ::fiscal::webservices::DadosCertificado FpDadosCertificado;
  ::fiscal::webservices::ListaCertificados FpListaCertificados;
  bool FpCertificadoLido = false;
};

}  // namespace fiscal::webservices
