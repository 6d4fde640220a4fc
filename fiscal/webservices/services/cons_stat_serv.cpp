/*
 * Writes the service status request and reads its reply with libxml2. The request is joined from
 * the constructor's values and the public fields. For the reply, LerXml parses XmlRetorno and then
 * looks up the fields by name among the root's direct children through conteudo and inteiro, so
 * the order of the elements does not matter.
 */
#include "fiscal/webservices/services/cons_stat_serv.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>

#include "fiscal/nfe/leitor_campo.h"

namespace fiscal::webservices {

std::string ConsStatServ::GerarXML() const {
  std::string xml = "<consStatServ" + tagGrupoMsg + " " + NameSpace + " versao=\"" + Versao + "\">";
  xml += "<tpAmb>" + TpAmbToStr(tpAmb) + "</tpAmb>";
  // With GerarcUF false the element is left out altogether, not sent as 0.
  if (GerarcUF) xml += "<cUF>" + std::to_string(cUF) + "</cUF>";
  xml += "<xServ>STATUS</xServ>";
  xml += "</consStatServ" + tagGrupoMsg + ">";
  return xml;
}

namespace {

struct LiberarDocumento {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

// Takes the first child element of that name, whatever its namespace, and trims it, so " 107 "
// gives "107"; a missing or blank one gives an empty string.
std::string conteudo(xmlNode* raiz, const char* nome) {
  for (xmlNode* n = raiz->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE || xmlStrcmp(n->name, BAD_CAST nome) != 0) continue;
    xmlChar* texto = xmlNodeGetContent(n);
    std::string r = texto ? reinterpret_cast<const char*>(texto) : "";
    // The text is an allocation made by libxml2 for the caller to free; r already holds a copy.
    xmlFree(texto);
    size_t i = r.find_first_not_of(" \t\r\n");
    return i == std::string::npos ? std::string() : r.substr(i, r.find_last_not_of(" \t\r\n") - i + 1);
  }
  return {};
}

int inteiro(xmlNode* raiz, const char* nome) {
  long long v = nfe::LerInteiroCampo(conteudo(raiz, nome), false);
  // 2147483648, one above INT_MAX, becomes 0 instead of wrapping in the cast.
  return v > INT_MAX ? 0 : static_cast<int>(v);
}

}  // namespace

bool RetConsStatServ::LerXml() {
  if (XmlRetorno.empty()) return false;
  // No entities expanded, no DTD, nothing from the network.
  std::unique_ptr<xmlDoc, LiberarDocumento> doc(
      xmlReadMemory(XmlRetorno.data(), static_cast<int>(XmlRetorno.size()), nullptr, "UTF-8",
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) return false;
  xmlNode* raiz = xmlDocGetRootElement(doc.get());
  if (!raiz) return false;
  try {
    if (xmlChar* v = xmlGetProp(raiz, BAD_CAST "versao")) {
      versao = reinterpret_cast<const char*>(v);
      xmlFree(v);
    }
    bool ok = false;
    TpcnTipoAmbiente amb = StrToTpAmb(ok, conteudo(raiz, "tpAmb"));
    // When the text is not recognized the field keeps the value it had.
    if (ok) tpAmb = amb;
    verAplic = conteudo(raiz, "verAplic");
    cStat = inteiro(raiz, "cStat");
    xMotivo = conteudo(raiz, "xMotivo");
    cUF = inteiro(raiz, "cUF");
    dhRecbto = nfe::LerDataHoraCampo(tcDatHor, conteudo(raiz, "dhRecbto"));
    tMed = inteiro(raiz, "tMed");
    dhRetorno = nfe::LerDataHoraCampo(tcDatHor, conteudo(raiz, "dhRetorno"));
    xObs = conteudo(raiz, "xObs");
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace fiscal::webservices
