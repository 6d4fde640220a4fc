#pragma once
// HTML character references in a service's reply ("&aacute;", "&#233;", "&#xE9;", "&amp;")
// replaced by the characters they name, in UTF-8. A reference that is not known or not well
// formed stays as written.

#include <string>
#include <string_view>

namespace fiscal {

std::string DecodificarEntidadesHTML(std::string_view texto);

// Only the named references XML itself does not know ("&atilde;", "&ccedil;", "&nbsp;"...), for
// XML text written by programs that escape accented letters the HTML way: the five XML entities
// and the numeric references stay for the XML reader, which decodes each value once.
std::string DecodificarEntidadesHTMLForaDoXML(std::string_view texto);

// A service's result: one delivered as escaped text ("&lt;ret...") becomes markup again; one
// delivered as markup keeps its own XML references, so a "&amp;" in a value stays well-formed.
std::string DecodificarResultadoXML(std::string_view texto);

}  // namespace fiscal
