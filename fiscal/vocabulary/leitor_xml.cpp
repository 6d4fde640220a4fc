#include "fiscal/vocabulary/leitor_xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>

#include "platform/text.h"

namespace fiscal {

namespace {

bool mesmoNome(xmlNode* n, std::string_view nome) {
  return n->type == XML_ELEMENT_NODE && n->name &&
         platform::equalsIgnoreCase(reinterpret_cast<const char*>(n->name), nome);
}

// Depth first below `de`; the recursion is bounded by the parser's own limit on nesting. An element
// found is not searched further: the elements collected hold no other one of that name, so their
// subtrees are apart and searching each of them again costs no more than the document once.
void coletar(xmlNode* de, std::string_view nome, std::vector<xmlNode*>& out, bool soPrimeiro) {
  for (xmlNode* n = de ? de->children : nullptr; n; n = n->next) {
    if (mesmoNome(n, nome)) {
      out.push_back(n);
      if (soPrimeiro) return;
      continue;
    }
    coletar(n, nome, out, soPrimeiro);
    if (soPrimeiro && !out.empty()) return;
  }
}

}  // namespace

LeitorXml::LeitorXml(std::string_view texto) {
  if (texto.size() > static_cast<size_t>(INT_MAX)) return;
  // The text is already UTF-8, whatever its declaration says.
  doc_ = xmlReadMemory(texto.data(), static_cast<int>(texto.size()), nullptr, "UTF-8",
                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc_ && (doc_->intSubset || doc_->extSubset || !xmlDocGetRootElement(doc_))) {
    xmlFreeDoc(doc_);
    doc_ = nullptr;
  }
}

LeitorXml::~LeitorXml() {
  if (doc_) xmlFreeDoc(doc_);
}

LeitorXml::No LeitorXml::raiz() const { return doc_ ? xmlDocGetRootElement(doc_) : nullptr; }

LeitorXml::No LeitorXml::primeiro(std::string_view nome, No de) const {
  if (!doc_) return nullptr;
  if (!de) {
    xmlNode* r = raiz();
    if (mesmoNome(r, nome)) return r;
    de = r;
  }
  std::vector<xmlNode*> out;
  coletar(de, nome, out, true);
  return out.empty() ? nullptr : out.front();
}

std::vector<LeitorXml::No> LeitorXml::todos(std::string_view nome, No de) const {
  std::vector<xmlNode*> out;
  if (!doc_) return out;
  if (!de) {
    xmlNode* r = raiz();
    if (mesmoNome(r, nome)) {
      out.push_back(r);
      return out;
    }
    de = r;
  }
  coletar(de, nome, out, false);
  return out;
}

std::string LeitorXml::conteudo(No no) {
  if (!no) return {};
  xmlChar* c = xmlNodeGetContent(no);
  if (!c) return {};
  std::string s(reinterpret_cast<const char*>(c));
  xmlFree(c);
  return s;
}

std::string LeitorXml::texto(std::string_view nome, No de) const { return conteudo(primeiro(nome, de)); }

}  // namespace fiscal
