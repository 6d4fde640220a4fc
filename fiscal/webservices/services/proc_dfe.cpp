#include "fiscal/webservices/services/proc_dfe.h"

#include <libxml/parser.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "fiscal/nfe/arquivo_texto.h"
#include "fiscal/nfe/fuso_horario.h"
#include "fiscal/nfe/xml_document.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/state_table.h"
#include "fiscal/webservices/services/leitura_resposta.h"
#include "platform/text.h"

namespace fiscal::webservices {

namespace {

constexpr const char *kArquivoNaoEncontrado = "Arquivo não encontrado";

struct LiberarDocumento {
  void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
};

bool existe(const std::string &caminho) {
  std::error_code ec;
  return !caminho.empty() && std::filesystem::is_regular_file(caminho, ec);
}

// The text between the first `de` and the next `ate` after it; "" when either
// is missing.
std::string entre(const std::string &texto, const std::string &de,
                  const std::string &ate) {
  const size_t a = texto.find(de);
  if (a == std::string::npos)
    return {};
  const size_t inicio = a + de.size();
  const size_t b = texto.find(ate, inicio);
  return b == std::string::npos ? std::string()
                                : texto.substr(inicio, b - inicio);
}

// "<tag>" + what the text holds between its first "<tag>" and the next "</tag>"
// + "</tag>".
std::string PreencherTAG(const std::string &tag, const std::string &texto) {
  return "<" + tag + ">" + entre(texto, "<" + tag + ">", "</" + tag + ">") +
         "</" + tag + ">";
}

std::string elemento(const std::string &tag, const std::string &valor) {
  return "<" + tag + ">" + valor + "</" + tag + ">";
}

} // namespace

ProcDFe::ProcDFe(std::string AVersao, std::string ANameSpace,
                 std::string AtagGrupo, std::string AtagDFe)
    : pVersao(std::move(AVersao)), pNameSpace(std::move(ANameSpace)),
      ptagGrupo(std::move(AtagGrupo)), ptagDFe(std::move(AtagDFe)) {}

void ProcDFe::Assign(const ProcDFe &s) {
  if (&s == this)
    return;
  PathDFe = s.PathDFe;
  PathRetConsReciDFe = s.PathRetConsReciDFe;
  PathRetConsSitDFe = s.PathRetConsSitDFe;
  Id = s.Id;
  tpAmb = s.tpAmb;
  verAplic = s.verAplic;
  chDFe = s.chDFe;
  dhRecbto = s.dhRecbto;
  nProt = s.nProt;
  digVal = s.digVal;
  cStat = s.cStat;
  xMotivo = s.xMotivo;
  cMsg = s.cMsg;
  xMsg = s.xMsg;
  XML_DFe = s.XML_DFe;
  XML_prot = s.XML_prot;
}

std::string ProcDFe::protocolo(const std::string &id,
                               const std::string &filhos) const {
  return "<prot" + ptagDFe + " versao=\"" + pVersao + "\"><infProt Id=\"" + id +
         "\">" + filhos + "</infProt></prot" + ptagDFe + ">";
}

void ProcDFe::montarDeArquivos() {
  nProt = platform::onlyDigits(nProt);
  std::string prot;
  bool camposProprios = false;

  if (!existe(PathDFe))
    throw std::runtime_error(kArquivoNaoEncontrado);
  const std::string documento = nfe::CarregarArquivoTexto(PathDFe);

  chDFe = entre(documento, "Id=\"" + ptagDFe, "\"");
  if (platform::trimmed(chDFe).empty())
    throw std::runtime_error("Numero da chave da DFe:Nenhum valor informado");

  const bool semRecibo = PathRetConsReciDFe.empty();
  const bool semSituacao = PathRetConsSitDFe.empty();
  if (semRecibo && semSituacao) {
    if (!chDFe.empty() || !nProt.empty())
      camposProprios = true;
    else
      throw std::runtime_error(kArquivoNaoEncontrado);
  }

  if (!semRecibo && semSituacao && !camposProprios) {
    if (!existe(PathRetConsReciDFe))
      throw std::runtime_error(kArquivoNaoEncontrado);
    // Anything wrong in the receipt reply abandons this step only: no protocol,
    // nothing built.
    try {
      XML_prot = nfe::CarregarArquivoTexto(PathRetConsReciDFe);
      std::unique_ptr<xmlDoc, LiberarDocumento> doc(xmlReadMemory(
          XML_prot.data(), static_cast<int>(XML_prot.size()), nullptr, "UTF-8",
          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
      xmlNode *raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
      for (xmlNode *n = raiz ? raiz->children : nullptr; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE ||
            std::string_view(reinterpret_cast<const char *>(n->name)) !=
                "prot" + ptagDFe)
          continue;
        xmlNode *inf = resposta::Filho(n, "infProt");
        if (resposta::Texto(inf ? inf : n, "ch" + ptagDFe) != chDFe)
          continue;
        nProt = resposta::Texto(inf ? inf : n, "nProt");
        if (!platform::trimmed(nProt).empty()) {
          prot = nfe::XmlDocument::Xml(n);
          break;
        }
      }
    } catch (const std::exception &) {
      prot.clear();
    }
  }

  if (semRecibo && !semSituacao && !camposProprios) {
    if (!existe(PathRetConsSitDFe))
      throw std::runtime_error(kArquivoNaoEncontrado);
    const std::string resp = nfe::CarregarArquivoTexto(PathRetConsSitDFe);
    const std::string status =
        platform::trim(entre(resp, "<cStat>", "</cStat>"));
    const bool cancelada =
        status == "101" || status == "151" || status == "155";
    const std::string parte = cancelada ? entre(resp, "<infCanc", "</infCanc>")
                                        : entre(resp, "<infProt", "</infProt>");
    prot = protocolo(
        "ID" + entre(parte, "<nProt>", "</nProt>"),
        PreencherTAG("tpAmb", resp) + PreencherTAG("verAplic", resp) +
            PreencherTAG("ch" + ptagDFe, resp) +
            PreencherTAG("dhRecbto", parte) + PreencherTAG("nProt", parte) +
            PreencherTAG("digVal", resp) + PreencherTAG("cStat", resp) +
            PreencherTAG("xMotivo", resp) + PreencherTAG("cMsg", resp) +
            PreencherTAG("xMsg", resp));
  }

  if (camposProprios) {
    // A virtual authority answers in the key's state's time; any other starts
    // its version with its own state's abbreviation.
    const std::string uf = verAplic.rfind("SV", 0) == 0
                               ? CUFtoUF(ExtrairUFChaveAcesso(chDFe))
                               : verAplic.substr(0, 2);
    char data[24];
    std::snprintf(data, sizeof data, "%04d-%02d-%02dT%02d:%02d:%02d",
                  dhRecbto.date.year, dhRecbto.date.month, dhRecbto.date.day,
                  dhRecbto.time.hour, dhRecbto.time.minute,
                  dhRecbto.time.second);
    prot = protocolo(
        "ID" + nProt,
        elemento("tpAmb", xmlbase::TipoAmbienteToStr(tpAmb)) +
            elemento("verAplic", verAplic) + elemento("ch" + ptagDFe, chDFe) +
            elemento("dhRecbto",
                     std::string(data) + nfe::FusoHorarioUF(uf, dhRecbto)) +
            elemento("nProt", nProt) + elemento("digVal", digVal) +
            elemento("cStat", std::to_string(cStat)) +
            elemento("xMotivo", xMotivo) +
            elemento("cMsg", std::to_string(cMsg)) + elemento("xMsg", xMsg));
  }

  XML_DFe = documento;
  XML_prot = prot;
}

std::string ProcDFe::GerarXML() {
  if (XML_DFe.empty() && XML_prot.empty())
    montarDeArquivos();
  if (XML_DFe.empty() || XML_prot.empty())
    return {};
  const std::string abertura = "<" + ptagDFe + " xmlns";
  const std::string documento = abertura +
                                entre(XML_DFe, abertura, "</" + ptagDFe + ">") +
                                "</" + ptagDFe + ">";
  return "<" + ptagGrupo + " " + pNameSpace + " versao=\"" + pVersao + "\">" +
         documento + XML_prot + "</" + ptagGrupo + ">";
}

} // namespace fiscal::webservices
