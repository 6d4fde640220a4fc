#pragma once
// The certificate and cryptography back-end on OpenSSL 3 (choice cryOpenSSL). It works with PFX
// (PKCS#12) certificates only, from a file or from bytes: it parses the PFX with the facade's
// password, keeps the private key and the certificate, reads the certificate's data, and hashes,
// signs and verifies with OpenSSL's digest and signature functions. The default and the legacy
// providers are loaded once per process, so PFX files protected with RC2-40 (as Windows tools still
// export them) open.

#include <string>
#include <string_view>

#include "fiscal/webservices/security/dfe_ssl_crypt_class.h"

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace fiscal::webservices {

class DFeOpenSSL : public DFeSSLCryptClass {
 public:
  explicit DFeOpenSSL(DFeSSL& ADFeSSL);
  ~DFeOpenSSL() override;

  void CarregarCertificadoDeDadosPFX() override;
  void Clear() override;
  std::string Versao() override;
  std::string CalcHash(std::string_view dados, TSSLDgst Digest, bool Assina) override;
  bool ValidarHash(std::string_view dados, TSSLDgst Digest, std::string_view Hash, bool Assinado) override;
  void DescarregarCertificado() override;
  bool CarregarCertificadoPublico(std::string_view DadosX509Base64) override;
  X509* CertificadoX509() const override { return FPrivKey ? FCert : nullptr; }
  EVP_PKEY* ChavePrivada() const override { return FPrivKey; }

  std::string NomeClasse() const override { return "TDFeOpenSSL"; }

  // OpenSSL's own version text ("OpenSSL 3.0.x dd Mmm yyyy").
  std::string OpenSSLVersion();
  // True when the library is older than 1.1.0.
  bool OpenSSLOldVersion();

  // A numeric version (0xMNNFFPPS) as its dotted text of 2, 2, 2 and 3 hexadecimal digits.
  static std::string VersaoPontuada(unsigned long numero);
  // Compares a dotted version with "1.1.0", component by component.
  static bool VersaoAntiga(std::string_view pontuada);

 protected:
  // Takes ownership of a certificate and its key (the key may live on a token) and reads the
  // certificate's data.
  void Adotar(X509* cert, EVP_PKEY* chave);
  void GetCertInfo(X509* cert);
  // The data of a certificate into a record; Tipo stays as the record's Clear leaves it.
  static void LerDadosCertificado(X509* cert, ::fiscal::webservices::DadosCertificado& dados);
  void DestroyKey();
  void DestroyCert();

 private:
  bool LerPFXInfo(std::string_view PFXData);

  EVP_PKEY* FPrivKey = nullptr;
  X509* FCert = nullptr;
  // The last PFX read opened with the password but held no private key.
  bool FPFXSemChave = false;
  std::string FVersion;
  bool FOldVersion = false;
};

}  // namespace fiscal::webservices
