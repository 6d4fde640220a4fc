#include "fiscal/webservices/security/escritor_xml.h"

#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <string_view>

#include "fiscal/webservices/security/escapar.h"

namespace fiscal::webservices {

namespace {

std::string_view sv(const xmlChar* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// libxml2's escapes when it saves a UTF-8 document: text and attribute values.
void escaparTexto(std::string& out, std::string_view t) {
  Escapar(out, t, [](char c) -> const char* {
    switch (c) {
      case '<': return "&lt;";
      case '>': return "&gt;";
      case '&': return "&amp;";
      case '\r': return "&#13;";
      default: return nullptr;
    }
  });
}

void escaparAtributo(std::string& out, std::string_view t) {
  Escapar(out, t, [](char c) -> const char* {
    switch (c) {
      case '<': return "&lt;";
      case '>': return "&gt;";
      case '&': return "&amp;";
      case '"': return "&quot;";
      case '\n': return "&#10;";
      case '\r': return "&#13;";
      case '\t': return "&#9;";
      default: return nullptr;
    }
  });
}

class Escritor {
 public:
  explicit Escritor(std::string& out) : out_(out) {}

  // False for a node this writer does not reproduce.
  bool No(const xmlNode* n) {
    switch (n->type) {
      case XML_ELEMENT_NODE: return Elemento(n);
      case XML_TEXT_NODE:
        // Text the tree marks as already escaped goes out as it is.
        if (n->name == xmlStringTextNoenc)
          out_ += sv(n->content);
        else
          escaparTexto(out_, sv(n->content));
        return true;
      case XML_CDATA_SECTION_NODE: {
        const std::string_view c = sv(n->content);
        if (c.find("]]>") != std::string_view::npos) return false;
        out_ += "<![CDATA[";
        out_ += c;
        out_ += "]]>";
        return true;
      }
      case XML_COMMENT_NODE:
        out_ += "<!--";
        out_ += sv(n->content);
        out_ += "-->";
        return true;
      case XML_PI_NODE:
        out_ += "<?";
        out_ += sv(n->name);
        if (n->content) {
          out_ += ' ';
          out_ += sv(n->content);
        }
        out_ += "?>";
        return true;
      case XML_ENTITY_REF_NODE:
        out_ += '&';
        out_ += sv(n->name);
        out_ += ';';
        return true;
      default: return false;
    }
  }

 private:
  void Nome(const xmlNode* n, const xmlNs* ns) {
    if (ns && ns->prefix) {
      out_ += sv(ns->prefix);
      out_ += ':';
    }
    out_ += sv(n->name);
  }

  bool Elemento(const xmlNode* e) {
    out_ += '<';
    Nome(e, e->ns);
    for (const xmlNs* d = e->nsDef; d; d = d->next) {
      if (d->type != XML_NAMESPACE_DECL || !d->href) return false;
      if (sv(d->prefix) == "xml") continue;
      // Namespace names are written unescaped; one holding a quote takes other quotes.
      if (sv(d->href).find('"') != std::string_view::npos) return false;
      if (d->prefix) {
        out_ += " xmlns:";
        out_ += sv(d->prefix);
      } else {
        out_ += " xmlns";
      }
      out_ += "=\"";
      out_ += sv(d->href);
      out_ += '"';
    }
    for (const xmlAttr* a = e->properties; a; a = a->next) {
      if (a->type != XML_ATTRIBUTE_NODE) return false;
      out_ += ' ';
      Nome(reinterpret_cast<const xmlNode*>(a), a->ns);
      out_ += "=\"";
      for (const xmlNode* c = a->children; c; c = c->next) {
        if (c->type == XML_TEXT_NODE) {
          escaparAtributo(out_, sv(c->content));
        } else if (c->type == XML_ENTITY_REF_NODE) {
          out_ += '&';
          out_ += sv(c->name);
          out_ += ';';
        } else {
          return false;
        }
      }
      out_ += '"';
    }
    out_ += '>';
    for (const xmlNode* c = e->children; c; c = c->next)
      if (!No(c)) return false;
    out_ += "</";
    Nome(e, e->ns);
    out_ += '>';
    return true;
  }

  std::string& out_;
};

}  // namespace

std::optional<std::string> EscreverDocumentoUtf8(xmlDoc* doc) {
  // Without a declared encoding libxml2 writes non-ASCII characters as references: left to it.
  if (!doc || doc->intSubset || doc->extSubset || !doc->version || !doc->encoding) return std::nullopt;
  std::string out;
  out.reserve(64 * 1024);
  out += "<?xml version=\"";
  out += sv(doc->version);
  out += "\" encoding=\"UTF-8\"";
  if (doc->standalone == 1) out += " standalone=\"yes\"";
  if (doc->standalone == 0) out += " standalone=\"no\"";
  out += "?>\n";
  Escritor escritor(out);
  for (const xmlNode* n = doc->children; n; n = n->next) {
    if (!escritor.No(n)) return std::nullopt;
    out += '\n';
  }
  return out;
}

}  // namespace fiscal::webservices
