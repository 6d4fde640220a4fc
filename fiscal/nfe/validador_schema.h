#pragma once
// Validates XML text against one official XML Schema (schemas/nfe/nfe_v4.00.xsd and the like).
// The schema is parsed once, with the files it includes read from the same folder by relative
// path and nothing ever loaded from the network, and then serves any number of documents; one
// validator may be shared by threads, each validation using a context of its own.
//
// Documents are parsed without network access, without loading DTDs and without expanding
// entities.

#include <string>
#include <string_view>

struct _xmlSchema;
struct _xmlDoc;

namespace fiscal::nfe {

class ValidadorSchema {
 public:
  // Raises EFyxoDFeException naming the file and libxml2's messages when the schema cannot be read.
  explicit ValidadorSchema(const std::string& arquivoSchema);
  ~ValidadorSchema();
  ValidadorSchema(const ValidadorSchema&) = delete;
  ValidadorSchema& operator=(const ValidadorSchema&) = delete;

  // True when the document is well formed and valid; otherwise false with libxml2's messages, one
  // per line, in `erros`.
  bool Validar(std::string_view xml, std::string& erros) const;
  // The same for a document already parsed (it is not changed).
  bool ValidarDocumento(_xmlDoc* doc, std::string& erros) const;
  // "" when the document is valid, else the messages.
  std::string Erros(std::string_view xml) const;

  const std::string& ArquivoSchema() const { return arquivo_; }

 private:
  std::string arquivo_;
  _xmlSchema* schema_ = nullptr;
};

}  // namespace fiscal::nfe
