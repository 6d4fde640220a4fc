#pragma once
// Writes a libxml2 document as text in one pass, byte for byte as libxml2 saves a UTF-8 document
// without indentation and with every empty element as start and end tag: the XML declaration and
// a line break, then each top-level node followed by a line break. Documents with a DTD are left to
// libxml2 (nothing: the caller saves them the slow way).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct _xmlDoc;
struct _xmlNode;

namespace fiscal::webservices {

std::optional<std::string> EscreverDocumentoUtf8(_xmlDoc* doc);
// One element and everything under it, as EscreverDocumentoUtf8 writes it inside its document;
// nothing for what that writer leaves to libxml2.
std::optional<std::string> EscreverElementoUtf8(const _xmlNode* elemento);

// What EscreverDocumentoUtf8 (line breaks aside) writes for the tree libxml2 reads out of the
// well-formed one-line `texto` once a signer has edited that tree: the signature it had (the
// element `Signature` of the XML-signature namespace after the first element named `inf`, a child
// of that element's parent) taken out, and `assinatura` (the new one, as written) added as the last
// child of the first element named `alvo` (the root when `alvo` is empty). Computed from the text
// alone when it reads back as it is written: the UTF-8 declaration (given back only when
// `comDeclaracao`), then the root; names without prefixes; no empty-element tags, comments,
// processing instructions, CDATA or character references; no other element named `Signature`.
// Nothing for any other text: the caller writes its tree.
// The same in two steps, for a signer that needs the signed element before it has the signature:
// the text as written without the new signature, where that goes, and where the first element named
// `inf` is in it (npos for none) with the default namespace in scope on it (a view into `texto`).
struct TextoEscrito {
  std::string texto;
  size_t assinatura = std::string::npos;
  size_t infInicio = std::string::npos;
  size_t infFim = std::string::npos;
  std::string_view nsInf;
};
std::optional<TextoEscrito> LerTextoComoEscrito(std::string_view texto, std::string_view alvo, std::string_view inf,
                                               bool comDeclaracao, size_t folga);
std::optional<std::string> EscreverTextoAssinado(std::string_view texto, std::string_view alvo, std::string_view inf,
                                                 std::string_view assinatura, bool comDeclaracao);

}  // namespace fiscal::webservices
