#pragma once
// Canonical XML 1.0 (inclusive, without comments) of one element of a libxml2 tree taken as a
// document subset: the element with everything under it, the namespaces in scope rendered on it and
// the xml: attributes it inherits. A single pass over the subtree; libxml2's own canonicaliser
// gives the same bytes at several times the cost.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct _xmlNode;

namespace fiscal::webservices {

// Raises EFyxoDFeException "Erro ao aplicar transformação C14N" for what has no canonical form
// here: an entity reference that was not expanded.
// `reserva`: room to make for the result up front (the size of the document's text, say).
std::string CanonicoSubconjunto(_xmlNode* elemento, size_t reserva = 4096);

// The same form read from `escrito`, one element as EscreverDocumentoUtf8 writes it (names without
// prefixes, see LerTextoComoEscrito), with `nsPadrao` the default namespace in scope on it: written
// text and canonical text differ only in the order of attributes, '>' in attribute values and the
// namespace rendered on the element, so no tree is needed. Nothing when an element under it
// declares a namespace of its own (the tree then decides what is rendered).
std::optional<std::string> CanonicoDoEscrito(std::string_view escrito, std::string_view nsPadrao);

}  // namespace fiscal::webservices
