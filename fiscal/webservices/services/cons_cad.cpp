/*
 * Builds the taxpayer registry query and reads its reply into header fields plus one list entry
 * for each registration. LerXML works from XmlRetorno, clears the list, reads the infCons group
 * and hands each infCad child to lerInfCad. An exception on the way resets the whole object except
 * the raw text, so the caller does not see a partial result.
 */
#include "fiscal/webservices/services/cons_cad.h"

#include "fiscal/nfe/auxiliar.h"
#include "fiscal/nfe/proc_nfe.h"
#include "fiscal/vocabulary/leitor_xml.h"
#include "fiscal/webservices/services/leitura_resposta.h"

namespace fiscal::webservices {

namespace r = resposta;

std::string ConsCad::GerarXML() const {
  std::string xml = "<ConsCad";
  xml += nfe::AtributoXML("xmlns", nfe::kNFeNamespace);
  xml += nfe::AtributoXML("versao", Versao);
  xml += "><infCons>";
  nfe::ElementoXMLAppend(xml, "xServ", "CONS-CAD");
  nfe::ElementoXMLAppend(xml, "UF", UF);
  if (!IE.empty())
    nfe::ElementoXMLAppend(xml, "IE", IE);
  else if (!CNPJ.empty())
    nfe::ElementoXMLAppend(xml, "CNPJ", CNPJ);
  else
    nfe::ElementoXMLAppend(xml, "CPF", CPF);
  xml += "</infCons></ConsCad>";
  return xml;
}

namespace {

// The item is already in the list when this runs, so an exception here relies on LerXML to discard
// it.
void lerInfCad(nfe::XmlNode no, InfCadCollectionItem& item) {
  item.CNPJ = r::CompletarZeros(r::Texto(no, "CNPJ"), 14);
  item.CPF = r::CompletarZeros(r::Texto(no, "CPF"), 11);
  item.IE = r::Texto(no, "IE");
  item.UF = r::Texto(no, "UF");
  item.cSit = r::Inteiro(no, "cSit");
  item.indCredNFe = r::Inteiro(no, "indCredNFe");
  item.indCredCTe = r::Inteiro(no, "indCredCTe");
  item.xNome = r::Texto(no, "xNome");
  item.xFant = r::Texto(no, "xFant");
  item.xRegApur = r::Texto(no, "xRegApur");
  item.CNAE = r::Inteiro(no, "CNAE");
  item.dIniAtiv = r::Data(no, "dIniAtiv");
  item.dUltSit = r::Data(no, "dUltSit");
  item.dBaixa = r::Data(no, "dBaixa");
  item.IEUnica = r::Texto(no, "IEUnica");
  item.IEAtual = r::Texto(no, "IEAtual");
  // A registration without an ender group keeps empty address texts and 0 for cMun and CEP.
  if (nfe::XmlNode ender = r::Filho(no, "ender")) {
    item.xLgr = r::Texto(ender, "xLgr");
    item.nro = r::Texto(ender, "nro");
    item.xCpl = r::Texto(ender, "xCpl");
    item.xBairro = r::Texto(ender, "xBairro");
    item.cMun = r::Inteiro(ender, "cMun");
    item.xMun = r::Texto(ender, "xMun");
    item.CEP = r::Inteiro(ender, "CEP");
  }
}

}  // namespace

bool RetConsCad::LerXML() {
  if (XmlRetorno.empty()) return false;
  LeitorXml leitor(XmlRetorno);
  if (!leitor.ok()) return false;
  try {
    nfe::XmlNode raiz = leitor.raiz();
    versao = r::Atributo(raiz, "versao");
    infCad_.Clear();
    // A reply that parses but has no infCons still gives true with an empty list, so the caller
    // needs cStat to judge the outcome.
    if (nfe::XmlNode inf = r::Filho(raiz, "infCons")) {
      CNPJ = r::CompletarZeros(r::Texto(inf, "CNPJ"), 14);
      CPF = r::CompletarZeros(r::Texto(inf, "CPF"), 11);
      verAplic = r::Texto(inf, "verAplic");
      cStat = r::Inteiro(inf, "cStat");
      xMotivo = r::Texto(inf, "xMotivo");
      UF = r::Texto(inf, "UF");
      IE = r::Texto(inf, "IE");
      dhCons = r::DataHora(inf, "dhCons");
      cUF = r::Inteiro(inf, "cUF");
      // infCad can repeat, so the children are walked directly; the type test passes over text
      // between the elements.
      for (nfe::XmlNode n = inf->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST "infCad") == 0) lerInfCad(n, infCad_.New());
    }
  } catch (const std::exception&) {
    // Nothing half-read stands: the reply is empty.
    std::string xml = std::move(XmlRetorno);
    *this = RetConsCad();
    // The reset above blanks XmlRetorno too, hence the move out before it and back after it.
    XmlRetorno = std::move(xml);
    return false;
  }
  return true;
}

}  // namespace fiscal::webservices
