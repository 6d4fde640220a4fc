/*
 * Joins a document and its protocol into one XML under the group tag. GerarXML uses XML_DFe and
 * XML_prot when they are set; with both empty, montarDeArquivos reads the document from PathDFe
 * and obtains the protocol from a receipt reply, a situation reply or the object's own fields.
 * What is read stays in those two members, so a later GerarXML does not read the files again.
 * Missing files and a missing key throw, while a missing protocol gives an empty result.
 */
#include "fiscal/webservices/services/proc_dfe.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "fiscal/nfe/arquivo_texto.h"
#include "fiscal/nfe/fuso_horario.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/state_table.h"
#include "fiscal/vocabulary/xml_original.h"
#include "platform/text.h"

namespace fiscal::webservices {

namespace {

constexpr const char *kArquivoNaoEncontrado = "Arquivo não encontrado";

// The error_code form keeps a failing file system query from throwing. An empty path, a directory
// and a missing file all give false.
bool existe(const std::string &caminho) {
  std::error_code ec;
  return !caminho.empty() && std::filesystem::is_regular_file(caminho, ec);
}

// "<tag>" + what the first element `tag` of the parsed text holds, as written,
// + "</tag>"; an absent element gives an empty one.
std::string PreencherTAG(const std::string &tag, const XmlOriginal &texto,
                         const XmlOriginal::Elemento *de = nullptr) {
  return "<" + tag + ">" +
         std::string(texto.conteudoOriginal(texto.primeiro(tag, de))) + "</" +
         tag + ">";
}

std::string elemento(const std::string &tag, const std::string &valor) {
  return "<" + tag + ">" + valor + "</" + tag + ">";
}

} // namespace

ProcDFe::ProcDFe(std::string AVersao, std::string ANameSpace,
                 std::string AtagGrupo, std::string AtagDFe)
    : pVersao(std::move(AVersao)), pNameSpace(std::move(ANameSpace)),
      ptagGrupo(std::move(AtagGrupo)), ptagDFe(std::move(AtagDFe)) {}

// Copies the data but not the version, namespace and tag names, which stay as this object's
// constructor received them.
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

// The tag suffix comes from ptagDFe: with NFe the outer element is protNFe. The caller passes the
// id with its "ID" prefix and the children already marked up, since both are inserted as they are.
std::string ProcDFe::protocolo(const std::string &id,
                               const std::string &filhos) const {
  return "<prot" + ptagDFe + " versao=\"" + pVersao + "\"><infProt Id=\"" + id +
         "\">" + filhos + "</infProt></prot" + ptagDFe + ">";
}

// Exactly one source supplies the protocol. The document is read first because its key is needed
// to find the protocol in a receipt reply and to build one from the fields. XML_DFe is set at the
// end, so an exception on the way leaves it as it was.
void ProcDFe::montarDeArquivos() {
  nProt = platform::onlyDigits(nProt);
  std::string prot;
  bool camposProprios = false;

  if (!existe(PathDFe))
    throw std::runtime_error(kArquivoNaoEncontrado);
  const std::string documento = nfe::CarregarArquivoTexto(PathDFe);

  // The key is the Id of the document's info element, past the document tag.
  {
    const XmlOriginal lido(documento);
    const std::string id =
        XmlOriginal::atributo(lido.primeiro("inf" + ptagDFe), "Id")
            .value_or("");
    // With ptagDFe NFe, an Id of "NFe" plus the key gives the key alone. An Id without that prefix
    // gives an empty key, which is refused just below.
    chDFe = id.rfind(ptagDFe, 0) == 0 ? id.substr(ptagDFe.size()) : "";
  }
  if (platform::trimmed(chDFe).empty())
    throw std::runtime_error("Numero da chave da DFe:Nenhum valor informado");

  // A reply is read when its own path is filled and the other is empty. With both empty the
  // object's fields are used; with both filled neither reply is read, and the protocol ends empty.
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
      // Holds the whole reply just for the moment. The end of the method replaces it with the
      // protocol found, or with an empty text if there was none.
      XML_prot = nfe::CarregarArquivoTexto(PathRetConsReciDFe);
      // The protocol is taken as the bytes the authority sent.
      const XmlOriginal resposta(XML_prot);
      for (const XmlOriginal::Elemento *n : resposta.filhos("prot" + ptagDFe)) {
        const XmlOriginal::Elemento *inf = resposta.filho("infProt", n);
        // The fields are looked for inside infProt, or directly in the protocol element when it
        // has no infProt.
        const XmlOriginal::Elemento *onde = inf ? inf : n;
        // A batch reply can carry protocols of several documents, so those with another key are
        // passed over.
        if (XmlOriginal::conteudo(resposta.filho("ch" + ptagDFe, onde))
                .value_or("") != chDFe)
          continue;
        nProt = XmlOriginal::conteudo(resposta.filho("nProt", onde))
                    .value_or("");
        // A matching protocol without a number is not accepted, and the search goes on to the next
        // one.
        if (!platform::trimmed(nProt).empty()) {
          prot = std::string(resposta.original(n));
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
    const XmlOriginal resp(nfe::CarregarArquivoTexto(PathRetConsSitDFe));
    // A reply that does not parse makes no protocol: nothing is built.
    if (!resp.ok()) {
      // Leaves the document set and the protocol empty, so GerarXML returns an empty text.
      XML_DFe = documento;
      XML_prot.clear();
      return;
    }
    const std::string status =
        platform::trim(std::string(resp.conteudoOriginal(resp.primeiro("cStat"))));
    // These are the cancellation statuses. For them the date and number come from infCanc, for all
    // others from infProt.
    const bool cancelada =
        status == "101" || status == "151" || status == "155";
    const XmlOriginal::Elemento *parte =
        resp.primeiro(cancelada ? "infCanc" : "infProt");
    // Without the part, its fields are empty, as an absent element gives.
    const auto daParte = [&](const std::string &tag) {
      return parte ? PreencherTAG(tag, resp, parte)
                   : "<" + tag + "></" + tag + ">";
    };
    // Builds a new protocol element from the reply. The date and number come from the part chosen
    // above, the rest from the first occurrence in the whole reply, so cStat is the same one that
    // was tested.
    prot = protocolo(
        "ID" + std::string(parte ? resp.conteudoOriginal(resp.primeiro("nProt", parte))
                                 : std::string_view()),
        PreencherTAG("tpAmb", resp) + PreencherTAG("verAplic", resp) +
            PreencherTAG("ch" + ptagDFe, resp) + daParte("dhRecbto") +
            daParte("nProt") + PreencherTAG("digVal", resp) +
            PreencherTAG("cStat", resp) + PreencherTAG("xMotivo", resp) +
            PreencherTAG("cMsg", resp) + PreencherTAG("xMsg", resp));
  }

  if (camposProprios) {
    // A virtual authority answers in the key's state's time; any other starts
    // its version with its own state's abbreviation.
    const std::string uf = verAplic.rfind("SV", 0) == 0
                               ? CUFtoUF(ExtrairUFChaveAcesso(chDFe))
                               : verAplic.substr(0, 2);
    char data[24];
    // The offset is appended later, from the state found above: a version starting with "SP" gives
    // SP, while one starting with "SV" takes the state from the key.
    std::snprintf(data, sizeof data, "%04d-%02d-%02dT%02d:%02d:%02d",
                  dhRecbto.date.year, dhRecbto.date.month, dhRecbto.date.day,
                  dhRecbto.time.hour, dhRecbto.time.minute,
                  dhRecbto.time.second);
    // nProt was reduced to its digits at the top, so the Id is "ID" followed by digits alone. A
    // cMsg of 0 is written out as well.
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
  // Files are read when both texts are empty. If just one is set, nothing is loaded and the result
  // is empty.
  if (XML_DFe.empty() && XML_prot.empty())
    montarDeArquivos();
  if (XML_DFe.empty() || XML_prot.empty())
    return {};
  // The document element is carried as written, so its signature still holds;
  // a text that holds none builds nothing.
  const XmlOriginal lido(XML_DFe);
  // Takes the element with its own tags and leaves out what surrounds it, such as an XML
  // declaration, which could not stand inside the group element.
  const std::string_view documento = lido.original(lido.primeiro(ptagDFe));
  if (documento.empty())
    return {};
  // pNameSpace is inserted as a complete attribute, so it must already carry its name and quotes.
  return "<" + ptagGrupo + " " + pNameSpace + " versao=\"" + pVersao + "\">" +
         std::string(documento) + XML_prot + "</" + ptagGrupo + ">";
}

} // namespace fiscal::webservices
