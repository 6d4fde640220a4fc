/*
 * Parses an event document held in XmlRetorno with libxml2 and copies its values into the
 * RetEventoNFe members. LerXml picks the route by the root's local name: a reply goes through
 * lerResposta, a lone evento through lerEvento, and a processed event or a request batch through
 * both. The small helpers above it each find a child by name and convert its content, so a field
 * is one call. The node pointers belong to the parsed document and are used only while LerXml
 * runs; what outlives it is copied into the model.
 */
#include "fiscal/webservices/events/ret_evento_nfe.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>

#include "fiscal/nfe/fyxo_xml_base.h"
#include "fiscal/vocabulary/layout_nfe.h"

namespace fiscal::webservices {

using xmlbase::ObterConteudoTag;
using xmlbase::ObterFilho;
using xmlbase::XmlNode;

namespace {

struct LiberarDocumento {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

std::string texto(XmlNode pai, const char* nome) { return ObterConteudoTag(ObterFilho(pai, nome), xmlbase::tcStr).AsString(); }

// A number that does not fit an int reads as 0 instead of being cut: 3000000000 is above INT_MAX,
// so the result is 0.
int inteiro(XmlNode pai, const char* nome) {
  const int64_t v = ObterConteudoTag(ObterFilho(pai, nome), xmlbase::tcInt).AsInteger();
  return v > INT_MAX || v < INT_MIN ? 0 : static_cast<int>(v);
}

int64_t inteiro64(XmlNode pai, const char* nome) {
  return ObterConteudoTag(ObterFilho(pai, nome), xmlbase::tcInt64).AsInteger();
}

platform::DateTime dataHora(XmlNode pai, const char* nome) {
  return ObterConteudoTag(ObterFilho(pai, nome), xmlbase::tcDatHor).AsDateTime();
}

double decimal(XmlNode pai, const char* nome, xmlbase::TFyxoTipoCampo tipo) {
  return ObterConteudoTag(ObterFilho(pai, nome), tipo).AsFloat();
}

std::string atributo(XmlNode no, const char* nome) { return ObterConteudoTag(xmlHasProp(no, BAD_CAST nome)); }

// A child whose name is exactly `nome`, without namespace prefix.
bool semPrefixo(XmlNode no, const char* nome) {
  return no->type == XML_ELEMENT_NODE && xmlStrcmp(no->name, BAD_CAST nome) == 0 && !(no->ns && no->ns->prefix);
}

// Looks at direct children only, and skips a prefixed one: for "Signature", a ds:Signature does
// not match.
XmlNode filhoExato(XmlNode pai, const char* nome) {
  for (XmlNode n = pai->children; n; n = n->next)
    if (semPrefixo(n, nome)) return n;
  return nullptr;
}

// Adapts the vocabulary's code converters, which report success through a bool, to plain
// assignments. The flag is dropped, so for an unknown or missing code the field takes whatever
// value the converter returns.
template <typename E>
E converter(E (*conversor)(bool&, std::string_view), const std::string& codigo) {
  bool ok = false;
  return conversor(ok, codigo);
}

// Serialises the element with formatting off, so no indentation is added to the text. The content
// is copied into the returned string before the buffer is freed; a failed allocation or dump gives
// an empty string.
std::string xmlDoElemento(XmlNode no) {
  std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), &xmlBufferFree);
  if (!buffer) return {};
  if (xmlNodeDump(buffer.get(), no->doc, no, 0, 0) < 0) return {};
  return reinterpret_cast<const char*>(xmlBufferContent(buffer.get()));
}

// One reader serves the details of every event type: tags that belong to other types are simply
// looked up and not found. Without a detEvento the function returns at once and d keeps its
// values.
void lerDetalhe(XmlNode det, DetEvento& d) {
  if (!det) return;
  d.descEvento = texto(det, "descEvento");
  d.xCorrecao = texto(det, "xCorrecao");
  d.setxCondUso(texto(det, "xCondUso"));
  d.nProt = texto(det, "nProt");
  d.xJust = texto(det, "xJust");
  d.cOrgaoAutor = inteiro(det, "cOrgaoAutor");
  d.tpAutor = converter(StrToTipoAutor, texto(det, "tpAutor"));
  d.verAplic = texto(det, "verAplic");
  d.dhEmi = dataHora(det, "dhEmi");
  d.tpNF = converter(StrToTpNF, texto(det, "tpNF"));
  d.IE = texto(det, "IE");
  d.dhEntrega = dataHora(det, "dhEntrega");
  d.nDoc = texto(det, "nDoc");
  d.xNome = texto(det, "xNome");
  d.latGPS = decimal(det, "latGPS", xmlbase::tcDe6);
  d.longGPS = decimal(det, "longGPS", xmlbase::tcDe6);
  d.hashComprovante = texto(det, "hashComprovante");
  d.dhHashComprovante = dataHora(det, "dhHashComprovante");
  d.nProtEvento = texto(det, "nProtEvento");
  d.tpAutorizacao = converter(StrToAutorizacao, texto(det, "tpAutorizacao"));
  d.dhTentativaEntrega = dataHora(det, "dhTentativaEntrega");
  d.nTentativa = inteiro(det, "nTentativa");
  d.tpMotivo = converter(StrTotpMotivo, texto(det, "tpMotivo"));
  d.xJustMotivo = texto(det, "xJustMotivo");
  d.hashTentativaEntrega = texto(det, "hashTentativaEntrega");
  d.dhHashTentativaEntrega = dataHora(det, "dhHashTentativaEntrega");
  if (XmlNode dest = ObterFilho(det, "dest")) {
    d.dest.UF = texto(dest, "UF");
    // This helper is handed the parent element, not the tag, unlike the other reads here.
    d.dest.CNPJCPF = xmlbase::ObterConteudoTagCNPJCPF(dest);
    d.dest.idEstrangeiro = texto(dest, "idEstrangeiro");
    d.dest.IE = texto(dest, "IE");
    // Only the NF-e's amounts sit inside dest; the NFC-e's, beside it, are not read.
    d.vNF = platform::Currency::fromDouble(decimal(dest, "vNF", xmlbase::tcDe2));
    d.vICMS = platform::Currency::fromDouble(decimal(dest, "vICMS", xmlbase::tcDe2));
    d.vST = platform::Currency::fromDouble(decimal(dest, "vST", xmlbase::tcDe2));
  }
  // Adds an entry rather than replacing one, at most one for each call, so reading twice into the
  // same object leaves two.
  if (XmlNode aut = ObterFilho(det, "autXML")) d.autXML.New().CNPJCPF = xmlbase::ObterConteudoTagCNPJCPF(aut);
}

// Reads the request side of an event, its infEvento. A null node leaves evento as it was, which
// lets LerXml pass the result of ObterFilho straight in.
void lerEvento(XmlNode inf, InfEvento& evento) {
  if (!inf) return;
  evento.id = atributo(inf, "Id");
  evento.setcOrgao(inteiro(inf, "cOrgao"));
  evento.tpAmb = converter(StrToTpAmb, texto(inf, "tpAmb"));
  evento.CNPJ = xmlbase::ObterConteudoTagCNPJCPF(inf);
  evento.chNFe = texto(inf, "chNFe");
  evento.dhEvento = dataHora(inf, "dhEvento");
  evento.tpEvento = converter(StrToTpEventoNFe, texto(inf, "tpEvento"));
  evento.nSeqEvento = inteiro(inf, "nSeqEvento");
  evento.versaoEvento = texto(inf, "verEvento");
  lerDetalhe(ObterFilho(inf, "detEvento"), evento.detEvento);
}

}  // namespace

bool RetEventoNFe::LerXml() {
  // The size limit also keeps the cast below within range: 16 << 20 is 16777216 bytes, which fits
  // an int.
  if (XmlRetorno.empty() || XmlRetorno.size() > kTamanhoMaximo) return false;
  // Text is UTF-8 inside the program (files are converted as they are loaded); no entities
  // expanded, no DTD loaded, nothing fetched; libxml2's own nesting limit holds.
  std::unique_ptr<xmlDoc, LiberarDocumento> doc(xmlReadMemory(XmlRetorno.data(), static_cast<int>(XmlRetorno.size()),
                                                              nullptr, "UTF-8",
                                                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) return false;
  XmlNode raiz = xmlDocGetRootElement(doc.get());
  if (!raiz) return true;
  try {
    const std::string nome = reinterpret_cast<const char*>(raiz->name);
    // Shared by the roots that can carry results. It reads the batch-level fields from the
    // children of r, then adds one item to retEvento for each result. In a procEventoNFe the
    // outcome is in that item, since the root has no cStat of its own in that layout.
    auto lerResposta = [&](XmlNode r) {
      versao = atributo(r, "versao");
      idLote = inteiro64(r, "idLote");
      tpAmb = converter(StrToTpAmb, texto(r, "tpAmb"));
      verAplic = texto(r, "verAplic");
      cOrgao = inteiro(r, "cOrgao");
      cStat = inteiro(r, "cStat");
      xMotivo = texto(r, "xMotivo");
      for (XmlNode n = r->children; n; n = n->next) {
        if (!semPrefixo(n, "retEvento")) continue;
        XmlNode inf = ObterFilho(n, "infEvento");
        // Checked before New(), so a retEvento without an infEvento leaves no blank item in the
        // collection.
        if (!inf) continue;
        RetInfEvento& ret = retEvento.New().RetInfEvento;
        // Keeps the markup of infEvento beside its parsed fields, for callers that need the
        // element itself and not just its values.
        ret.XML = xmlDoElemento(inf);
        ret.Id = atributo(inf, "Id");
        ret.tpAmb = converter(StrToTpAmb, texto(inf, "tpAmb"));
        ret.verAplic = texto(inf, "verAplic");
        ret.cOrgao = inteiro(inf, "cOrgao");
        ret.cStat = inteiro(inf, "cStat");
        ret.xMotivo = texto(inf, "xMotivo");
        ret.chNFe = texto(inf, "chNFe");
        ret.tpEvento = converter(StrToTpEventoNFe, texto(inf, "tpEvento"));
        ret.xEvento = texto(inf, "xEvento");
        ret.nSeqEvento = inteiro(inf, "nSeqEvento");
        ret.CNPJDest = texto(inf, "CNPJDest");
        // The recipient is identified by either a CNPJ or a CPF; both end up in CNPJDest, the CNPJ
        // winning when present.
        if (ret.CNPJDest.empty()) ret.CNPJDest = texto(inf, "CPFDest");
        ret.emailDest = texto(inf, "emailDest");
        ret.cOrgaoAutor = inteiro(inf, "cOrgaoAutor");
        ret.dhRegEvento = dataHora(inf, "dhRegEvento");
        ret.nProt = texto(inf, "nProt");
        // chNFePend can repeat, so the siblings are walked instead of asking for one child. The
        // comparison uses the local name, so a prefix makes no difference here.
        for (XmlNode p = inf->children; p; p = p->next)
          if (p->type == XML_ELEMENT_NODE && xmlStrcmp(p->name, BAD_CAST "chNFePend") == 0)
            ret.chNFePend.New().ChavePend = ObterConteudoTag(p, xmlbase::tcStr).AsString();
      }
    };
    // The evento is required for these two roots: without it nothing but versao is set and the
    // read fails. InfEvento holds a single event, so a batch of several does not come back whole
    // through it.
    if (nome == "procEventoNFe" || nome == "envEvento") {
      versao = atributo(raiz, "versao");
      XmlNode evento = ObterFilho(raiz, "evento");
      if (!evento) return false;
      lerEvento(ObterFilho(evento, "infEvento"), InfEvento);
      lerResposta(raiz);
    } else if (nome == "retEnvEvento") {
      lerResposta(raiz);
    } else if (nome == "evento") {
      lerEvento(ObterFilho(raiz, "infEvento"), InfEvento);
    }
    // Only a Signature directly under the root is read, which is where a lone evento has it; one
    // nested inside a procEventoNFe's evento is not reached.
    if (XmlNode assinatura = filhoExato(raiz, "Signature")) xmlbase::LerSignature(assinatura, signature);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace fiscal::webservices
