#pragma once
// Plain-text reading of XML where the routines of the fiscal family work on text rather than on a
// parsed tree (cutting a group out of a document that is about to be signed or validated).

#include <string>
#include <string_view>

namespace fiscal {

// The content (without its tags) of the first element named `nome` in `xml`: any namespace prefix
// on the tag is accepted and the name compares without regard to letter case; the content ends at
// the first closing tag of that name. Empty when there is no such element or it is empty.
std::string ConteudoElementoXml(std::string_view xml, std::string_view nome);

// The five XML special characters escaped, for values put into a request document.
std::string EscaparXml(std::string_view texto);

}  // namespace fiscal
