/*
 * Ties each element of a parsed XML text to its byte offsets in that text, so that elements can be
 * found by name and cut out unchanged. The constructor lets LeitorXml parse, then situar walks the
 * raw text once and pairs start tags with the parsed nodes; any disagreement empties the list, and
 * the queries then answer as absent. The elements lie in document order, each with the index just
 * past its descendants, so a subtree is a contiguous range and a whole branch can be skipped in
 * one step. Returned pointers and views refer to this object's own storage and end with it.
 */
#include "fiscal/vocabulary/xml_original.h"

#include <libxml/tree.h>

#include <utility>

namespace fiscal {

namespace {

bool espaco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The last colon ends the prefix: "ds:Signature" gives "Signature", and a name without a colon
// comes back whole.
std::string_view semPrefixo(std::string_view nome) {
  const size_t p = nome.rfind(':');
  return p == std::string_view::npos ? nome : nome.substr(p + 1);
}

// The element's name as written in its tag: prefix and local name.
bool mesmoNomeEscrito(xmlNode* n, std::string_view escrito) {
  // libxml2 keeps the local name and the prefix apart, so the written form is compared piece by
  // piece. The size is compared first, which keeps the index of the colon in range: "ds:Signature"
  // is 2+1+9 = 12 characters.
  const std::string_view local(reinterpret_cast<const char*>(n->name));
  if (n->ns && n->ns->prefix) {
    const std::string_view prefixo(reinterpret_cast<const char*>(n->ns->prefix));
    return escrito.size() == prefixo.size() + 1 + local.size() && escrito.substr(0, prefixo.size()) == prefixo &&
           escrito[prefixo.size()] == ':' && escrito.substr(prefixo.size() + 1) == local;
  }
  return escrito == local;
}

// The elements of the parsed document in document order (start tags as they come). The recursion
// is bounded by the parser's own limit on nesting.
void listar(xmlNode* n, std::vector<xmlNode*>& out) {
  // Siblings are taken by the loop and children by recursion right after their parent, which gives
  // the order in which start tags appear in the text. situar relies on this to pair them by
  // position.
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    out.push_back(n);
    listar(n->children, out);
  }
}

}  // namespace

// The parser is given the member, not the parameter, which has been moved from by then. When the
// walk fails it may leave some elements behind; clearing them is what makes ok() false.
XmlOriginal::XmlOriginal(std::string xml) : texto_(std::move(xml)), leitor_(texto_) {
  if (leitor_.ok() && !situar()) elementos_.clear();
}

// One walk over the text, meeting the parsed elements in order. The parser has already accepted
// the text as a well-formed document without a DTD, so a "<" outside comments, CDATA sections and
// processing instructions always opens a tag, and a quoted attribute value never holds one.
bool XmlOriginal::situar() {
  std::vector<xmlNode*> nos;
  listar(leitor_.raiz(), nos);
  const std::string_view t = texto_;
  // Indices of the elements still waiting for their end tag, innermost last. They are not pointers
  // because elementos_ grows during the walk and may move its contents.
  std::vector<size_t> abertos;
  size_t i = 0;
  while ((i = t.find('<', i)) != std::string_view::npos) {
    const auto pular = [&](std::string_view abre, std::string_view fecha) {
      // The search starts past the opening mark, so its own characters cannot serve as part of the
      // closing one.
      const size_t f = t.find(fecha, i + abre.size());
      if (f == std::string_view::npos) return false;
      i = f + fecha.size();
      return true;
    };
    const std::string_view resto = t.substr(i);
    if (resto.rfind("<!--", 0) == 0) {
      if (!pular("<!--", "-->")) return false;
      continue;
    }
    if (resto.rfind("<![CDATA[", 0) == 0) {
      if (!pular("<![CDATA[", "]]>")) return false;
      continue;
    }
    if (resto.rfind("<?", 0) == 0) {
      if (!pular("<?", "?>")) return false;
      continue;
    }
    // Has to come after the comment and CDATA tests, since both of those also begin with "<!".
    if (resto.rfind("<!", 0) == 0) return false;  // a declaration, refused by the parser anyway
    if (resto.rfind("</", 0) == 0) {
      const size_t f = t.find('>', i + 2);
      if (f == std::string_view::npos || abertos.empty()) return false;
      // XML allows blanks between the name and the ">" of an end tag, as in "</a >", so they are
      // trimmed before the names are compared.
      size_t fimNome = f;
      while (fimNome > i + 2 && espaco(t[fimNome - 1])) --fimNome;
      Elemento& e = elementos_[abertos.back()];
      abertos.pop_back();
      if (!mesmoNomeEscrito(e.no, t.substr(i + 2, fimNome - i - 2))) return false;
      e.fimConteudo = i;
      e.fim = f + 1;
      // The elements met so far end with the last descendant, so the count is the index of what
      // follows. In <a><b/><c/></a>, a is 0, b is 1 and c is 2; at </a> the count is 3, and a's
      // subtree is the range 1 to 2.
      e.fimSubarvore = elementos_.size();
      i = f + 1;
      continue;
    }
    size_t j = i + 1;
    while (j < t.size() && !espaco(t[j]) && t[j] != '/' && t[j] != '>') ++j;
    const std::string_view escrito = t.substr(i + 1, j - i - 1);
    // Holds the quote character that opened the current attribute value, or 0 outside one. A ">"
    // is legal inside a value and must not end the tag; the other kind of quote is plain text
    // there.
    char aspas = 0;
    for (; j < t.size(); ++j) {
      const char c = t[j];
      if (aspas) {
        if (c == aspas) aspas = 0;
      } else if (c == '"' || c == '\'') {
        aspas = c;
      } else if (c == '>') {
        break;
      }
    }
    const size_t indice = elementos_.size();
    // The nth start tag in the text must be the nth parsed element, with the same written name.
    // The bound on the index is tested before nos is read.
    if (j >= t.size() || indice >= nos.size() || !mesmoNomeEscrito(nos[indice], escrito)) return false;
    Elemento e;
    e.nome = semPrefixo(escrito);
    e.no = nos[indice];
    e.inicio = i;
    e.inicioConteudo = j + 1;
    // A slash directly before the ">" marks an empty element; in <a b="x/"> the character there is
    // the quote, so it is not mistaken for one. Such an element gets zero-length content and is
    // complete at once, so it is not put on abertos.
    if (t[j - 1] == '/') {
      e.fimConteudo = e.fim = j + 1;
      e.fimSubarvore = indice + 1;
    } else {
      abertos.push_back(indice);
    }
    elementos_.push_back(e);
    i = j + 1;
  }
  // Each opened element must have been closed and each parsed node met; otherwise some offsets
  // would be unset or belong to another element.
  return abertos.empty() && elementos_.size() == nos.size() && !elementos_.empty();
}

const XmlOriginal::Elemento* XmlOriginal::primeiro(std::string_view nome, const Elemento* de) const {
  if (!ok()) return nullptr;
  const size_t ate = de ? de->fimSubarvore : elementos_.size();
  // The position of `de` comes from pointer subtraction, so it must point into this object's own
  // list. Its descendants start at the next index and stop at fimSubarvore.
  for (size_t k = de ? static_cast<size_t>(de - elementos_.data()) + 1 : 0; k < ate; ++k)
    if (elementos_[k].nome == nome) return &elementos_[k];
  return nullptr;
}

const XmlOriginal::Elemento* XmlOriginal::filho(std::string_view nome, const Elemento* de) const {
  if (!ok()) return nullptr;
  if (!de) de = raiz();
  // The element after `de` is its first child, if it has one. Jumping from there to each
  // fimSubarvore lands on the next sibling, so grandchildren are never compared.
  for (size_t k = static_cast<size_t>(de - elementos_.data()) + 1; k < de->fimSubarvore;
       k = elementos_[k].fimSubarvore)
    if (elementos_[k].nome == nome) return &elementos_[k];
  return nullptr;
}

std::vector<const XmlOriginal::Elemento*> XmlOriginal::filhos(std::string_view nome, const Elemento* de) const {
  std::vector<const Elemento*> out;
  if (!ok()) return out;
  if (!de) de = raiz();
  for (size_t k = static_cast<size_t>(de - elementos_.data()) + 1; k < de->fimSubarvore;
       k = elementos_[k].fimSubarvore)
    if (elementos_[k].nome == nome) out.push_back(&elementos_[k]);
  return out;
}

std::vector<const XmlOriginal::Elemento*> XmlOriginal::todos(std::string_view nome, const Elemento* de) const {
  std::vector<const Elemento*> out;
  if (!ok()) return out;
  const size_t ate = de ? de->fimSubarvore : elementos_.size();
  for (size_t k = de ? static_cast<size_t>(de - elementos_.data()) + 1 : 0; k < ate;) {
    if (elementos_[k].nome == nome) {
      out.push_back(&elementos_[k]);
      // Skipping the whole subtree of a match leaves out matches nested in it; an element with
      // another name is entered instead, one step at a time.
      k = elementos_[k].fimSubarvore;
    } else {
      ++k;
    }
  }
  return out;
}

std::optional<std::string> XmlOriginal::conteudo(const Elemento* e) {
  if (!e) return std::nullopt;
  return LeitorXml::conteudo(e->no);
}

std::optional<std::string> XmlOriginal::valor(std::string_view nome, const Elemento* de) const {
  return conteudo(primeiro(nome, de));
}

std::optional<std::string> XmlOriginal::atributo(const Elemento* e, std::string_view nome) {
  if (!e) return std::nullopt;
  // The copy supplies the terminating zero that libxml2 expects and a string_view does not
  // promise.
  const std::string n(nome);
  xmlChar* v = xmlGetNoNsProp(e->no, reinterpret_cast<const xmlChar*>(n.c_str()));
  if (!v) return std::nullopt;
  // xmlGetNoNsProp hands over an allocated string, so the value is copied before xmlFree releases
  // it.
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

std::string_view XmlOriginal::original(const Elemento* e) const {
  if (!e) return {};
  // A view into texto_, not a copy: it holds the bytes as written and must not outlive this
  // object. `e` has to come from the same object, as its offsets mean nothing in another text.
  return std::string_view(texto_).substr(e->inicio, e->fim - e->inicio);
}

std::string_view XmlOriginal::conteudoOriginal(const Elemento* e) const {
  if (!e) return {};
  return std::string_view(texto_).substr(e->inicioConteudo, e->fimConteudo - e->inicioConteudo);
}

std::string_view XmlOriginal::tagInicio(const Elemento* e) const {
  if (!e) return {};
  return std::string_view(texto_).substr(e->inicio, e->inicioConteudo - e->inicio);
}

}  // namespace fiscal
