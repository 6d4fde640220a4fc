#pragma once
// Canonical XML 1.0 (inclusive, without comments) of one element of a libxml2 tree taken as a
// document subset: the element with everything under it, the namespaces in scope rendered on it and
// the xml: attributes it inherits. A single pass over the subtree; libxml2's own canonicaliser
// gives the same bytes at several times the cost.

#include <cstddef>
#include <string>

struct _xmlNode;

namespace fiscal::webservices {

// Raises EFyxoDFeException "Erro ao aplicar transformação C14N" for what has no canonical form
// here: an entity reference that was not expanded.
// `reserva`: room to make for the result up front (the size of the document's text, say).
std::string CanonicoSubconjunto(_xmlNode* elemento, size_t reserva = 4096);

}  // namespace fiscal::webservices
