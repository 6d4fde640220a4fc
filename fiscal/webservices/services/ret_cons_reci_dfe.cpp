#include "fiscal/webservices/services/ret_cons_reci_dfe.h"

namespace fiscal::webservices {

namespace {

// Whether the tag found at `p` is "<nome" followed by ">", a blank or "/", not
// a longer name.
bool inicioDeTag(std::string_view texto, size_t p, size_t tamanho) {
  const size_t q = p + tamanho;
  return q < texto.size() &&
         (texto[q] == '>' || texto[q] == ' ' || texto[q] == '/' ||
          texto[q] == '\t' || texto[q] == '\r' || texto[q] == '\n');
}

} // namespace

bool RetConsReciDFe::LerXML() {
  try {
    Leitor.setGrupo(Leitor.Arquivo());
    const std::string raiz = "retConsReci" + FtagGrupoMsg;
    const std::string_view resposta = Leitor.rExtrai(1, raiz);
    if (resposta.empty())
      return false;
    versao = Leitor.rAtributo("versao", raiz);
    // The reply's own fields are read before the first protocol, which carries
    // namesakes.
    const std::string prot = "prot" + FtagGrupoMsg;
    const std::string abre = "<" + prot, fecha = "</" + prot + ">";
    size_t primeiro = resposta.find(abre);
    while (primeiro != std::string_view::npos &&
           !inicioDeTag(resposta, primeiro, abre.size()))
      primeiro = resposta.find(abre, primeiro + 1);
    Leitor.setGrupo(resposta.substr(0, primeiro));
    bool ok = false;
    const TpcnTipoAmbiente amb =
        StrToTpAmb(ok, Leitor.rCampo(tcStr, "tpAmb").AsString());
    if (ok)
      tpAmb = amb;
    verAplic = Leitor.rCampo(tcStr, "verAplic").AsString();
    nRec = Leitor.rCampo(tcStr, "nRec").AsString();
    cStat = static_cast<int32_t>(Leitor.rCampo(tcInt, "cStat").AsInteger());
    xMotivo = Leitor.rCampo(tcStr, "xMotivo").AsString();
    cUF = static_cast<int32_t>(Leitor.rCampo(tcInt, "cUF").AsInteger());
    cMsg = static_cast<int32_t>(Leitor.rCampo(tcInt, "cMsg").AsInteger());
    xMsg = Leitor.rCampo(tcStr, "xMsg").AsString();
    if (cStat != 104)
      return true;

    // One pass over the reply: each protocol element is cut where it stands and
    // read alone.
    const std::string_view texto = resposta;
    for (size_t p = primeiro;
         p != std::string::npos && ProtDFe.Count() < kMaximoProtocolos;
         p = texto.find(abre, p + 1)) {
      if (!inicioDeTag(texto, p, abre.size()))
        continue;
      const size_t fim = texto.find(fecha, p);
      if (fim == std::string::npos)
        break;
      ProtDFeCollectionItem &item = ProtDFe.New();
      item.XMLprotDFe = std::string(texto.substr(p, fim + fecha.size() - p));
      p = fim;
      const size_t inf = item.XMLprotDFe.find("<infProt");
      if (inf == std::string::npos)
        continue;
      Leitor.setGrupo(item.XMLprotDFe);
      item.Id = Leitor.rAtributo("Id", "infProt");
      const TpcnTipoAmbiente a =
          StrToTpAmb(ok, Leitor.rCampo(tcStr, "tpAmb").AsString());
      if (ok)
        item.tpAmb = a;
      item.verAplic = Leitor.rCampo(tcStr, "verAplic").AsString();
      item.chDFe = Leitor.rCampo(tcStr, "ch" + FtagGrupoMsg).AsString();
      item.dhRecbto = Leitor.rCampo(tcDatHor, "dhRecbto").AsDateTime();
      item.nProt = Leitor.rCampo(tcStr, "nProt").AsString();
      item.digVal = Leitor.rCampo(tcStr, "digVal").AsString();
      item.cStat =
          static_cast<int32_t>(Leitor.rCampo(tcInt, "cStat").AsInteger());
      item.xMotivo = Leitor.rCampo(tcStr, "xMotivo").AsString();
      item.cMSg =
          static_cast<int32_t>(Leitor.rCampo(tcInt, "cMsg").AsInteger());
      item.xMsg = Leitor.rCampo(tcStr, "xMsg").AsString();
    }
  } catch (const std::exception &) {
    return false;
  }
  return true;
}

} // namespace fiscal::webservices
