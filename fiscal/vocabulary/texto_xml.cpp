/*
 * Cuts an element's content out of XML text by scanning for tags, and escapes values for XML. The
 * search goes from one "<" to the next until a local name matches, then copies up to the first
 * closing tag of that name. Entities in the content are not decoded.
 */
#include "fiscal/vocabulary/texto_xml.h"

#include "platform/text.h"

namespace fiscal {

namespace {

bool fimDeNome(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/';
}

// The tag name that starts at `pos` (just after "<" or "</") and its local part.
std::string_view nomeTag(std::string_view xml, size_t pos) {
  size_t fim = pos;
  while (fim < xml.size() && !fimDeNome(xml[fim])) ++fim;
  return xml.substr(pos, fim - pos);
}

bool mesmoNomeLocal(std::string_view tag, std::string_view nome) {
  // The prefix is dropped from the tag only, so "ns:Id" matches "id" but a prefix in the name
  // sought would never match.
  const size_t dois = tag.find(':');
  const std::string_view local = dois == std::string_view::npos ? tag : tag.substr(dois + 1);
  return platform::equalsIgnoreCase(local, nome);
}

}  // namespace

std::string ConteudoElementoXml(std::string_view xml, std::string_view nome) {
  if (nome.empty()) return {};
  for (size_t lt = xml.find('<'); lt != std::string_view::npos; lt = xml.find('<', lt + 1)) {
    const std::string_view tag = nomeTag(xml, lt + 1);
    // A closing tag yields an empty name here, because "/" ends a name.
    if (tag.empty() || tag[0] == '/' || tag[0] == '?' || tag[0] == '!' || !mesmoNomeLocal(tag, nome))
      continue;
    const size_t gt = xml.find('>', lt);
    if (gt == std::string_view::npos) return {};
    // Reading one byte back is within range, since ">" lies after the "<" at lt.
    if (xml[gt - 1] == '/') return {};  // an empty element
    const size_t inicio = gt + 1;
    for (size_t f = xml.find("</", inicio); f != std::string_view::npos; f = xml.find("</", f + 2)) {
      if (mesmoNomeLocal(nomeTag(xml, f + 2), nome)) return std::string(xml.substr(inicio, f - inicio));
    }
    return {};
  }
  return {};
}

// One pass over the input, so the "&" of an entity just written is not escaped again; text that is
// already escaped would be escaped twice.
std::string EscaparXml(std::string_view texto) {
  std::string out;
  out.reserve(texto.size());
  for (char c : texto) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

}  // namespace fiscal
