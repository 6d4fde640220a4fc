/*
 * Reads a query or synchronous authorisation reply from XmlRetorno into one object. The header
 * comes first, because its cStat decides whether the protocol and the old-style cancellation are
 * looked for at all; events are read whatever the status. An exception returns false and leaves
 * the fields read so far in place.
 */
#include "fiscal/webservices/services/ret_cons_sit_nfe.h"

#include "fiscal/nfe/proc_nfe.h"
#include "fiscal/vocabulary/xml_original.h"
#include "fiscal/webservices/services/leitura_resposta.h"

namespace fiscal::webservices {

namespace {

using resposta::XmlNode;

// An unknown environment falls back to production here, not to the value of an earlier read.
TpcnTipoAmbiente ambiente(XmlNode pai) {
  bool ok = false;
  const TpcnTipoAmbiente t = StrToTpAmb(ok, resposta::Texto(pai, "tpAmb"));
  return ok ? t : taProducao;
}

// A date-time that does not read is the zero date: the reader never raises.
platform::DateTime dataHora(XmlNode pai, const char *nome) {
  try {
    return resposta::DataHora(pai, nome);
  } catch (const std::exception &) {
    return {};
  }
}

bool ehUm(int valor, std::initializer_list<int> codigos) {
  for (int c : codigos)
    if (c == valor)
      return true;
  return false;
}

} // namespace

// These names fix what protNFe can build: an nfeProc group holding NFe and protNFe, with the key
// in chNFe.
RetConsSitNFe::RetConsSitNFe(const std::string &AVersao)
    : protNFe(AVersao, "xmlns=\"" + std::string(nfe::kNFeNamespace) + "\"",
              "nfeProc", "NFe") {}

bool RetConsSitNFe::LerXml() { return LerXml("retConsSitNFe"); }

bool RetConsSitNFe::LerXml(std::string_view nomeRaiz) {
  if (XmlRetorno.empty() || XmlRetorno.size() > kTamanhoMaximo)
    return false;
  // No entities expanded, a DTD refused, nothing from the network; libxml2's
  // own nesting limit holds. The protocol is kept as the bytes received.
  const XmlOriginal doc(XmlRetorno);
  // ok() has to be tested first: raiz() is dereferenced in the same condition.
  if (!doc.ok() || doc.raiz()->nome != nomeRaiz)
    return false;
  XmlNode raiz = doc.raiz()->no;
  try {
    versao = resposta::Atributo(raiz, "versao");
    verAplic = resposta::Texto(raiz, "verAplic");
    tpAmb = ambiente(raiz);
    cUF = resposta::Inteiro(raiz, "cUF");
    nRec = resposta::Texto(raiz, "nRec");
    // A batch answered "received, to be processed" carries its receipt inside
    // infRec.
    if (nRec.empty())
      nRec = resposta::Texto(resposta::Filho(raiz, "infRec"), "nRec");
    cStat = resposta::Inteiro(raiz, "cStat");
    xMotivo = resposta::Texto(raiz, "xMotivo");
    dhRecbto = dataHora(raiz, "dhRecbto");
    chNfe = resposta::Texto(raiz, "chNFe");

    // 104 is a processed batch, as in a synchronous reply; there the note's own result is
    // protNFe.cStat, not the outer cStat. Without a parent argument, filho searches under the
    // root.
    if (ehUm(cStat, {100, 101, 104, 150, 151, 155}))
      if (const XmlOriginal::Elemento *protocolo = doc.filho("protNFe")) {
        XmlNode prot = protocolo->no;
        // The protocol's bytes go to XMLprotNFe only; protNFe.XML_prot is not filled here.
        XMLprotNFe = std::string(doc.original(protocolo));
        if (XmlNode inf = resposta::Filho(prot, "infProt")) {
          // The cast carries the number from one enum to the other, so both must keep the same
          // numbering.
          protNFe.tpAmb =
              static_cast<xmlbase::TFyxoTipoAmbiente>(ambiente(inf));
          protNFe.verAplic = resposta::Texto(inf, "verAplic");
          protNFe.chDFe = resposta::Texto(inf, "chNFe");
          protNFe.dhRecbto = dataHora(inf, "dhRecbto");
          protNFe.nProt = resposta::Texto(inf, "nProt");
          protNFe.digVal = resposta::Texto(inf, "digVal");
          protNFe.cStat = resposta::Inteiro(inf, "cStat");
          protNFe.xMotivo = resposta::Texto(inf, "xMotivo");
          protNFe.cMsg = resposta::Inteiro(inf, "cMsg");
          protNFe.xMsg = resposta::Texto(inf, "xMsg");
        }
      }

    // Zero marks "no cancellation record" even when the object is read again. The other
    // cancellation fields are not reset, so test cStat before using them.
    retCancNFe.cStat = 0;
    if (ehUm(cStat, {101, 151, 155}))
      if (XmlNode canc = resposta::Filho(raiz, "infCanc")) {
        retCancNFe.tpAmb = ambiente(canc);
        retCancNFe.verAplic = resposta::Texto(canc, "verAplic");
        retCancNFe.cStat = resposta::Inteiro(canc, "cStat");
        retCancNFe.xMotivo = resposta::Texto(canc, "xMotivo");
        retCancNFe.cUF = resposta::Inteiro(canc, "cUF");
        retCancNFe.chNFE = resposta::Texto(canc, "chNFe");
        retCancNFe.dhRecbto = dataHora(canc, "dhRecbto");
        retCancNFe.nProt = resposta::Texto(canc, "nProt");
      }

    // Replacing the list destroys the events of the previous read, and references to them with it.
    // A read that fails before this line leaves the pointer as it was, possibly null.
    procEventoNFe = std::make_unique<RetEventoNFeCollection>();
    for (const XmlOriginal::Elemento *n : doc.filhos("procEventoNFe")) {
      RetEventoNFe &evento = procEventoNFe->New().RetEventoNFe;
      evento.XmlRetorno = std::string(doc.original(n));
      // The text must be in place before LerXml, which takes no argument. Its result is not used,
      // so the event stays in the list either way, but an exception from it fails the whole reply.
      evento.XML = evento.XmlRetorno;
      evento.LerXml();
    }
  } catch (const std::exception &) {
    return false;
  }
  return true;
}

} // namespace fiscal::webservices
