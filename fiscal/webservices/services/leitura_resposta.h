#pragma once
// Small pieces shared by the readers of the authority's replies and by the services' log texts:
// children found by local name in any namespace, their trimmed text converted by kind, and the
// "label: value " lines of a service's log.

#include <string>
#include <string_view>

#include "fiscal/nfe/xml_document.h"
#include "platform/datetime.h"

namespace fiscal::webservices::resposta {

using nfe::XmlNode;

// The first child element of `pai` with this local name; null when none (or `pai` is null).
XmlNode Filho(XmlNode pai, std::string_view nome);
// The trimmed text of that child; "" when absent.
std::string Texto(XmlNode pai, std::string_view nome);
// Its digits as a 32-bit number; 0 when absent, empty or too big.
int Inteiro(XmlNode pai, std::string_view nome);
// A date-time ("yyyy-mm-ddThh:nn:ss", a zone ignored) or a date; the zero date when empty.
// Raises EFyxoException when the text is not a date.
platform::DateTime DataHora(XmlNode pai, std::string_view nome);
platform::DateTime Data(XmlNode pai, std::string_view nome);
// The trimmed value of an attribute of `no`; "" when absent.
std::string Atributo(XmlNode no, std::string_view nome);

// "dd/mm/yyyy hh:nn:ss", or "" for the zero date.
std::string DataHoraLog(const platform::DateTime& d);
// One line of a service's log: label, ": ", the value, a blank, CR LF.
std::string LinhaLog(std::string_view rotulo, std::string_view valor);

// "Resposta do webservice ilegível: " and the first 300 characters (UTF-8) of the raw answer: what
// an answer that cannot be read as the authority's says, never an empty message.
std::string Ilegivel(const std::string& bruta);
// Whether a reply declares a document type. No reply of the authority carries one, and none is
// ever read (its entities could stand for files or other addresses): such a reply is unreadable,
// and Ilegivel says "Resposta do webservice ilegível: DOCTYPE não permitido.".
bool TemDoctype(std::string_view bruta);

// The text left-padded with zeros to `largura` when it is shorter and not empty.
std::string CompletarZeros(const std::string& texto, size_t largura);

}  // namespace fiscal::webservices::resposta
