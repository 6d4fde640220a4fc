#pragma once
// The XML-signature back-end on libxml2 (choice xsLibXml2): enveloped signatures with Canonical
// XML 1.0 and RSA, checked the same way, and validation against XML Schema files. Documents are
// parsed without entity expansion, DTD loading or network access, and libxml2's process-wide
// defaults are never changed. Each schema file is parsed once and kept while the file is unchanged.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "fiscal/webservices/security/dfe_ssl_xml_sign_class.h"

struct _xmlDoc;

namespace fiscal::nfe {
class ValidadorSchema;
}

namespace fiscal::webservices {

class DFeSSLXmlSignLibXml2 : public DFeSSLXmlSignClass {
 public:
  explicit DFeSSLXmlSignLibXml2(DFeSSL& ADFeSSL);
  ~DFeSSLXmlSignLibXml2() override;

  std::string Assinar(const std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
                      const std::string& SignatureNode, const std::string& SelectionNamespaces,
                      const std::string& IdSignature, const std::string& IdAttr,
                      const std::string& IdSignatureValue) override;
  bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) override;
  bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro, const std::string& infElement,
                           const std::string& SignatureNode, const std::string& SelectionNamespaces,
                           const std::string& IdSignature, const std::string& IdAttr) override;

  // The same check on a document the caller parsed already (without entity expansion, DTD loading
  // or network access), so a large note is not parsed twice. A signature without a reference is
  // taken out of `doc` to check it.
  bool VerificarAssinaturaDoDocumento(_xmlDoc* doc, std::string& MsgErro, const std::string& infElement);

  std::string NomeClasse() const override { return "TDFeSSLXmlSignLibXml2"; }

 private:
  struct SchemaGuardado {
    std::filesystem::file_time_type alteracao;
    std::unique_ptr<nfe::ValidadorSchema> schema;
  };
  // The parsed schema of the file, or nothing with MsgErro filled.
  const nfe::ValidadorSchema* Schema(const std::string& ArqSchema, std::string& MsgErro);

  std::map<std::string, SchemaGuardado> schemas_;
  // The tree of the last signed document and the text it was written as: validating that same
  // text right after signing (as every note is) reuses the tree instead of parsing it again.
  _xmlDoc* ultimoAssinado_ = nullptr;
  std::string ultimoTexto_;
  // The signature template read for the last signature options (with an empty reference), kept:
  // each note then only copies it and sets its reference.
  _xmlDoc* modelo_ = nullptr;
  std::string chaveModelo_;
};

}  // namespace fiscal::webservices
