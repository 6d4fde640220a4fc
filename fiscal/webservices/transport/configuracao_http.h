#pragma once
// What an HTTP back-end reads of the security facade for one exchange. A send worker takes a copy
// when it is made, so it never reaches back into a facade that may be gone when it ends.

#include <memory>
#include <string>

#include "fiscal/vocabulary/ssl_tipos.h"

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace fiscal::webservices {

// A client certificate and its key, each holding one OpenSSL reference of its own.
class CertificadoCliente {
 public:
  CertificadoCliente(X509* cert, EVP_PKEY* chave);  // takes new references
  ~CertificadoCliente();
  CertificadoCliente(const CertificadoCliente&) = delete;
  CertificadoCliente& operator=(const CertificadoCliente&) = delete;
  X509* Cert() const { return cert_; }
  EVP_PKEY* Chave() const { return chave_; }

 private:
  X509* cert_;
  EVP_PKEY* chave_;
};

struct ConfiguracaoHTTP {
  std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
  bool UseCertificateHTTP = true;
  TSSLType SSLType = LT_TLSv1_2;
  int TimeOut = 5000;
  // The server is checked against the system's store plus this optional CA file, unless the
  // tolerant setting is on.
  std::string ArquivoCAServidor;
  bool VerificarServidor = true;
  // The certificate to present; none when UseCertificateHTTP is off or nothing is loaded.
  std::shared_ptr<const CertificadoCliente> Certificado;
};

}  // namespace fiscal::webservices
