#include "fiscal/nfe/proc_nfe.h"

#include <filesystem>
#include <optional>

#include "fiscal/nfe/arquivo_texto.h"
#include "fiscal/nfe/auxiliar.h"
#include "fiscal/nfe/fuso_horario.h"
#include "fiscal/nfe/indice_xml.h"
#include "fiscal/vocabulary/state_table.h"
#include "platform/text.h"

namespace fiscal::nfe {

namespace {

constexpr std::string_view kArquivoNaoEncontrado = "Arquivo não encontrado";

bool ehEspaco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The name of element i as its start tag writes it, prefix included ("nfe:NFe").
std::string_view nomeQualificado(const IndiceXml& x, uint32_t i) {
  const std::string_view tag = x.TagInicio(i);
  size_t fim = 1;
  while (fim < tag.size() && !ehEspaco(tag[fim]) && tag[fim] != '>' && tag[fim] != '/') ++fim;
  return tag.substr(1, fim - 1);
}

// The text of element i from its start tag through its own end tag, when it can stand alone in
// another document: closed by an end tag of its own name, and with its namespace prefix, if any,
// declared on itself. Empty otherwise (cut short, or bound to a prefix declared outside it).
std::string_view elementoAutonomo(const IndiceXml& x, uint32_t i) {
  const IndiceXml::Elemento& e = x[i];
  const std::string_view nome = nomeQualificado(x, i);
  const size_t doisPontos = nome.find(':');
  if (doisPontos != std::string_view::npos &&
      !x.Atributo(i, "xmlns:" + std::string(nome.substr(0, doisPontos))))
    return {};
  const std::string_view fim = x.Texto().substr(e.fimConteudo);
  if (!fim.starts_with("</") || fim.substr(2, nome.size()) != nome) return {};
  size_t p = 2 + nome.size();
  while (p < fim.size() && ehEspaco(fim[p])) ++p;
  if (p >= fim.size() || fim[p] != '>') return {};
  return x.Texto().substr(e.inicio, e.fimConteudo + p + 1 - e.inicio);
}

// What the first element `tag` among the elements [de, ate) holds, as written ("" when absent).
std::string_view conteudo(const IndiceXml& x, std::string_view tag, uint32_t de, uint32_t ate) {
  const uint32_t i = x.Procurar(tag, de, ate, false);
  return i == IndiceXml::npos ? std::string_view() : x.Conteudo(i);
}

std::string lerCampo(const IndiceXml& x, std::string_view tag, uint32_t de, uint32_t ate) {
  return ReverterFiltroTextoXML(conteudo(x, tag, de, ate));
}

bool existe(const std::string& caminho) {
  std::error_code ec;
  return std::filesystem::is_regular_file(caminho, ec);
}

// The note element of a note text, whatever namespace prefix it is written with; empty when the
// text holds no complete one.
std::string_view elementoNFe(const IndiceXml& nota) {
  const uint32_t i = nota.Procurar("NFe", 0, nota.Quantidade(), false);
  return i == IndiceXml::npos ? std::string_view() : elementoAutonomo(nota, i);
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
  const IndiceXml nota(XML_NFe);
  const uint32_t inf = nota.Procurar("infNFe", 0, nota.Quantidade(), false);
  const std::optional<std::string_view> id = inf == IndiceXml::npos ? std::nullopt : nota.Atributo(inf, "Id");
  if (id && id->starts_with("NFe")) chNFe = std::string(id->substr(3));
  if (platform::trim(chNFe).empty())
    Gerador.wAlerta("XR01", "ID/NFE", "Numero da chave da NFe", ERR_MSG_VAZIO);
}

void ProcNFe::lerProtocoloDoRecibo() {
  if (!existe(PathRetConsReciNFe)) {
    Gerador.wAlerta("XR06", "PROTOCOLO", "PROTOCOLO", kArquivoNaoEncontrado);
    return;
  }
  const std::string resposta = CarregarArquivoTexto(PathRetConsReciNFe);
  const IndiceXml x(resposta);
  bool passouAlgum = false;
  for (uint32_t i = x.Procurar("protNFe", 0, x.Quantidade(), false); i != IndiceXml::npos;
       i = x.Procurar("protNFe", x[i].fimSubarvore, x.Quantidade(), false)) {
    const std::string_view prot = elementoAutonomo(x, i);
    if (prot.empty()) continue;
    // Only the protocol of this note's key is taken, whatever nProt held before.
    const bool mesmaChave = lerCampo(x, "chNFe", i + 1, x[i].fimSubarvore) == chNFe;
    if (mesmaChave) nProt = lerCampo(x, "nProt", i + 1, x[i].fimSubarvore);
    if (mesmaChave && !platform::trim(nProt).empty()) {
      XML_prot = std::string(prot);
      Gerador.ListaDeAlertas.clear();
      return;
    }
    Gerador.wAlerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", ERR_MSG_VAZIO);
    passouAlgum = true;
  }
  // An answer without any protocol leaves nothing to wrap: that is no success either.
  if (!passouAlgum) Gerador.wAlerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", ERR_MSG_VAZIO);
}

void ProcNFe::lerProtocoloDaSituacao() {
  if (!existe(PathRetConsSitNFe)) {
    Gerador.wAlerta("XR06", "SITUAÇÃO", "SITUAÇÃO", kArquivoNaoEncontrado);
    return;
  }
  const std::string s = CarregarArquivoTexto(PathRetConsSitNFe);
  const IndiceXml x(s);
  const uint32_t todos = x.Quantidade();
  const std::string stat = platform::trim(conteudo(x, "cStat", 0, todos));
  const bool cancelada = stat == "101" || stat == "151" || stat == "155";
  const uint32_t parte = x.Procurar(cancelada ? "infCanc" : "infProt", 0, todos, false);
  const uint32_t deParte = parte == IndiceXml::npos ? 0 : parte + 1;
  const uint32_t ateParte = parte == IndiceXml::npos ? 0 : x[parte].fimSubarvore;
  // An answer without a protocol number (a note refused or not found) authorizes nothing.
  const std::string numero = lerCampo(x, "nProt", deParte, ateParte);
  if (platform::trimmed(numero).empty()) {
    Gerador.wAlerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", ERR_MSG_VAZIO);
    return;
  }
  // Each child is rebuilt from the answer's own text, which is already escaped.
  std::string prot = "<protNFe" + AtributoXML("versao", Versao) + "><infProt" +
                     AtributoXML("Id", "ID" + numero) + ">";
  auto filho = [&prot](std::string_view tag, std::string_view valor) {
    prot += '<';
    prot += tag;
    prot += '>';
    prot += valor;
    prot += "</";
    prot += tag;
    prot += '>';
  };
  filho("tpAmb", conteudo(x, "tpAmb", 0, todos));
  filho("verAplic", conteudo(x, "verAplic", 0, todos));
  filho("chNFe", conteudo(x, "chNFe", 0, todos));
  filho("dhRecbto", conteudo(x, "dhRecbto", deParte, ateParte));
  filho("nProt", conteudo(x, "nProt", deParte, ateParte));
  filho("digVal", conteudo(x, "digVal", 0, todos));
  filho("cStat", conteudo(x, "cStat", 0, todos));
  filho("xMotivo", conteudo(x, "xMotivo", 0, todos));
  // The authority's message is optional in the layout: left out when the answer has none, as
  // the other modes do, so the document stays valid.
  const std::string_view codigoMensagem = conteudo(x, "cMsg", 0, todos);
  const std::string_view textoMensagem = conteudo(x, "xMsg", 0, todos);
  if (!platform::trimmed(codigoMensagem).empty() || !platform::trimmed(textoMensagem).empty()) {
    filho("cMsg", codigoMensagem);
    filho("xMsg", textoMensagem);
  }
  prot += "</infProt></protNFe>";
  XML_prot = std::move(prot);
}

std::string ProcNFe::montarProtocolo() const {
  const std::string id = nProt.find("ID") != std::string::npos ? nProt : "ID" + nProt;
  std::string uf = verAplic.substr(0, 2);
  if (uf == "SV") uf = CUFtoUF(static_cast<int32_t>(std::atoi(chNFe.substr(0, 2).c_str())));
  std::string recebimento = platform::formatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", dhRecbto);
  if (Versao >= "3.10") recebimento += dhRecbto.Fuso.empty() ? FusoHorarioUF(uf, dhRecbto) : dhRecbto.Fuso;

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
    const IndiceXml nota(XML_NFe);
    const std::string_view nfe = elementoNFe(nota);
    if (nfe.empty()) {
      Gerador.wAlerta("XR04", "NFE", "NFE", ERR_MSG_INVALIDO);
      return false;
    }
    Gerador.ArquivoFormatoXML.clear();
    Gerador.wGrupo("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
    Gerador.wGrupo("nfeProc" + AtributoXML("versao", Versao) + AtributoXML("xmlns", kNFeNamespace));
    Gerador.wTexto(nfe);
    Gerador.wTexto(XML_prot);
    Gerador.wGrupo("/nfeProc");
  }
  return Gerador.ListaDeAlertas.empty();
}

}  // namespace fiscal::nfe
