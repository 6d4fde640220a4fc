/*
 * Writes the request that consults, asks for or revokes security codes, and reads the reply to it.
 * GerarXML turns the request fields into one string without changing the object. LerXml works the
 * other way, from the raw text in XmlRetorno, which must be set first, to the fields and the code
 * list.
 */
#include "fiscal/webservices/services/adm_csc_nfce.h"

#include "fiscal/nfe/auxiliar.h"
#include "fiscal/nfe/proc_nfe.h"
#include "fiscal/vocabulary/leitor_xml.h"
#include "fiscal/webservices/services/leitura_resposta.h"

namespace fiscal::webservices {

namespace r = resposta;

std::string AdmCSCNFCe::GerarXML() const {
  std::string xml = "<admCscNFCe";
  xml += nfe::AtributoXML("xmlns", nfe::kNFeNamespace);
  xml += nfe::AtributoXML("versao", Versao);
  xml += '>';
  nfe::ElementoXMLAppend(xml, "tpAmb", TpAmbToStr(tpAmb));
  nfe::ElementoXMLAppend(xml, "indOp", IndOperacaoToStr(indOP));
  nfe::ElementoXMLAppend(xml, "raizCNPJ", raizCNPJ);
  if (indOP == ioRevogaCSC) {
    xml += "<dadosCsc>";
    // An idCsc of 1 goes out as 000001, six digits wide.
    nfe::ElementoXMLAppend(xml, "idCsc", nfe::IntToStrZero(idCsc, 6));
    nfe::ElementoXMLAppend(xml, "codigoCsc", codigoCsc);
    xml += "</dadosCsc>";
  }
  xml += "</admCscNFCe>";
  return xml;
}

std::string AdmCSCNFCe::ObterNomeArquivo(const std::string& Agora) { return Agora + "-ped-csc.xml"; }

bool RetAdmCSCNFCe::LerXml() {
  if (XmlRetorno.empty()) return false;
  LeitorXml leitor(XmlRetorno);
  if (!leitor.ok()) return false;
  nfe::XmlNode raiz = leitor.raiz();
  versao = r::Atributo(raiz, "versao");
  bool ok = false;
  const TpcnTipoAmbiente amb = StrToTpAmb(ok, r::Texto(raiz, "tpAmb"));
  if (ok) tpAmb = amb;
  const TpcnIndOperacao op = StrToIndOperacao(ok, r::Texto(raiz, "indOp"));
  // An unrecognized indOp falls back to the consult value, while an unrecognized tpAmb above
  // leaves that field as it was.
  indOP = ok ? op : ioConsultaCSC;
  cStat = r::Inteiro(raiz, "cStat");
  xMotivo = r::Texto(raiz, "xMotivo");
  // Without this a second read on the same object would add to the earlier codes.
  dadosCsc_.Clear();
  for (nfe::XmlNode n = raiz->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE || xmlStrcmp(n->name, BAD_CAST "dadosCsc") != 0) continue;
    auto& item = dadosCsc_.New();
    item.idCsc = r::Inteiro(n, "idCsc");
    item.codigoCsc = r::Texto(n, "codigoCsc");
  }
  return true;
}

}  // namespace fiscal::webservices
