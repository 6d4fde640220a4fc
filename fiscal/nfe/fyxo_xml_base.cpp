/*
 * Reads libxml2 trees into plain values: it finds children by local name, takes the trimmed text
 * of an element or attribute and converts it by the kind the caller asks for. Lookups accept and
 * return null, so they chain without checks in between, and a missing leaf ends up as an empty
 * text or a zero. Text that cannot be read as the asked number, date or time becomes zero as well;
 * exceptions are kept for an unlisted kind and for a signature without its required groups.
 */
#include "fiscal/nfe/fyxo_xml_base.h"

#include <charconv>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "platform/text.h"

namespace fiscal::xmlbase {

namespace {

std::string textoDoNo(XmlNode no) {
  if (!no) return {};
  // xmlNodeGetContent hands over an allocated copy, so the text moves into a std::string before
  // xmlFree.
  xmlChar* conteudo = xmlNodeGetContent(no);
  std::string texto = conteudo ? reinterpret_cast<const char*>(conteudo) : "";
  xmlFree(conteudo);
  return platform::trim(texto);
}

// Digits at 1-based positions [pos, pos+n) of `s` as a number; -1 when they are not all digits.
int numeroEm(std::string_view s, size_t pos, size_t n) {
  // Zero is tested first because pos - 1 would wrap around. Position 6 with 2 digits of
  // "2024-05-31" gives 5; a range past the end gives -1, which callers take as unreadable.
  if (pos == 0 || pos - 1 + n > s.size()) return -1;
  int v = 0;
  const char* b = s.data() + pos - 1;
  const auto [p, ec] = std::from_chars(b, b + n, v);
  return ec == std::errc() && p == b + n ? v : -1;
}

platform::DateTime montar(int ano, int mes, int dia, int h, int m, int s) {
  // A -1 from numeroEm arrives here as one of the parts and yields the null DateTime, so one
  // unreadable part rejects the whole value. isValid then catches dates such as 31 February.
  if (ano <= 0 || mes < 1 || dia < 1) return {};
  const platform::Date d(ano, mes, dia);
  if (!d.isValid() || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return {};
  return platform::DateTime(d, platform::Time{h, m, s, 0});
}

platform::DateTime lerDataHora(const std::string& t, TFyxoTipoCampo tipo) {
  auto hora = [&](size_t pos, bool separada, int& h, int& m, int& s) {
    h = m = s = 0;
    // The whole time must be there: with separators from position 12 that is 19 characters, as in
    // "2024-05-31T10:20:30". A shorter text means midnight, and what follows the seconds, such as
    // a zone offset, is ignored.
    if (t.size() < pos + (separada ? 7 : 5)) return;
    h = numeroEm(t, pos, 2);
    m = numeroEm(t, pos + (separada ? 3 : 2), 2);
    s = numeroEm(t, pos + (separada ? 6 : 4), 2);
  };
  int h = 0, m = 0, s = 0;
  switch (tipo) {
    case tcDatVcto:
      return montar(numeroEm(t, 7, 4), numeroEm(t, 4, 2), numeroEm(t, 1, 2), 0, 0, 0);
    case tcDatUSA:
      return montar(numeroEm(t, 7, 4), numeroEm(t, 1, 2), numeroEm(t, 4, 2), 0, 0, 0);
    default:
      break;
  }
  if (t.find('-') != std::string::npos) {  // yyyy-mm-dd[Thh:nn:ss...]
    hora(12, true, h, m, s);
    return montar(numeroEm(t, 1, 4), numeroEm(t, 6, 2), numeroEm(t, 9, 2), h, m, s);
  }
  hora(9, false, h, m, s);  // yyyymmdd[hhnnss]
  return montar(numeroEm(t, 1, 4), numeroEm(t, 5, 2), numeroEm(t, 7, 2), h, m, s);
}

// -1 marks a kind that is not a decimal. The reader below tests only for that; the number of
// places neither rounds nor limits what is read.
int casasDe(TFyxoTipoCampo t) {
  switch (t) {
    case tcDe2: return 2;
    case tcDe3: return 3;
    case tcDe4: return 4;
    case tcDe5: return 5;
    case tcDe6: return 6;
    case tcDe7: return 7;
    case tcDe8: return 8;
    case tcDe10: return 10;
    default: return -1;
  }
}

// Entry i of one table belongs to entry i of the other, so both must change together.
constexpr std::string_view kCodigosAmbiente[] = {"1", "2"};
constexpr TFyxoTipoAmbiente kAmbientes[] = {taProducao, taHomologacao};

}  // namespace

std::string NormatizarBoolean(std::string_view s) {
  return platform::equalsIgnoreCase(s, "true") ? "True" : "False";
}

std::string ObterConteudoTag(const xmlAttr* atributo) {
  if (!atributo) return {};
  // In libxml2 an attribute begins with the same fields as a node and xmlNodeGetContent goes by
  // the type field, which is what makes this cast work.
  xmlChar* valor = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(atributo));
  std::string texto = valor ? reinterpret_cast<const char*>(valor) : "";
  xmlFree(valor);
  return platform::trim(texto);
}

nfe::ValorLido ObterConteudoTag(XmlNode no, TFyxoTipoCampo tipo) {
  const std::string texto = textoDoNo(no);
  switch (tipo) {
    case tcStr:
    case tcEsp:
    case tcStrOrig:
    case tcNumStr:
      return nfe::ValorLido(texto);
    case tcInt:
    case tcInt64: {
      const std::string digitos = platform::onlyDigits(texto);
      int64_t v = 0;
      const auto [p, ec] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), v);
      // from_chars fails on an empty string and on a number too large for int64_t; both give 0, as
      // does a tcInt above 2147483647.
      if (ec != std::errc() || (tipo == tcInt && v > 2147483647)) v = 0;
      return nfe::ValorLido(v);
    }
    case tcDat:
    case tcDatHor:
    case tcDatCFe:
    case tcDatHorCFe:
    case tcDatVcto:
    case tcDatUSA: {
      if (texto.empty()) return nfe::ValorLido(int64_t{0});
      const platform::DateTime dt = lerDataHora(texto, tipo);
      return dt.isNull() ? nfe::ValorLido(int64_t{0}) : nfe::ValorLido(dt);
    }
    case tcHor:
    case tcHorCFe: {
      if (texto.empty()) return nfe::ValorLido(int64_t{0});
      const bool sep = tipo == tcHor;
      // tcHor reads "10:20:30" at positions 1, 4 and 7; tcHorCFe reads "102030" at 1, 3 and 5.
      const int h = numeroEm(texto, 1, 2), m = numeroEm(texto, sep ? 4 : 3, 2), s = numeroEm(texto, sep ? 7 : 5, 2);
      if (h < 0 || m < 0 || s < 0 || h > 23 || m > 59 || s > 59) return nfe::ValorLido(int64_t{0});
      return nfe::ValorLido(platform::DateTime(platform::Date(), platform::Time{h, m, s, 0}));
    }
    case tcBool:
      return nfe::ValorLido(!texto.empty() && platform::equalsIgnoreCase(texto, "true"));
    default:
      if (casasDe(tipo) > 0) return nfe::ValorLido(nfe::StringToFloatDef(texto, 0));
  }
  const std::string nome = no ? reinterpret_cast<const char*>(no->name) : "";
  throw EFyxoException("Node <" + nome + "> com conteúdo inválido. " + texto);
}

XmlNode ObterFilho(XmlNode no, std::string_view nomeLocal) {
  if (!no) return nullptr;
  for (XmlNode filho = no->children; filho; filho = filho->next)
    if (filho->type == XML_ELEMENT_NODE && nomeLocal == reinterpret_cast<const char*>(filho->name)) return filho;
  return nullptr;
}

std::string ObterConteudoTagCNPJCPF(XmlNode no) {
  std::string valor = textoDoNo(ObterFilho(no, "CNPJ"));
  if (valor.empty()) valor = textoDoNo(ObterFilho(no, "CPF"));
  return valor;
}

std::string TipoAmbienteToStr(TFyxoTipoAmbiente t) {
  return EnumeradoToStr<TFyxoTipoAmbiente>(t, kCodigosAmbiente, kAmbientes);
}

TFyxoTipoAmbiente StrToTipoAmbiente(bool& ok, std::string_view s) {
  return StrToEnumerado<TFyxoTipoAmbiente>(ok, s, kCodigosAmbiente, kAmbientes);
}

void LerSignature(XmlNode no, nfe::Signature& signature) {
  if (!no) return;
  XmlNode reference = ObterFilho(ObterFilho(no, "SignedInfo"), "Reference");
  XmlNode x509Data = ObterFilho(ObterFilho(no, "KeyInfo"), "X509Data");
  // Both groups are checked before the first assignment, so when one is missing `signature` keeps
  // its old values.
  if (!reference) throw EFyxoDFeException("Assinatura sem o grupo SignedInfo/Reference");
  if (!x509Data) throw EFyxoDFeException("Assinatura sem o grupo KeyInfo/X509Data");
  signature.URI = ObterConteudoTag(xmlHasProp(reference, BAD_CAST "URI"));
  signature.DigestValue = textoDoNo(ObterFilho(reference, "DigestValue"));
  signature.SignatureValue = textoDoNo(ObterFilho(no, "SignatureValue"));
  signature.X509Certificate = textoDoNo(ObterFilho(x509Data, "X509Certificate"));
}

}  // namespace fiscal::xmlbase
