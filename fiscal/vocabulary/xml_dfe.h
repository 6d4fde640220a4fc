#pragma once
// Text routines of the signing road of a fiscal document: the empty XML-Signature template that a
// signing back-end fills in, the Id a signature references, whether a text is signed, and cutting
// one document group out of a larger XML text.

#include <string>
#include <string_view>

#include "fiscal/vocabulary/ssl_dgst.h"

namespace fiscal {

// True when the text, lower-cased, holds "<signature" (an unprefixed Signature element).
bool XmlEstaAssinado(std::string_view AXML);

// The empty Signature element on one line: C14N 1.0 canonicalisation, RSA with SHA-256 or SHA-512
// for those two digests and SHA-1 for the others, a Reference to "#" + URI (an empty URI for an
// empty one) with the enveloped-signature and C14N transforms, empty DigestValue and
// SignatureValue, and an X509Certificate slot when AddX509Data is set. IdSignature and
// IdSignatureValue go into their start tags as given (" Id=\"...\"" or nothing).
std::string SignatureElement(std::string_view URI, bool AddX509Data, std::string_view IdSignature = {},
                             TSSLDgst Digest = dgstSHA1, std::string_view IdSignatureValue = {});

// The value of the attribute IdAttr ("Id" when empty) of the element docElement (the first element
// of the text when empty): the text between the quotes after `IdAttr=`. An attribute that is not
// there gives ""; one without its opening or closing double quote raises EFyxoDFeException.
std::string EncontrarURI(std::string_view AXML, std::string_view docElement = {},
                         std::string_view IdAttr = {});

// The element Grupo of AXML as a document of its own, behind AXML's XML declaration (when it has
// one): as it stands when it declares its namespace; otherwise its content in a start tag that
// declares NameSpace. Empty when the element is nowhere.
std::string ObterDFeXML(std::string_view AXML, std::string_view Grupo, std::string_view NameSpace);

}  // namespace fiscal
