#pragma once
// A thin owner of one libxml2 document for the tree writers: elements are made through it, text
// and attribute values are stored as given (libxml2 escapes them on output), and the document is
// written as UTF-8 without an XML declaration, without indentation and without the empty-element
// shorthand (an empty element is an opening tag directly followed by its closing tag).
//
// An element made by CreateElement belongs to the document only once it is attached (as the root
// or as a child); one that is never attached must be freed with XmlDocument::FreeNode.

#include <string>
#include <string_view>

#include <libxml/tree.h>

namespace fiscal::nfe {

using XmlNode = xmlNode*;

class XmlDocument {
 public:
  XmlDocument();
  ~XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // A new element, attached nowhere; with a namespace URI it declares it (as the default
  // namespace, or bound to `prefixo`) on itself.
  XmlNode CreateElement(std::string_view nome, std::string_view namespaceUri = {}, std::string_view prefixo = {});
  // Appends `filho` as the last child of `pai` (the child inherits the default namespace in scope).
  static void AppendChild(XmlNode pai, XmlNode filho);
  static void SetText(XmlNode no, std::string_view texto);
  static void SetAttribute(XmlNode no, std::string_view nome, std::string_view valor);
  static void FreeNode(XmlNode no);
  void SetRoot(XmlNode raiz);
  XmlNode Root() const;
  // Drops every node and starts an empty document.
  void Clear();
  // The document (its root element) as text.
  std::string Xml() const;
  // One element and its content as text, in the same form.
  static std::string Xml(XmlNode no);

 private:
  xmlDoc* doc_ = nullptr;
};

}  // namespace fiscal::nfe
