#include "fiscal/webservices/services/ret_cons_sit_nfe.h"

#include <libxml/parser.h>

#include "fiscal/nfe/proc_nfe.h"
#include "fiscal/nfe/xml_document.h"
#include "fiscal/webservices/services/leitura_resposta.h"

namespace fiscal::webservices {

namespace {

using resposta::XmlNode;

struct LiberarDocumento {
  void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
};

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

RetConsSitNFe::RetConsSitNFe(const std::string &AVersao)
    : protNFe(AVersao, "xmlns=\"" + std::string(nfe::kNFeNamespace) + "\"",
              "nfeProc", "NFe") {}

bool RetConsSitNFe::LerXml() {
  if (XmlRetorno.empty() || XmlRetorno.size() > kTamanhoMaximo)
    return false;
  // No entities expanded, no DTD, nothing from the network; libxml2's own
  // nesting limit holds.
  std::unique_ptr<xmlDoc, LiberarDocumento> doc(xmlReadMemory(
      XmlRetorno.data(), static_cast<int>(XmlRetorno.size()), nullptr, "UTF-8",
      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc)
    return false;
  XmlNode raiz = xmlDocGetRootElement(doc.get());
  if (!raiz)
    return false;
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

    if (ehUm(cStat, {100, 101, 104, 150, 151, 155}))
      if (XmlNode prot = resposta::Filho(raiz, "protNFe")) {
        XMLprotNFe = nfe::XmlDocument::Xml(prot);
        if (XmlNode inf = resposta::Filho(prot, "infProt")) {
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

    procEventoNFe = std::make_unique<RetEventoNFeCollection>();
    for (XmlNode n = raiz->children; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE ||
          xmlStrcmp(n->name, BAD_CAST "procEventoNFe") != 0)
        continue;
      RetEventoNFe &evento = procEventoNFe->New().RetEventoNFe;
      evento.XmlRetorno = nfe::XmlDocument::Xml(n);
      evento.XML = evento.XmlRetorno;
      evento.LerXml();
    }
  } catch (const std::exception &) {
    return false;
  }
  return true;
}

} // namespace fiscal::webservices
