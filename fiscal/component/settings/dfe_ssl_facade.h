#pragma once
// What the settings (and the fiscal component) reach of the security facade: the setters of the
// values it keeps and the CNPJ of its certificate. The facade itself lives with the web services;
// this interface is where the two meet, so neither includes the other's internals.

#include <functional>
#include <string>

#include "fiscal/vocabulary/ssl_tipos.h"

namespace fiscal {

class DFeSSLFacade {
 public:
  virtual ~DFeSSLFacade() = default;

  virtual void setSSLCryptLib(TSSLCryptLib valor) = 0;
  virtual void setSSLHttpLib(TSSLHttpLib valor) = 0;
  virtual void setSSLXmlSignLib(TSSLXmlSignLib valor) = 0;
  virtual void setURLPFX(const std::string& valor) = 0;
  virtual void setArquivoPFX(const std::string& valor) = 0;
  // The PFX file's bytes.
  virtual void setDadosPFX(const std::string& valor) = 0;
  virtual void setNumeroSerie(const std::string& valor) = 0;
  // The plain password; the facade keeps it scrambled.
  virtual void setSenha(const std::string& valor) = 0;
  virtual void setNameSpaceURI(const std::string& valor) = 0;
  virtual void setProxyHost(const std::string& valor) = 0;
  virtual void setProxyPort(const std::string& valor) = 0;
  virtual void setProxyUser(const std::string& valor) = 0;
  virtual void setProxyPass(const std::string& valor) = 0;
  virtual void setTimeOut(int valor) = 0;
  virtual void setTimeOutPorThread(bool valor) = 0;
  virtual void setSSLType(TSSLType valor) = 0;

  // The CNPJ of the configured certificate; reading it loads the certificate when needed, so it
  // raises the facade's errors (bad password, unreadable file).
  virtual std::string CertCNPJ() = 0;

  // Signing and checking of documents, as the notes use them. The facade of the web-service side
  // does the work; the base raises "<operation> não implementado em: TDFeSSL", so a component
  // without that side fails clearly.
  // Raises when the document's CNPJ does not belong to the certificate's company.
  virtual void ValidarCNPJCertificado(const std::string& CNPJDocumento);
  // The document signed (enveloped signature over infElement), as one UTF-8 line.
  virtual std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                              const std::string& infElement, const std::string& SignatureNode = {},
                              const std::string& SelectionNamespaces = {}, const std::string& IdSignature = {});
  // Schema validation; false with the validator's message in MsgErro.
  virtual bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro);
  // Signature check of infElement; false with the reason in MsgErro.
  virtual bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                   const std::string& infElement = {});

  // Run before each signature with a copy of the document (a copy that comes back changed is the
  // signed result). The component's OnAntesDeAssinar reads and writes it here; a facade without a
  // signer only keeps it.
  using AntesDeAssinarFn =
      std::function<void(std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
                         const std::string& SignatureNode, const std::string& SelectionNamespaces,
                         const std::string& IdSignature)>;
  virtual void setAntesDeAssinar(AntesDeAssinarFn valor) { antesDeAssinar_ = std::move(valor); }
  virtual AntesDeAssinarFn AntesDeAssinar() const { return antesDeAssinar_; }

 private:
  AntesDeAssinarFn antesDeAssinar_;
};

}  // namespace fiscal
