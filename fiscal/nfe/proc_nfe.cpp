#include "fiscal/nfe/proc_nfe.h"

#include <filesystem>

#include "fiscal/nfe/arquivo_texto.h"
#include "fiscal/nfe/auxiliar.h"
#include "fiscal/nfe/fuso_horario.h"
#include "fiscal/vocabulary/state_table.h"
#include "platform/text.h"

namespace fiscal::nfe {

namespace {

constexpr std::string_view kArquivoNaoEncontrado = "Arquivo não encontrado";

// The item-th element `tag` of `texto`, from its start tag through its end tag ("" when absent).
// Occurrences are counted by end tags, as the fiscal text reader does.
std::string_view extrairGrupo(std::string_view texto, std::string_view tag, int item) {
  const std::string fim = "</" + std::string(tag) + ">";
  for (int i = 1; i < item; ++i) {
    const size_t p = texto.find(fim);
    if (p == std::string_view::npos) return {};
    texto.remove_prefix(p + fim.size());
  }
  const size_t pFim = texto.find(fim);
  if (pFim == std::string_view::npos) return {};
  const std::string_view antes = texto.substr(0, pFim + fim.size());
  for (const char seguinte : {'>', ' ', ':'}) {
    const size_t ini = antes.find("<" + std::string(tag) + seguinte);
    if (ini != std::string_view::npos) return antes.substr(ini);
  }
  return {};
}

// The text between the first <tag> (or <tag ...>) and the first </tag> of `grupo`, as written.
std::string_view conteudoBruto(std::string_view grupo, std::string_view tag) {
  const std::string abre = "<" + std::string(tag);
  size_t ini = 0;
  while (true) {
    ini = grupo.find(abre, ini);
    if (ini == std::string_view::npos) return {};
    const size_t depois = ini + abre.size();
    if (depois < grupo.size() && (grupo[depois] == '>' || grupo[depois] == ' ')) break;
    ini = depois;
  }
  const size_t gt = grupo.find('>', ini);
  const size_t fim = grupo.find("</" + std::string(tag) + ">", gt);
  if (gt == std::string_view::npos || fim == std::string_view::npos) return {};
  return grupo.substr(gt + 1, fim - gt - 1);
}

std::string lerCampo(std::string_view grupo, std::string_view tag) {
  return ReverterFiltroTextoXML(conteudoBruto(grupo, tag));
}

bool existe(const std::string& caminho) {
  std::error_code ec;
  return std::filesystem::is_regular_file(caminho, ec);
}

// The NFe element of a note text: "<NFe xmlns" through the next "</NFe>".
std::string elementoNFe(std::string_view nota) {
  const size_t ini = nota.find("<NFe xmlns");
  std::string_view miolo;
  if (ini != std::string_view::npos) {
    const size_t fim = nota.find("</NFe>", ini);
    miolo = nota.substr(ini + 10, fim == std::string_view::npos ? std::string_view::npos : fim - ini - 10);
  }
  return "<NFe xmlns" + std::string(miolo) + "</NFe>";
}

}  // namespace

void ProcNFe::Assign(const ProcNFe& s) {
  if (&s == this) return;
  PathNFe = s.PathNFe;
  PathRetConsReciNFe = s.PathRetConsReciNFe;
  PathRetConsSitNFe = s.PathRetConsSitNFe;
  tpAmb = s.tpAmb;
  verAplic = s.verAplic;
  chNFe = s.chNFe;
  dhRecbto = s.dhRecbto;
  nProt = s.nProt;
  digVal = s.digVal;
  cStat = s.cStat;
  xMotivo = s.xMotivo;
  Versao = s.Versao;
  cMsg = s.cMsg;
  xMsg = s.xMsg;
  XML_NFe = s.XML_NFe;
  XML_prot = s.XML_prot;
}

void ProcNFe::lerNotaDoArquivo() {
  if (!existe(PathNFe)) {
    Gerador.wAlerta("XR04", "NFE", "NFE", kArquivoNaoEncontrado);
    XML_NFe.clear();
  } else {
    XML_NFe = CarregarArquivoTexto(PathNFe);
  }
  chNFe.clear();
  const size_t p = XML_NFe.find("Id=\"NFe");
  if (p != std::string::npos) {
    const size_t ini = p + 7;
    const size_t fim = XML_NFe.find('"', ini);
    chNFe = XML_NFe.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini);
  }
  if (platform::trim(chNFe).empty())
    Gerador.wAlerta("XR01", "ID/NFE", "Numero da chave da NFe", ERR_MSG_VAZIO);
}

void ProcNFe::lerProtocoloDoRecibo() {
  if (!existe(PathRetConsReciNFe)) {
    Gerador.wAlerta("XR06", "PROTOCOLO", "PROTOCOLO", kArquivoNaoEncontrado);
    return;
  }
  const std::string resposta = CarregarArquivoTexto(PathRetConsReciNFe);
  for (int item = 1;; ++item) {
    const std::string_view prot = extrairGrupo(resposta, "protNFe", item);
    if (prot.empty()) break;
    // Only the protocol of this note's key is taken, whatever nProt held before.
    const bool mesmaChave = lerCampo(prot, "chNFe") == chNFe;
    if (mesmaChave) nProt = lerCampo(prot, "nProt");
    if (mesmaChave && !platform::trim(nProt).empty()) {
      XML_prot = std::string(prot);
      Gerador.ListaDeAlertas.clear();
      break;
    }
    Gerador.wAlerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", ERR_MSG_VAZIO);
  }
}

void ProcNFe::lerProtocoloDaSituacao() {
  if (!existe(PathRetConsSitNFe)) {
    Gerador.wAlerta("XR06", "SITUAÇÃO", "SITUAÇÃO", kArquivoNaoEncontrado);
    return;
  }
  const std::string s = CarregarArquivoTexto(PathRetConsSitNFe);
  const std::string stat = platform::trim(conteudoBruto(s, "cStat"));
  const bool cancelada = stat == "101" || stat == "151" || stat == "155";
  const std::string_view abre = cancelada ? "<infCanc" : "<infProt";
  const std::string_view fecha = cancelada ? "</infCanc>" : "</infProt>";
  std::string_view parte;
  const size_t ini = s.find(abre);
  if (ini != std::string::npos) {
    const size_t fim = s.find(fecha, ini);
    parte = std::string_view(s).substr(ini, fim == std::string::npos ? std::string::npos : fim + fecha.size() - ini);
  }
  // Each child is rebuilt from the answer's own text, which is already escaped.
  auto filho = [](std::string& out, std::string_view tag, std::string_view origem) {
    out += '<';
    out += tag;
    out += '>';
    out += conteudoBruto(origem, tag);
    out += "</";
    out += tag;
    out += '>';
  };
  std::string prot = "<protNFe" + AtributoXML("versao", Versao) + "><infProt" +
                     AtributoXML("Id", "ID" + ReverterFiltroTextoXML(conteudoBruto(parte, "nProt"))) + ">";
  filho(prot, "tpAmb", s);
  filho(prot, "verAplic", s);
  filho(prot, "chNFe", s);
  filho(prot, "dhRecbto", parte);
  filho(prot, "nProt", parte);
  filho(prot, "digVal", s);
  filho(prot, "cStat", s);
  filho(prot, "xMotivo", s);
  filho(prot, "cMsg", s);
  filho(prot, "xMsg", s);
  prot += "</infProt></protNFe>";
  XML_prot = std::move(prot);
}

std::string ProcNFe::montarProtocolo() const {
  const std::string id = nProt.find("ID") != std::string::npos ? nProt : "ID" + nProt;
  std::string uf = verAplic.substr(0, 2);
  if (uf == "SV") uf = CUFtoUF(static_cast<int32_t>(std::atoi(chNFe.substr(0, 2).c_str())));
  std::string recebimento = platform::formatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", dhRecbto);
  if (Versao >= "3.10") recebimento += FusoHorarioUF(uf, dhRecbto);

  std::string prot = "<protNFe" + AtributoXML("versao", Versao) + "><infProt" + AtributoXML("Id", id) + ">";
  ElementoXMLAppend(prot, "tpAmb", TpAmbToStr(tpAmb));
  ElementoXMLAppend(prot, "verAplic", verAplic);
  ElementoXMLAppend(prot, "chNFe", chNFe);
  ElementoXMLAppend(prot, "dhRecbto", recebimento);
  ElementoXMLAppend(prot, "nProt", nProt);
  ElementoXMLAppend(prot, "digVal", digVal);
  ElementoXMLAppend(prot, "cStat", std::to_string(cStat));
  ElementoXMLAppend(prot, "xMotivo", xMotivo);
  // The authority's message is optional in the layout: an empty one is left out, as the note
  // writer does, so the document stays valid.
  if (cMsg > 0 || !xMsg.empty()) {
    ElementoXMLAppend(prot, "cMsg", std::to_string(cMsg));
    ElementoXMLAppend(prot, "xMsg", xMsg);
  }
  prot += "</infProt></protNFe>";
  return prot;
}

bool ProcNFe::GerarXML() {
  Gerador.ListaDeAlertas.clear();
  if (XML_NFe.empty() || XML_prot.empty()) {
    const bool recibo = !PathRetConsReciNFe.empty();
    const bool situacao = !PathRetConsSitNFe.empty();
    if (recibo && situacao) return Gerador.ListaDeAlertas.empty();  // nothing to do
    lerNotaDoArquivo();
    XML_prot.clear();
    if (recibo) {
      lerProtocoloDoRecibo();
    } else if (situacao) {
      lerProtocoloDaSituacao();
    } else if (!chNFe.empty() || !nProt.empty()) {
      XML_prot = montarProtocolo();
    } else {
      Gerador.wAlerta("XR06", "RECIBO/SITUAÇÃO", "RECIBO/SITUAÇÃO", kArquivoNaoEncontrado);
    }
  }
  if (Gerador.ListaDeAlertas.empty() && !XML_NFe.empty() && !XML_prot.empty()) {
    Gerador.ArquivoFormatoXML.clear();
    Gerador.wGrupo("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
    Gerador.wGrupo("nfeProc" + AtributoXML("versao", Versao) + AtributoXML("xmlns", kNFeNamespace));
    Gerador.wTexto(elementoNFe(XML_NFe));
    Gerador.wTexto(XML_prot);
    Gerador.wGrupo("/nfeProc");
  }
  return Gerador.ListaDeAlertas.empty();
}

}  // namespace fiscal::nfe
