#pragma once
// Enumerations and typed node readers of the fiscal documents that are built or read as an XML tree
// (libxml2) instead of as text: the event messages and their replies. Its enumerations have their
// own member order and live in their own namespace, apart from the layout enumerations of the
// same member names.

#include <span>
#include <string>
#include <string_view>

#include "fiscal/nfe/auxiliar.h"
#include "fiscal/nfe/signature.h"
#include "fiscal/nfe/valor_lido.h"
#include "fiscal/nfe/xml_document.h"
#include "platform/text.h"

namespace fiscal::xmlbase {

using nfe::XmlNode;

enum TFyxoTipoCampo : int {
  tcStr, tcInt, tcInt64, tcDat, tcDatHor, tcEsp, tcDe2, tcDe3, tcDe4, tcDe5, tcDe6, tcDe7, tcDe8,
  tcDe10, tcHor, tcDatCFe, tcHorCFe, tcDatVcto, tcDatHorCFe, tcBool, tcStrOrig, tcNumStr, tcDatUSA
};
enum TFyxoTipoAmbiente : int { taProducao, taHomologacao };
enum TFyxoTagAssinatura : int { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };
enum TFyxoTipoEmissao : int {
  teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP, teOffLine
};

using nfe::FiltrarTextoXML;

// Parallel tables: `codigos[i]` is the code of `valores[i]`. Codes compare without regard to
// letter case and the last match wins; without a match `ok` is false and the first value comes back.
template <typename E>
E StrToEnumerado(bool& ok, std::string_view s, std::span<const std::string_view> codigos, std::span<const E> valores) {
  ok = false;
  E resultado = valores.empty() ? E{} : valores.front();
  for (size_t i = 0; i < codigos.size() && i < valores.size(); ++i)
    if (platform::equalsIgnoreCase(s, codigos[i])) {
      resultado = valores[i];
      ok = true;
    }
  return resultado;
}

// The code of the last entry holding `valor`; "" when none does.
template <typename E>
std::string EnumeradoToStr(E valor, std::span<const std::string_view> codigos, std::span<const E> valores) {
  std::string_view resultado;
  for (size_t i = 0; i < codigos.size() && i < valores.size(); ++i)
    if (valores[i] == valor) resultado = codigos[i];
  return std::string(resultado);
}

// "True" when `s` is "true" in any letter case, else "False".
std::string NormatizarBoolean(std::string_view s);

// The value of an attribute, trimmed; "" for a null attribute.
std::string ObterConteudoTag(const xmlAttr* atributo);
// The trimmed text of an element converted by kind ("" or 0 for a null element): texts as they
// are; integers from the text's digits; decimals with "." or "," as separator; dates and
// date-times year first (tcDatVcto day first, tcDatUSA month first; unreadable or year 0000: the
// zero date); times "hh:nn:ss" / "hhnnss"; tcBool true exactly for "true" in any letter case.
// Raises EFyxoException ("Node <name> com conteúdo inválido. text") for a kind outside the list.
nfe::ValorLido ObterConteudoTag(XmlNode no, TFyxoTipoCampo tipo);
// The text of the element's CNPJ child; when that is blank, the text of its CPF child.
std::string ObterConteudoTagCNPJCPF(XmlNode no);
// The first child element with this local name (whatever its namespace prefix); null when none.
XmlNode ObterFilho(XmlNode no, std::string_view nomeLocal);

std::string TipoAmbienteToStr(TFyxoTipoAmbiente t);
TFyxoTipoAmbiente StrToTipoAmbiente(bool& ok, std::string_view s);

// Fills a Signature from a Signature element (children found by local name in any namespace).
// Nothing happens for a null element; raises EFyxoDFeException when SignedInfo/Reference or
// KeyInfo/X509Data is missing. An absent leaf gives an empty value.
void LerSignature(XmlNode no, nfe::Signature& signature);

}  // namespace fiscal::xmlbase
