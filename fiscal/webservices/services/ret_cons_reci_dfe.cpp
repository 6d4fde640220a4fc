/*
 * Reads the receipt reply in two stages: the header fields of the root, then, for a processed
 * batch, one collection item per protocol element. A failure part way through returns false but
 * does not undo what was already stored, so the fields count only after a true result.
 */
#include "fiscal/webservices/services/ret_cons_reci_dfe.h"

#include "fiscal/vocabulary/xml_original.h"
#include "fiscal/webservices/services/leitura_resposta.h"

namespace fiscal::webservices {

namespace {

using resposta::XmlNode;

// A missing or unknown tpAmb keeps the value passed in instead of the converter's result for bad
// text.
TpcnTipoAmbiente ambiente(XmlNode pai, TpcnTipoAmbiente atual) {
  bool ok = false;
  const TpcnTipoAmbiente t = StrToTpAmb(ok, resposta::Texto(pai, "tpAmb"));
  return ok ? t : atual;
}

} // namespace

bool RetConsReciDFe::LerXML() {
  try {
    // The reply as parsed: its own fields are its root's children, each
    // protocol's fields the children of that protocol's infProt. Leitor only
    // holds the text.
    const XmlOriginal doc{std::string(Leitor.Arquivo())};
    const XmlOriginal::Elemento *resposta = doc.raiz();
    // With the suffix "NFe" the root must be retConsReciNFe; the same suffix names the protocol
    // and key elements below.
    if (!resposta || resposta->nome != "retConsReci" + FtagGrupoMsg)
      return false;
    XmlNode raiz = resposta->no;
    versao = XmlOriginal::atributo(resposta, "versao").value_or("");
    tpAmb = ambiente(raiz, tpAmb);
    verAplic = resposta::Texto(raiz, "verAplic");
    nRec = resposta::Texto(raiz, "nRec");
    cStat = resposta::Inteiro(raiz, "cStat");
    xMotivo = resposta::Texto(raiz, "xMotivo");
    cUF = resposta::Inteiro(raiz, "cUF");
    cMsg = resposta::Inteiro(raiz, "cMsg");
    xMsg = resposta::Texto(raiz, "xMsg");
    // Any other status is still a good read: true with no protocol added, so the caller must look
    // at cStat too.
    if (cStat != 104)
      return true;

    // Each protocol element as the authority wrote it.
    for (const XmlOriginal::Elemento *prot :
         doc.filhos("prot" + FtagGrupoMsg, resposta)) {
      // Past the limit the rest is dropped and the result stays true.
      if (ProtDFe.Count() >= kMaximoProtocolos)
        break;
      ProtDFeCollectionItem &item = ProtDFe.New();
      // Stored before infProt is looked for, so a protocol without one still leaves an item with
      // its XML and default fields.
      item.XMLprotDFe = std::string(doc.original(prot));
      const XmlOriginal::Elemento *inf = doc.filho("infProt", prot);
      if (!inf)
        continue;
      XmlNode i = inf->no;
      item.Id = XmlOriginal::atributo(inf, "Id").value_or("");
      item.tpAmb = ambiente(i, item.tpAmb);
      item.verAplic = resposta::Texto(i, "verAplic");
      item.chDFe = resposta::Texto(i, "ch" + FtagGrupoMsg);
      item.dhRecbto = resposta::DataHora(i, "dhRecbto");
      item.nProt = resposta::Texto(i, "nProt");
      item.digVal = resposta::Texto(i, "digVal");
      item.cStat = resposta::Inteiro(i, "cStat");
      item.xMotivo = resposta::Texto(i, "xMotivo");
      item.cMSg = resposta::Inteiro(i, "cMsg");
      item.xMsg = resposta::Texto(i, "xMsg");
    }
  } catch (const std::exception &) {
    return false;
  }
  return true;
}

} // namespace fiscal::webservices
