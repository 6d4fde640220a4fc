#pragma once
// Reading the XML replies of outside services with libxml2, safely: no entity is expanded, no DTD
// or anything else is loaded, and a document that declares a DTD is refused. Element names match
// by their local part, without regard to letter case.

#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace fiscal {

class LeitorXml {
 public:
  using No = _xmlNode*;

  explicit LeitorXml(std::string_view texto);
  ~LeitorXml();
  LeitorXml(const LeitorXml&) = delete;
  LeitorXml& operator=(const LeitorXml&) = delete;

  // False when the text is not a well-formed document (or declares a DTD).
  bool ok() const { return doc_ != nullptr; }
  No raiz() const;

  // The first element named `nome` below `de` (depth first, `de` itself excluded); nullptr when
  // none. `de` nullptr means the whole document, its root included.
  No primeiro(std::string_view nome, No de = nullptr) const;
  // Every element named `nome` below `de` (the whole document when nullptr), in document order,
  // except those inside another one of them: a record nested in a record belongs to the outer
  // one, and reading each record found never walks the same part of the document twice.
  std::vector<No> todos(std::string_view nome, No de = nullptr) const;
  // The text of the first element named `nome` (as primeiro); "" when there is none.
  std::string texto(std::string_view nome, No de = nullptr) const;
  static std::string conteudo(No no);

 private:
  _xmlDoc* doc_ = nullptr;
};

}  // namespace fiscal
