#include "fiscal/webservices/services/ret_cons_reci_dfe.h"

namespace fiscal::webservices {

namespace {

// Whether the tag found at `p` is "<nome" followed by ">", a blank or "/", not a longer name.
bool inicioDeTag(std::string_view texto, size_t p, size_t tamanho) {
  const size_t q = p + tamanho;
  return q < texto.size() && (texto[q] == '>' || texto[q] == ' ' || texto[q] == '/' || texto[q] == '\t' ||
                              texto[q] == '\r' || texto[q] == '\n');
}

}  // namespace

bool RetConsReciDFe::LerXML() {
  try {
    Leitor.setGrupo(Leitor.Arquivo());
    const std::string raiz = "retConsReci" + FtagGrupoMsg;
    const std::string_view resposta = Leitor.rExtrai(1, raiz);
    if (resposta.empty()) return false;
    // The reply's own fields stop where the first protocol begins, which carries namesakes.
    const std::string prot = "prot" + FtagGrupoMsg;
    versao = Leitor.rAtributo("versao", raiz);
    bool ok = false;
    const TpcnTipoAmbiente amb = StrToTpAmb(ok, Leitor.rCampo(tcStr, "tpAmb", prot).AsString());
    if (ok) tpAmb = amb;
    verAplic = Leitor.rCampo(tcStr, "verAplic", prot).AsString();
    nRec = Leitor.rCampo(tcStr, "nRec", prot).AsString();
    cStat = static_cast<int32_t>(Leitor.rCampo(tcInt, "cStat", prot).AsInteger());
    xMotivo = Leitor.rCampo(tcStr, "xMotivo", prot).AsString();
    cUF = static_cast<int32_t>(Leitor.rCampo(tcInt, "cUF", prot).AsInteger());
    cMsg = static_cast<int32_t>(Leitor.rCampo(tcInt, "cMsg", prot).AsInteger());
    xMsg = Leitor.rCampo(tcStr, "xMsg", prot).AsString();
    if (cStat != 104) return true;

    // One pass over the reply: each protocol element is cut where it stands and read alone.
    const std::string abre = "<" + prot, fecha = "</" + prot + ">";
    const std::string texto(resposta);
    for (size_t p = texto.find(abre); p != std::string::npos && ProtDFe.Count() < kMaximoProtocolos;
         p = texto.find(abre, p + 1)) {
      if (!inicioDeTag(texto, p, abre.size())) continue;
      const size_t fim = texto.find(fecha, p);
      if (fim == std::string::npos) break;
      ProtDFeCollectionItem& item = ProtDFe.New();
      item.XMLprotDFe = texto.substr(p, fim + fecha.size() - p);
      p = fim;
      const size_t inf = item.XMLprotDFe.find("<infProt");
      if (inf == std::string::npos) continue;
      Leitor.setGrupo(item.XMLprotDFe);
      item.Id = Leitor.rAtributo("Id", "infProt");
      const TpcnTipoAmbiente a = StrToTpAmb(ok, Leitor.rCampo(tcStr, "tpAmb").AsString());
      if (ok) item.tpAmb = a;
      item.verAplic = Leitor.rCampo(tcStr, "verAplic").AsString();
      item.chDFe = Leitor.rCampo(tcStr, "ch" + FtagGrupoMsg).AsString();
      item.dhRecbto = Leitor.rCampo(tcDatHor, "dhRecbto").AsDateTime();
      item.nProt = Leitor.rCampo(tcStr, "nProt").AsString();
      item.digVal = Leitor.rCampo(tcStr, "digVal").AsString();
      item.cStat = static_cast<int32_t>(Leitor.rCampo(tcInt, "cStat").AsInteger());
      item.xMotivo = Leitor.rCampo(tcStr, "xMotivo").AsString();
      item.cMSg = static_cast<int32_t>(Leitor.rCampo(tcInt, "cMsg").AsInteger());
      item.xMsg = Leitor.rCampo(tcStr, "xMsg").AsString();
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace fiscal::webservices
