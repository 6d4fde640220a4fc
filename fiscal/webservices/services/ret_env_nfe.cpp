/*
 * Parses the reply text held by Leitor and copies its status and receipt fields into the object,
 * answering false when parsing throws or the root has another name.
 */
#include "fiscal/webservices/services/ret_env_nfe.h"

#include "fiscal/vocabulary/xml_original.h"
#include "fiscal/webservices/services/leitura_resposta.h"

namespace fiscal::webservices {

bool RetEnvNFe::LerXml() {
  try {
    // The reply as parsed: its fields are the root's children, the receipt's
    // those of infRec. Leitor only holds the text.
    const XmlOriginal doc{std::string(Leitor.Arquivo())};
    const XmlOriginal::Elemento *resposta = doc.raiz();
    if (!resposta || resposta->nome != "retEnviNFe")
      return false;
    resposta::XmlNode raiz = resposta->no;
    versao = XmlOriginal::atributo(resposta, "versao").value_or("");
    bool ok = false;
    // A tpAmb that is not recognised leaves the member as it was; it is not reset.
    const TpcnTipoAmbiente amb =
        StrToTpAmb(ok, resposta::Texto(raiz, "tpAmb"));
    if (ok)
      tpAmb = amb;
    verAplic = resposta::Texto(raiz, "verAplic");
    cStat = resposta::Inteiro(raiz, "cStat");
    xMotivo = resposta::Texto(raiz, "xMotivo");
    cUF = resposta::Inteiro(raiz, "cUF");
    infRec.dhRecbto = resposta::DataHora(raiz, "dhRecbto");
    resposta::XmlNode rec = resposta::Filho(raiz, "infRec");
    infRec.nRec = resposta::Texto(rec, "nRec");
    infRec.tMed = resposta::Inteiro(rec, "tMed");
  } catch (const std::exception &) {
    // Fields read before the exception keep their new values, so after false the object may be
    // partly filled.
    return false;
  }
  return true;
}

} // namespace fiscal::webservices
