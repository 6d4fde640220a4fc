#include "fiscal/webservices/services/ret_cons_reci_dfe.h"

#include "fiscal/vocabulary/xml_original.h"

namespace fiscal::webservices {

bool RetConsReciDFe::LerXML() {
  try {
    // The reply is parsed once to find its elements; each part is then read
    // through the Leitor from the same bytes (offsets into Leitor.Arquivo()).
    const std::string_view arquivo = Leitor.Arquivo();
    const XmlOriginal doc{std::string(arquivo)};
    const XmlOriginal::Elemento *resposta =
        doc.primeiro("retConsReci" + FtagGrupoMsg);
    if (!resposta)
      return false;
    versao = XmlOriginal::atributo(resposta, "versao").value_or("");
    const auto trecho = [&](const XmlOriginal::Elemento *e, size_t ate) {
      return arquivo.substr(e->inicio, ate - e->inicio);
    };
    // The reply's own fields are read before the first protocol, which carries
    // namesakes.
    const std::vector<const XmlOriginal::Elemento *> protocolos =
        doc.todos("prot" + FtagGrupoMsg, resposta);
    Leitor.setGrupo(trecho(resposta, protocolos.empty()
                                         ? resposta->fim
                                         : protocolos.front()->inicio));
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

    // Each protocol element as the authority wrote it, read alone.
    for (const XmlOriginal::Elemento *prot : protocolos) {
      if (ProtDFe.Count() >= kMaximoProtocolos)
        break;
      ProtDFeCollectionItem &item = ProtDFe.New();
      item.XMLprotDFe = std::string(doc.original(prot));
      const XmlOriginal::Elemento *inf = doc.primeiro("infProt", prot);
      if (!inf)
        continue;
      Leitor.setGrupo(trecho(prot, prot->fim));
      item.Id = XmlOriginal::atributo(inf, "Id").value_or("");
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
