/*
 * Prepares and inspects the text of a document around its signing, by plain text search and
 * concatenation rather than by parsing. A group can be cut out with its namespace declared, its Id
 * looked up, and that Id passed to the template builder, which leaves the digest, signature and
 * certificate slots empty. The functions share no state and can be called separately. Something
 * not found gives an empty string; only an attribute with missing quotes raises.
 */
#include "fiscal/vocabulary/xml_dfe.h"

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/texto_xml.h"
#include "platform/text.h"

namespace fiscal {

namespace {

constexpr std::string_view NsDSig = "http://www.w3.org/2000/09/xmldsig#";
constexpr std::string_view AlgC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr std::string_view AlgEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

struct Algoritmos {
  std::string_view assinatura;
  std::string_view digest;
};

// RFC 4051 for the SHA-2 signatures, XML Encryption for the SHA-2 digests, XML-DSig for SHA-1.
Algoritmos algoritmosDe(TSSLDgst digest) {
  // SHA-256 and SHA-512 have cases of their own; any other value of the enum falls to the SHA-1
  // pair, so a new digest needs a case here. Signature and digest are returned together so that
  // the two cannot drift apart.
  switch (digest) {
    case dgstSHA256:
      return {"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256", "http://www.w3.org/2001/04/xmlenc#sha256"};
    case dgstSHA512:
      return {"http://www.w3.org/2001/04/xmldsig-more#rsa-sha512", "http://www.w3.org/2001/04/xmlenc#sha512"};
    default:
      return {"http://www.w3.org/2000/09/xmldsig#rsa-sha1", "http://www.w3.org/2000/09/xmldsig#sha1"};
  }
}

std::string elementoVazio(std::string_view nome, std::string_view algoritmo) {
  return "<" + std::string(nome) + " Algorithm=\"" + std::string(algoritmo) + "\" />";
}

// The XML declaration at the very start of the text, or "".
std::string_view declaracaoXml(std::string_view xml) {
  // Only a declaration at offset 0 counts; after a leading blank or line break the text is taken
  // as having none.
  if (xml.substr(0, 5) != "<?xml") return {};
  const size_t fim = xml.find("?>");
  return fim == std::string_view::npos ? std::string_view{} : xml.substr(0, fim + 2);
}

}  // namespace

bool XmlEstaAssinado(std::string_view AXML) {
  // This is a match on the beginning of a tag, so "<SignatureValue" counts as well, while a
  // prefixed "<ds:Signature" does not.
  return platform::lower(AXML).find("<signature") != std::string::npos;
}

std::string SignatureElement(std::string_view URI, bool AddX509Data, std::string_view IdSignature,
                             TSSLDgst Digest, std::string_view IdSignatureValue) {
  const Algoritmos alg = algoritmosDe(Digest);
  std::string s;
  s.reserve(900);
  s += "<Signature xmlns=\"";
  s += NsDSig;
  s += "\"";
  s += IdSignature;
  s += ">";
  s += "<SignedInfo>";
  s += elementoVazio("CanonicalizationMethod", AlgC14N);
  s += elementoVazio("SignatureMethod", alg.assinatura);
  s += "<Reference URI=\"";
  // The "#" is written only with an Id behind it. An empty URI attribute makes the reference point
  // to the whole document that holds the signature.
  if (!URI.empty()) {
    s += "#";
    s += URI;
  }
  s += "\">";
  s += "<Transforms>";
  // The order matters: the enveloped transform takes the Signature element out of the parsed
  // nodes, and C14N then turns what is left into the bytes to digest. Swapped, the signature would
  // have to be removed from bytes.
  s += elementoVazio("Transform", AlgEnveloped);
  s += elementoVazio("Transform", AlgC14N);
  s += "</Transforms>";
  s += elementoVazio("DigestMethod", alg.digest);
  s += "<DigestValue></DigestValue></Reference></SignedInfo>";
  s += "<SignatureValue";
  s += IdSignatureValue;
  s += "></SignatureValue>";
  s += "<KeyInfo>";
  if (AddX509Data) s += "<X509Data><X509Certificate></X509Certificate></X509Data>";
  s += "</KeyInfo></Signature>";
  return s;
}

std::string EncontrarURI(std::string_view AXML, std::string_view docElement, std::string_view IdAttr) {
  const std::string atributo = IdAttr.empty() ? std::string("Id") : std::string(IdAttr);
  size_t inicio = 0;
  if (!docElement.empty()) {
    inicio = AXML.find("<" + std::string(docElement));
    // Without the element there is no attribute of it to find.
    if (inicio == std::string_view::npos) return {};
  }
  const size_t pos = AXML.find(atributo + "=", inicio);
  if (pos == std::string_view::npos) return {};
  // Starting two characters in lands on the "=" for the default "Id" and inside the name for a
  // longer one; neither holds a quote, so the opening quote is found either way. For <infNFe
  // Id="NFe35"> the result is NFe35.
  const size_t abre = AXML.find('"', pos + 2);
  if (abre == std::string_view::npos)
    throw EFyxoDFeException("Não encontrei inicio do URI: aspas inicial");
  const size_t fecha = AXML.find('"', abre + 1);
  if (fecha == std::string_view::npos)
    throw EFyxoDFeException("Não encontrei inicio do URI: aspas final");
  return std::string(AXML.substr(abre + 1, fecha - abre - 1));
}

std::string ObterDFeXML(std::string_view AXML, std::string_view Grupo, std::string_view NameSpace) {
  const std::string_view declaracao = declaracaoXml(AXML);
  const std::string grupo(Grupo);
  // Matches only when xmlns directly follows the element name; any other start tag goes to the
  // fallback below.
  const std::string abre = "<" + grupo + " xmlns";
  const std::string fecha = "</" + grupo + ">";

  std::string resultado;
  const size_t ini = AXML.find(abre);
  const size_t fim = ini == std::string_view::npos ? ini : AXML.find(fecha, ini + abre.size());
  if (ini != std::string_view::npos && fim != std::string_view::npos) {
    // The slice stops before the end tag, which is then added back. Nothing in between is
    // rewritten, so the group keeps its bytes.
    resultado = std::string(AXML.substr(ini, fim - ini)) + fecha;
  } else {
    // The start tag is built anew here and carries xmlns alone, so other attributes of the
    // original tag are not copied. An element with empty content gives an empty result, like an
    // absent one.
    const std::string conteudo = ConteudoElementoXml(AXML, Grupo);
    if (!conteudo.empty())
      resultado = "<" + grupo + " xmlns=\"" + std::string(NameSpace) + "\">" + conteudo + fecha;
  }
  // Leaves before the declaration is added, so a caller never gets a declaration with no element
  // behind it.
  if (resultado.empty()) return {};
  return std::string(declaracao) + resultado;
}

}  // namespace fiscal
