/*
 * Builds a libxml2 tree and writes it as text. XmlDocument owns the document and the nodes
 * attached to it through SetRoot and AppendChild. Names and values pass through std::string
 * because libxml2 wants a terminating zero, which a string_view does not promise.
 */
#include "fiscal/nfe/xml_document.h"

#include <libxml/xmlsave.h>

#include <stdexcept>

namespace fiscal::nfe {

namespace {

const xmlChar* x(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

}  // namespace

XmlDocument::XmlDocument() : doc_(xmlNewDoc(BAD_CAST "1.0")) {
  if (!doc_) throw std::bad_alloc();
}

XmlDocument::~XmlDocument() { xmlFreeDoc(doc_); }

XmlNode XmlDocument::CreateElement(std::string_view nome, std::string_view namespaceUri, std::string_view prefixo) {
  XmlNode no = xmlNewDocNode(doc_, nullptr, x(std::string(nome)), nullptr);
  if (!no) throw std::bad_alloc();
  if (!namespaceUri.empty()) {
    const std::string p(prefixo);
    xmlNs* ns = xmlNewNs(no, x(std::string(namespaceUri)), p.empty() ? nullptr : x(p));
    // xmlNewNs only declares the namespace on the element; this call puts the element itself in
    // it.
    xmlSetNs(no, ns);
  }
  return no;
}

void XmlDocument::AppendChild(XmlNode pai, XmlNode filho) {
  if (pai && filho) xmlAddChild(pai, filho);
}

void XmlDocument::SetText(XmlNode no, std::string_view texto) {
  // Adds to the content already there, so a second call on the same node extends the text.
  if (no) xmlNodeAddContentLen(no, reinterpret_cast<const xmlChar*>(texto.data()), static_cast<int>(texto.size()));
}

void XmlDocument::SetAttribute(XmlNode no, std::string_view nome, std::string_view valor) {
  if (no) xmlSetProp(no, x(std::string(nome)), x(std::string(valor)));
}

void XmlDocument::FreeNode(XmlNode no) {
  if (no) {
    // Unlinking first keeps parent and siblings from pointing at freed memory.
    xmlUnlinkNode(no);
    xmlFreeNode(no);
  }
}

void XmlDocument::SetRoot(XmlNode raiz) {
  XmlNode anterior = xmlDocSetRootElement(doc_, raiz);
  // libxml2 hands back the old root detached, so it has to be freed here.
  if (anterior && anterior != raiz) xmlFreeNode(anterior);
}

XmlNode XmlDocument::Root() const { return xmlDocGetRootElement(doc_); }

void XmlDocument::Clear() {
  xmlDoc* novo = xmlNewDoc(BAD_CAST "1.0");
  if (!novo) throw std::bad_alloc();
  // The new document exists before the old one goes, so a failed allocation leaves the old tree
  // intact. Pointers to its nodes dangle from here on.
  xmlFreeDoc(doc_);
  doc_ = novo;
}

std::string XmlDocument::Xml() const { return Xml(Root()); }

std::string XmlDocument::Xml(XmlNode no) {
  if (!no) return {};
  xmlBuffer* buffer = xmlBufferCreate();
  xmlSaveCtxt* ctx = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_NO_EMPTY);
  xmlSaveTree(ctx, no);
  // Closing flushes the output into the buffer, so the text is taken only afterwards.
  xmlSaveClose(ctx);
  std::string texto(reinterpret_cast<const char*>(xmlBufferContent(buffer)), static_cast<size_t>(xmlBufferLength(buffer)));
  xmlBufferFree(buffer);
  return texto;
}

}  // namespace fiscal::nfe
