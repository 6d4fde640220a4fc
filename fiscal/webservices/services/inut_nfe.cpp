/*
 * Writes a number-voiding request as XML and reads it back, together with the authority's reply.
 * GerarXML first derives the identifier from the request's fields and then writes the element
 * around it. LerXMLFromString goes the other way: it fills the request's fields and then hands the
 * same text to the reply reader, whose result lands in the RetInutNFe member. One processed file
 * holding both halves therefore fills both objects.
 */
#include "fiscal/webservices/services/inut_nfe.h"

#include <cstdlib>

#include "fiscal/nfe/arquivo_texto.h"
#include "fiscal/nfe/auxiliar.h"
#include "fiscal/nfe/fyxo_xml_base.h"
#include "fiscal/nfe/proc_nfe.h"
#include "fiscal/vocabulary/leitor_xml.h"
#include "fiscal/webservices/services/leitura_resposta.h"
#include "platform/text.h"

namespace fiscal::webservices {

namespace {

namespace r = resposta;

// The number in `largura` digits, zeros on the left; a longer number keeps its leftmost digits.
std::string numeroFixo(long long numero, size_t largura) {
  // The sign is dropped: 7 and -7 in width 3 both give "007", while 1234 gives "123".
  std::string s = std::to_string(std::llabs(numero));
  if (s.size() > largura) return s.substr(0, largura);
  return std::string(largura - s.size(), '0') + s;
}

// The year's last two digits, as the identifier and the ano element carry them: 2024 and 24 give
// "24", 2005 and 5 give "05".
std::string anoDoisDigitos(int ano) { return numeroFixo(ano, 4).substr(2); }

// An environment text that StrToTpAmb refuses leaves ret.tpAmb as it was, which is taProducao in a
// fresh object. Numbers that are absent become 0 and texts become "".
void lerInfInut(nfe::XmlNode inf, RetInutNFe& ret) {
  ret.Id = r::Atributo(inf, "Id");
  bool ok = false;
  TpcnTipoAmbiente amb = StrToTpAmb(ok, r::Texto(inf, "tpAmb"));
  if (ok) ret.tpAmb = amb;
  ret.verAplic = r::Texto(inf, "verAplic");
  ret.cStat = r::Inteiro(inf, "cStat");
  ret.xMotivo = r::Texto(inf, "xMotivo");
  ret.cUF = r::Inteiro(inf, "cUF");
  ret.ano = r::Inteiro(inf, "ano");
  ret.CNPJ = xmlbase::ObterConteudoTagCNPJCPF(inf);
  ret.Modelo = r::Inteiro(inf, "mod");
  ret.Serie = r::Inteiro(inf, "serie");
  ret.nNFIni = r::Inteiro(inf, "nNFIni");
  ret.nNFFin = r::Inteiro(inf, "nNFFin");
  ret.dhRecbto = r::DataHora(inf, "dhRecbto");
  ret.nProt = r::Texto(inf, "nProt");
  ret.xJust = r::Texto(inf, "xJust");
}

}  // namespace

bool RetInutNFe::LerXml() {
  if (XmlRetorno.empty()) return false;
  LeitorXml leitor(XmlRetorno);
  if (!leitor.ok()) return false;
  try {
    nfe::XmlNode raiz = leitor.raiz();
    versao = r::Atributo(raiz, "versao");
    // The reply may be the root itself or sit inside a processed file, so the root stands in when
    // it has no such child. Well-formed text without an infInut still gives true, with little more
    // than versao filled.
    nfe::XmlNode resultado = r::Filho(raiz, "retInutNFe");
    if (!resultado) resultado = raiz;
    if (nfe::XmlNode inf = r::Filho(resultado, "infInut")) lerInfInut(inf, *this);
  } catch (const std::exception&) {
    // Fields assigned before the exception keep their new values, so after false the object may be
    // partly filled.
    return false;
  }
  return true;
}

std::string InutNFe::GerarXML() {
  std::string emitente = platform::onlyDigits(CNPJ);
  // For state 51 an 11-digit CPF is accepted as issuer. Three zeros in front bring it to the 14
  // digits of a CNPJ, so the identifier keeps its width, while the CPF element carries the bare 11
  // digits.
  const bool cpfMT = cUF == 51 && emitente.size() == 11;
  const std::string doId = cpfMT ? "000" + emitente : emitente;
  // With a 14-digit issuer this is "ID" and 41 digits: 2+2+14+2+3+9+9. State 35, year 2024, model
  // 55, series 1 and numbers 10 to 12 give 35, 24, the issuer, 55, 001, 000000010 and 000000012.
  ID = "ID" + numeroFixo(cUF, 2) + anoDoisDigitos(ano) + doId + numeroFixo(modelo, 2) + numeroFixo(serie, 3) +
       numeroFixo(nNFIni, 9) + numeroFixo(nNFFin, 9);
  // This changes the object, but a second call yields the same text, since 2024 and 24 both end as
  // "24".
  if (ano > 2000) ano -= 2000;

  std::string xml;
  xml.reserve(512 + xJust.size());
  xml += "<inutNFe";
  xml += nfe::AtributoXML("xmlns", nfe::kNFeNamespace);
  xml += nfe::AtributoXML("versao", Versao);
  xml += "><infInut";
  xml += nfe::AtributoXML("Id", ID);
  xml += '>';
  nfe::ElementoXMLAppend(xml, "tpAmb", TpAmbToStr(tpAmb));
  nfe::ElementoXMLAppend(xml, "xServ", "INUTILIZAR");
  nfe::ElementoXMLAppend(xml, "cUF", std::to_string(cUF));
  // Two digits, as the identifier carries them: the schema refuses a one-digit year.
  nfe::ElementoXMLAppend(xml, "ano", anoDoisDigitos(ano));
  nfe::ElementoXMLAppend(xml, cpfMT ? "CPF" : "CNPJ", emitente);
  nfe::ElementoXMLAppend(xml, "mod", std::to_string(modelo));
  nfe::ElementoXMLAppend(xml, "serie", std::to_string(serie));
  nfe::ElementoXMLAppend(xml, "nNFIni", std::to_string(nNFIni));
  nfe::ElementoXMLAppend(xml, "nNFFin", std::to_string(nNFFin));
  nfe::ElementoXMLAppend(xml, "xJust", xJust);
  xml += "</infInut>";
  // A request that was never signed has no URI and goes out without a signature. The generator
  // works on a copy, so the member stays as it was read.
  if (!signature.URI.empty()) {
    nfe::Signature assinatura(signature);
    assinatura.GerarXML();
    xml += assinatura.Gerador.ArquivoFormatoXML;
  }
  xml += "</inutNFe>";
  return xml;
}

std::string InutNFe::ObterNomeArquivo() const { return platform::onlyDigits(ID) + "-ped-inu.xml"; }

bool InutNFe::LerXML(const std::string& CaminhoArquivo) {
  return LerXMLFromString(nfe::CarregarArquivoTexto(CaminhoArquivo));
}

bool InutNFe::LerXMLFromString(const std::string& AXML) {
  LeitorXml leitor(AXML);
  if (!leitor.ok()) return false;
  try {
    nfe::XmlNode raiz = leitor.raiz();
    // Set only once the text has parsed, so a malformed text leaves the former XML in place.
    XML = AXML;
    nfe::XmlNode pedido = raiz;
    // In a processed file the request is one level down and the version is taken from the wrapper.
    // The name is compared in lower case, so both ProcInutNFe and procInutNFe are recognised.
    if (platform::lower(reinterpret_cast<const char*>(raiz->name)) == "procinutnfe") {
      Versao = r::Atributo(raiz, "versao");
      pedido = r::Filho(raiz, "inutNFe");
    }
    if (pedido) {
      if (nfe::XmlNode inf = r::Filho(pedido, "infInut")) {
        ID = r::Atributo(inf, "Id");
        bool ok = false;
        TpcnTipoAmbiente amb = StrToTpAmb(ok, r::Texto(inf, "tpAmb"));
        if (ok) tpAmb = amb;
        cUF = r::Inteiro(inf, "cUF");
        ano = r::Inteiro(inf, "ano");
        CNPJ = xmlbase::ObterConteudoTagCNPJCPF(inf);
        modelo = r::Inteiro(inf, "mod");
        serie = r::Inteiro(inf, "serie");
        nNFIni = r::Inteiro(inf, "nNFIni");
        nNFFin = r::Inteiro(inf, "nNFFin");
        xJust = r::Texto(inf, "xJust");
      }
      // Emptied first, so that a signature from an earlier text cannot be written out with this
      // request.
      signature.Clear();
      xmlbase::LerSignature(r::Filho(pedido, "Signature"), signature);
    }

    fiscal::webservices::RetInutNFe ret;
    ret.XmlRetorno = AXML;
    // A plain request passes here too, because its root also has an infInut: RetInutNFe then holds
    // the request's own values and a cStat of 0.
    if (ret.LerXml()) {
      // With no Id from the request, the reply supplies it along with the environment.
      if (ID.empty()) {
        ID = ret.Id;
        tpAmb = ret.tpAmb;
      }
      const std::string versaoLida = RetInutNFe.versao;
      RetInutNFe = ret;
      RetInutNFe.versao = versaoLida;
      // A reply without a justification takes the one from the request.
      if (RetInutNFe.xJust.empty()) RetInutNFe.xJust = xJust;
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace fiscal::webservices
