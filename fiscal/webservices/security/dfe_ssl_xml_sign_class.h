#pragma once
// Base of the XML-signature back-ends of the security facade: signing enveloped signatures,
// checking them and validating documents against a schema. The base raises its not-implemented
// and not-supported texts; it is the back-end of a facade whose choice is xsNone.

#include <string>
#include <string_view>

#include "fiscal/vocabulary/ssl_dgst.h"

namespace fiscal::webservices {

class DFeSSL;

class DFeSSLXmlSignClass {
 public:
  explicit DFeSSLXmlSignClass(DFeSSL& ADFeSSL) : FpDFeSSL(ADFeSSL) {}
  virtual ~DFeSSLXmlSignClass() = default;
  DFeSSLXmlSignClass(const DFeSSLXmlSignClass&) = delete;
  DFeSSLXmlSignClass& operator=(const DFeSSLXmlSignClass&) = delete;

  virtual std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                              const std::string& infElement, const std::string& SignatureNode,
                              const std::string& SelectionNamespaces, const std::string& IdSignature,
                              const std::string& IdAttr, const std::string& IdSignatureValue);
  virtual bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro);
  virtual bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                   const std::string& infElement, const std::string& SignatureNode,
                                   const std::string& SelectionNamespaces, const std::string& IdSignature,
                                   const std::string& IdAttr);

  // The digest named by the first SignatureMethod of a signed text (rsa-sha1, rsa-sha256, rsa-sha512).
  static TSSLDgst GetSignDigestAlgorithm(std::string_view ConteudoXML);

  virtual std::string NomeClasse() const { return "TDFeSSLXmlSignClass"; }

 protected:
  DFeSSL& FpDFeSSL;
};

}  // namespace fiscal::webservices
