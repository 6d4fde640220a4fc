#pragma once
// The XML Signature (enveloped form) that closes every signed fiscal document: the four values
// that vary, and the element written as text through its own field writer. The tree writer
// (FyxoXmlWriter::GerarSignature) builds the same element as a document node.

#include <string>

#include "fiscal/nfe/gerador.h"

namespace fiscal::nfe {

// Algorithm and namespace identifiers of the W3C recommendations the element follows.
inline constexpr std::string_view kXmlDSigNamespace = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr std::string_view kC14NAlgoritmo = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
inline constexpr std::string_view kRsaSha1Algoritmo = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
inline constexpr std::string_view kEnvelopedAlgoritmo = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
inline constexpr std::string_view kSha1Algoritmo = "http://www.w3.org/2000/09/xmldsig#sha1";

class Signature {
 public:
  Signature() = default;
  // Copying copies the four values; each signature keeps its own writer.
  Signature(const Signature& o) { Assign(o); }
  Signature& operator=(const Signature& o) {
    Assign(o);
    return *this;
  }

  nfe::Gerador Gerador;         // the writer the element is written with
  std::string URI;              // "#" + the Id of the signed element
  std::string DigestValue;      // Base64 of the SHA-1 digest of the signed element
  std::string SignatureValue;   // Base64 of the RSA signature of SignedInfo
  std::string X509Certificate;  // Base64 of the signer's certificate

  void Clear();
  void Assign(const Signature& source);
  // Writes the element into Gerador.ArquivoFormatoXML (replacing what was there); true when no
  // alert was raised (a value longer than 999 characters raises one and is written in full).
  bool GerarXML();
};

}  // namespace fiscal::nfe
