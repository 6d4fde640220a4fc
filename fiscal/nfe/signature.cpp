/*
 * Writes the XML Signature element of a document from four strings: reference URI, digest,
 * signature value and certificate. Nothing is hashed or signed here, so the caller fills those
 * fields before GerarXML, which leaves the text in Gerador and reports through its alert list.
 */
#include "fiscal/nfe/signature.h"

#include "fiscal/nfe/auxiliar.h"

namespace fiscal::nfe {

namespace {

// The trailing slash goes inside the tag text, so a group opened with it closes itself and needs
// no matching end call.
std::string grupoAlgoritmo(std::string_view nome, std::string_view algoritmo) {
  std::string tag(nome);
  tag += AtributoXML("Algorithm", algoritmo);
  tag += '/';
  return tag;
}

}  // namespace

void Signature::Clear() {
  URI.clear();
  DigestValue.clear();
  SignatureValue.clear();
  X509Certificate.clear();
}

// Copies the four data fields only; Gerador keeps its own text, alerts and options.
void Signature::Assign(const Signature& source) {
  if (&source == this) return;
  URI = source.URI;
  DigestValue = source.DigestValue;
  SignatureValue = source.SignatureValue;
  X509Certificate = source.X509Certificate;
}

bool Signature::GerarXML() {
  Gerador.ArquivoFormatoXML.clear();
  // The result is read from this list, so alerts left from an earlier call would make this one
  // fail.
  Gerador.ListaDeAlertas.clear();
  Gerador.Opcoes.TagVaziaNoFormatoResumido = false;
  // The self-closed algorithm elements are opened as groups and so deepen the indentation; these
  // tags step back one level to keep the indented form readable.
  Gerador.setIgnorarTagIdentacao("|Reference URI|SignatureMethod|" + grupoAlgoritmo("Transform", kC14NAlgoritmo) +
                                 "|/Transforms|/Reference|");

  Gerador.wGrupo("Signature" + AtributoXML("xmlns", kXmlDSigNamespace), "XS01");
  Gerador.wGrupo("SignedInfo", "XS02");
  Gerador.wGrupo(grupoAlgoritmo("CanonicalizationMethod", kC14NAlgoritmo), "XS03");
  Gerador.wGrupo(grupoAlgoritmo("SignatureMethod", kRsaSha1Algoritmo), "XS05");
  Gerador.wGrupo("Reference" + AtributoXML("URI", URI), "XS07");
  Gerador.wGrupo("Transforms", "XS10");
  // Transforms apply in document order: the signature is first removed from the signed content,
  // then the remainder is canonicalized for digesting.
  Gerador.wGrupo(grupoAlgoritmo("Transform", kEnvelopedAlgoritmo), "SX12");
  Gerador.wGrupo(grupoAlgoritmo("Transform", kC14NAlgoritmo), "SX12");
  Gerador.wGrupo("/Transforms");
  Gerador.wGrupo(grupoAlgoritmo("DigestMethod", kSha1Algoritmo), "XS15");
  Gerador.wCampo(tcStr, "XS17", "DigestValue", 0, 999, 1, DigestValue, "Digest Value", false);
  Gerador.wGrupo("/Reference");
  Gerador.wGrupo("/SignedInfo");
  // Stands outside SignedInfo because it is the signature over that element.
  Gerador.wCampo(tcStr, "XS18", "SignatureValue", 0, 999, 1, SignatureValue, "Signature Value", false);
  Gerador.wGrupo("KeyInfo", "XS19");
  Gerador.wGrupo("X509Data", "XS20");
  Gerador.wCampo(tcStr, "XS21", "X509Certificate", 0, 999, 1, X509Certificate, "X509 Certificate", false);
  Gerador.wGrupo("/X509Data");
  Gerador.wGrupo("/KeyInfo");
  Gerador.wGrupo("/Signature");
  return Gerador.ListaDeAlertas.empty();
}

}  // namespace fiscal::nfe
