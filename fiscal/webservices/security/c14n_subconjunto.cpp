/*
 * Writes the canonical bytes of one XML element by two routes. CanonicoSubconjunto walks a libxml2
 * tree recursively, with a stack of the namespace declarations already output deciding which ones
 * a descendant must repeat. CanonicoDoEscrito scans text already in the expected written form,
 * copies it in long runs and rebuilds only the start tags that differ; when it returns nothing,
 * that text needs the tree route. Both treat the outermost element (apice) specially, because it
 * must carry the context it loses when cut from its document.
 */
#include "fiscal/webservices/security/c14n_subconjunto.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/webservices/security/escapar.h"

namespace fiscal::webservices {

namespace {

// A null pointer becomes an empty view, so a missing prefix and an empty one compare equal. The
// view borrows libxml2's memory, so the tree must stay unchanged while it is in use.
std::string_view sv(const xmlChar* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

[[noreturn]] void falhar() { throw EFyxoDFeException("Erro ao aplicar transformação C14N"); }

// Canonical XML 1.0 escapes: text and attribute values.
void escaparTexto(std::string& out, std::string_view t) {
  Escapar(out, t, [](char c) -> const char* {
    switch (c) {
      case '&': return "&amp;";
      case '<': return "&lt;";
      case '>': return "&gt;";
      case '\r': return "&#xD;";
      default: return nullptr;
    }
  });
}

// Tab and line feed become character references because a parser would otherwise normalise them to
// spaces in an attribute. '>' stays literal here, unlike in text.
void escaparAtributo(std::string& out, std::string_view t) {
  Escapar(out, t, [](char c) -> const char* {
    switch (c) {
      case '&': return "&amp;";
      case '<': return "&lt;";
      case '"': return "&quot;";
      case '\t': return "&#x9;";
      case '\n': return "&#xA;";
      case '\r': return "&#xD;";
      default: return nullptr;
    }
  });
}

struct Namespace {
  std::string_view prefixo;  // empty for the default namespace
  std::string_view uri;
};

struct Atributo {
  std::string_view uri;  // empty when not in a namespace
  std::string_view nome;
  std::string_view prefixo;
  // The value is read from this node's children when the attribute is written, so it needs no
  // copy.
  const xmlAttr* no;
};

// Holds the state of one canonicalisation: the output string, owned by the caller, and the stack
// of rendered namespaces shared by the recursive calls.
class Canonizador {
 public:
  explicit Canonizador(std::string& out) : out_(out) {}

  // Appends the element and its subtree to out_. The stack is cut back to its height on entry, so
  // declarations made here are visible to descendants but not to following siblings.
  void Elemento(const xmlNode* e, bool apice) {
    const size_t marca = renderizados_.size();
    std::vector<Namespace> ns;
    if (apice) {
      // Every namespace in scope, innermost declaration first.
      for (const xmlNode* a = e; a && a->type == XML_ELEMENT_NODE; a = a->parent)
        for (const xmlNs* d = a->nsDef; d; d = d->next) {
          const Namespace n{sv(d->prefix), sv(d->href)};
          if (std::none_of(ns.begin(), ns.end(), [&](const Namespace& x) { return x.prefixo == n.prefixo; }))
            ns.push_back(n);
        }
      // Removed only after the whole walk: an inner xmlns="" must first hide an outer default
      // namespace, which would otherwise be collected as if it were in scope.
      std::erase_if(ns, [](const Namespace& n) { return (n.prefixo.empty() && n.uri.empty()) || n.prefixo == "xml"; });
    } else {
      for (const xmlNs* d = e->nsDef; d; d = d->next) {
        const Namespace n{sv(d->prefix), sv(d->href)};
        if (n.prefixo == "xml") continue;
        const Namespace* atual = Renderizado(n.prefixo);
        const std::string_view valorAtual = atual ? atual->uri : std::string_view();
        // A declaration that repeats the rendered binding is left out. With xmlns="a" rendered, a
        // child's xmlns="a" is dropped, while xmlns="" differs from "a" and is written to cancel
        // it.
        if ((atual || !n.uri.empty()) && valorAtual == n.uri) continue;
        if (!atual && n.uri.empty()) continue;  // xmlns="" where no default was rendered
        ns.push_back(n);
      }
    }
    // Byte order of the prefixes; the empty prefix sorts first, so the default namespace leads.
    std::sort(ns.begin(), ns.end(), [](const Namespace& a, const Namespace& b) { return a.prefixo < b.prefixo; });

    std::vector<Atributo> atributos;
    for (const xmlAttr* a = e->properties; a; a = a->next) atributos.push_back(DoAtributo(a));
    // Each candidate is checked against those already gathered, so the nearest ancestor wins.
    // Descendants skip this because their ancestors within the subset are already in the output.
    if (apice) {
      // xml: attributes of the ancestors that the element does not override.
      for (const xmlNode* p = e->parent; p && p->type == XML_ELEMENT_NODE; p = p->parent)
        for (const xmlAttr* a = p->properties; a; a = a->next)
          if (a->ns && sv(a->ns->href) == sv(XML_XML_NAMESPACE) &&
              std::none_of(atributos.begin(), atributos.end(), [&](const Atributo& x) {
                return x.uri == sv(XML_XML_NAMESPACE) && x.nome == sv(a->name);
              }))
            atributos.push_back(DoAtributo(a));
    }
    // Ordered by namespace URI and then local name, not by prefix; attributes without a namespace
    // have an empty URI and come first.
    std::sort(atributos.begin(), atributos.end(), [](const Atributo& a, const Atributo& b) {
      return a.uri != b.uri ? a.uri < b.uri : a.nome < b.nome;
    });

    out_ += '<';
    Nome(e);
    for (const Namespace& n : ns) {
      out_ += n.prefixo.empty() ? " xmlns" : " xmlns:";
      out_ += n.prefixo;
      out_ += "=\"";
      escaparAtributo(out_, n.uri);
      out_ += '"';
      renderizados_.push_back(n);
    }
    for (const Atributo& a : atributos) {
      out_ += ' ';
      if (!a.prefixo.empty()) {
        out_ += a.prefixo;
        out_ += ':';
      }
      out_ += a.nome;
      out_ += "=\"";
      for (const xmlNode* c = a.no->children; c; c = c->next) {
        // An unexpanded entity reference is a child of another type; it stops the work rather than
        // yielding bytes that would not match the digest.
        if (c->type != XML_TEXT_NODE) falhar();
        escaparAtributo(out_, sv(c->content));
      }
      out_ += '"';
    }
    out_ += '>';
    for (const xmlNode* c = e->children; c; c = c->next) {
      switch (c->type) {
        case XML_ELEMENT_NODE: Elemento(c, false); break;
        case XML_TEXT_NODE:
        // CDATA loses its markers and is escaped like ordinary text, as the canonical form
        // requires.
        case XML_CDATA_SECTION_NODE: escaparTexto(out_, sv(c->content)); break;
        case XML_PI_NODE:
          out_ += "<?";
          out_ += sv(c->name);
          if (c->content && *c->content) {
            out_ += ' ';
            out_ += sv(c->content);
          }
          out_ += "?>";
          break;
        case XML_COMMENT_NODE:
        case XML_XINCLUDE_START:
        case XML_XINCLUDE_END: break;
        default: falhar();
      }
    }
    out_ += "</";
    Nome(e);
    out_ += '>';
    // Must come after the children, which look up this element's declarations.
    renderizados_.resize(marca);
  }

 private:
  // Searches from the innermost declaration outwards. The pointer is valid only until
  // renderizados_ next changes.
  const Namespace* Renderizado(std::string_view prefixo) const {
    for (auto it = renderizados_.rbegin(); it != renderizados_.rend(); ++it)
      if (it->prefixo == prefixo) return &*it;
    return nullptr;
  }

  static Atributo DoAtributo(const xmlAttr* a) {
    Atributo r{{}, sv(a->name), {}, a};
    if (a->ns) {
      r.uri = sv(a->ns->href);
      r.prefixo = sv(a->ns->prefix);
    }
    return r;
  }

  void Nome(const xmlNode* e) {
    if (e->ns && e->ns->prefix) {
      out_ += sv(e->ns->prefix);
      out_ += ':';
    }
    out_ += sv(e->name);
  }

  std::string& out_;
  // Used as a stack, with the innermost declarations at the back.
  std::vector<Namespace> renderizados_;
};

}  // namespace

std::string CanonicoSubconjunto(xmlNode* elemento, size_t reserva) {
  if (!elemento || elemento->type != XML_ELEMENT_NODE) falhar();
  std::string out;
  out.reserve(reserva);
  Canonizador(out).Elemento(elemento, true);
  return out;
}

std::optional<std::string> CanonicoDoEscrito(std::string_view e, std::string_view nsPadrao) {
  struct Par {
    std::string_view nome, valor;
  };
  std::string out;
  out.reserve(e.size() + nsPadrao.size() + 16);
  std::vector<Par> atributos;
  // Everything before this offset is already in the output; tags that need no change simply stay
  // in the pending run.
  size_t copiado = 0;
  bool apice = true;
  for (size_t p = e.find('<'); p != std::string_view::npos; p = e.find('<', p)) {
    if (p + 1 < e.size() && e[p + 1] == '/') {
      ++p;
      continue;
    }
    // Written form: '<' name (' ' name '="' value '"')* '>', with '>' escaped inside values.
    const size_t fimTag = e.find('>', p);
    if (fimTag == std::string_view::npos) return std::nullopt;
    size_t q = p + 1;
    while (q < fimTag && e[q] != ' ') ++q;
    const size_t fimNome = q;
    atributos.clear();
    std::optional<std::string_view> nsProprio;
    // The outermost tag is always rebuilt, since its namespace may have to be added.
    bool mudar = apice;
    while (q < fimTag) {
      const size_t igual = e.find("=\"", q);
      const size_t aspas = igual == std::string_view::npos ? igual : e.find('"', igual + 2);
      if (aspas == std::string_view::npos || aspas > fimTag) return std::nullopt;
      // Here q is the space before the attribute. In <NFe Id="x"> q is 4, igual 7 and aspas 10,
      // giving the name Id and the value x.
      const Par a{e.substr(q + 1, igual - q - 1), e.substr(igual + 2, aspas - igual - 2)};
      if (a.nome == "xmlns") {
        if (!apice) return std::nullopt;
        nsProprio = a.valor;
      } else {
        // Names have no prefixes, so comparing them alone gives the canonical order: versao
        // followed by Id forces a rebuild.
        if (!atributos.empty() && !(atributos.back().nome < a.nome)) mudar = true;
        if (a.valor.find("&gt;") != std::string_view::npos) mudar = true;
        atributos.push_back(a);
      }
      q = aspas + 1;
    }
    p = fimTag + 1;
    if (!mudar) continue;
    // Flushes the pending run up to and including the tag's name; the attributes are then written
    // anew.
    out.append(e.substr(copiado, fimNome - copiado));
    if (apice) {
      // A declaration on the element itself overrides the inherited one, even an empty one, which
      // then renders nothing.
      const std::string_view ns = nsProprio ? *nsProprio : nsPadrao;
      if (!ns.empty()) {
        out += " xmlns=\"";
        escaparAtributo(out, ns);
        out += '"';
      }
    }
    std::sort(atributos.begin(), atributos.end(), [](const Par& a, const Par& b) { return a.nome < b.nome; });
    for (const Par& a : atributos) {
      out += ' ';
      out += a.nome;
      out += "=\"";
      for (size_t i = 0;;) {
        // Copies the value piecewise: for a&gt;b it appends a, then '>', then resumes at offset 5
        // with b.
        const size_t gt = a.valor.find("&gt;", i);
        out.append(a.valor.substr(i, gt == std::string_view::npos ? std::string_view::npos : gt - i));
        if (gt == std::string_view::npos) break;
        out += '>';
        i = gt + 4;
      }
      out += '"';
    }
    out += '>';
    copiado = p;
    apice = false;
  }
  out.append(e.substr(copiado));
  return out;
}

}  // namespace fiscal::webservices
