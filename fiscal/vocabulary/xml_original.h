#pragma once
// Which reader serves what:
// - IndiceXml: a whole document read leniently (a note or event file, an imported supplier's note);
// - XmlOriginal (this class): the authority's and the integrator's replies, and every element cut
//   out of a text to be carried on as written;
// - LeitorXml: the parser under XmlOriginal (no entity, no DTD, nothing loaded);
// - the text-search reader nfe::Leitor: only the shop's own documents (the NF-e reader's text
//   holder, a signed note's signature fields, the version of a sending), never anything the
//   authority or a supplier sends, for it cannot tell an element from a comment or a CDATA section.
//
// A reply or a stored document read as XML, whose elements can be handed on as the very bytes they
// were written with.
//
// The text is parsed by LeitorXml (no entity expanded, nothing loaded, a DTD refused): what is an
// element, what is a comment, a CDATA section or text is the parser's word. A text that does not
// parse has no elements at all, so every question about it answers "absent". Each element of the
// parsed document is then given its place in the text (where its start tag begins, where its
// content begins and ends, where its end tag ends), by one walk over the text that must meet the
// parsed elements one for one, name by name; a text where they disagree is treated as not parsed.
//
// So an element's bytes can be cut out and carried on (a protocol joined to its signed note, a
// signed document wrapped) without being written again: the digest of what was signed still holds.
//
// Names are matched by their local part, exactly (letter case counts); a namespace prefix is not
// part of the name.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/vocabulary/leitor_xml.h"

namespace fiscal {

class XmlOriginal {
 public:
  struct Elemento {
    std::string_view nome;        // local name, prefix dropped (a view into the text)
    LeitorXml::No no = nullptr;   // the parsed node
    size_t inicio = 0;            // offset of the start tag's "<"
    size_t inicioConteudo = 0;    // offset just past the start tag
    size_t fimConteudo = 0;       // offset of the end tag's "<" (= inicioConteudo when empty)
    size_t fim = 0;               // offset just past the end tag (or past "/>")
    size_t fimSubarvore = 0;      // index of the first element after this one's descendants
  };

  explicit XmlOriginal(std::string xml);
  XmlOriginal(const XmlOriginal&) = delete;
  XmlOriginal& operator=(const XmlOriginal&) = delete;

  // False when the text is not a well-formed document, declares a DTD, or could not be placed.
  bool ok() const { return !elementos_.empty(); }
  const std::string& texto() const { return texto_; }

  // Every element in document order (a parent before its descendants); none when not parsed.
  const std::vector<Elemento>& elementos() const { return elementos_; }
  // The root element; nullptr when the text did not parse.
  const Elemento* raiz() const { return ok() ? &elementos_.front() : nullptr; }
  // The first element named `nome` below `de` (depth first, `de` excluded); with `de` nullptr, the
  // whole document, its root included. nullptr when there is none.
  const Elemento* primeiro(std::string_view nome, const Elemento* de = nullptr) const;
  // The first child of `de` (the root when nullptr) named `nome`; nullptr when none.
  const Elemento* filho(std::string_view nome, const Elemento* de = nullptr) const;
  // Every child of `de` (the root when nullptr) named `nome`, in document order.
  std::vector<const Elemento*> filhos(std::string_view nome, const Elemento* de = nullptr) const;
  // Every element named `nome` below `de` (the whole document when nullptr), in document order,
  // except those inside another one of them.
  std::vector<const Elemento*> todos(std::string_view nome, const Elemento* de = nullptr) const;

  // The text an element holds (its descendants' text, references resolved, CDATA as its content);
  // nothing when `e` is nullptr.
  static std::optional<std::string> conteudo(const Elemento* e);
  // The text of the first element named `nome` below `de` (as primeiro); nothing when absent.
  std::optional<std::string> valor(std::string_view nome, const Elemento* de = nullptr) const;
  // The value of attribute `nome` (no namespace) of `e`, as the parser reads it; nothing when `e`
  // is nullptr or does not carry it.
  static std::optional<std::string> atributo(const Elemento* e, std::string_view nome);

  // The element as written, start tag through end tag; empty for nullptr.
  std::string_view original(const Elemento* e) const;
  // What stands between its start and end tags, as written; empty for nullptr or an empty element.
  std::string_view conteudoOriginal(const Elemento* e) const;
  // Its start tag as written, "<" through ">".
  std::string_view tagInicio(const Elemento* e) const;

 private:
  bool situar();

  std::string texto_;
  LeitorXml leitor_;  // reads texto_, declared after it
  std::vector<Elemento> elementos_;
};

}  // namespace fiscal
