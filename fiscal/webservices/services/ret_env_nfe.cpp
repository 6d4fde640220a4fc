#include "fiscal/webservices/services/ret_env_nfe.h"

namespace fiscal::webservices {

bool RetEnvNFe::LerXml() {
  try {
    Leitor.setGrupo(Leitor.Arquivo());
    if (Leitor.rExtrai(1, "retEnviNFe").empty())
      return false;
    versao = Leitor.rAtributo("versao", "retEnviNFe");
    bool ok = false;
    const TpcnTipoAmbiente amb =
        StrToTpAmb(ok, Leitor.rCampo(tcStr, "tpAmb").AsString());
    if (ok)
      tpAmb = amb;
    verAplic = Leitor.rCampo(tcStr, "verAplic").AsString();
    cStat = static_cast<int32_t>(Leitor.rCampo(tcInt, "cStat").AsInteger());
    xMotivo = Leitor.rCampo(tcStr, "xMotivo").AsString();
    cUF = static_cast<int32_t>(Leitor.rCampo(tcInt, "cUF").AsInteger());
    infRec.nRec = Leitor.rCampo(tcStr, "nRec").AsString();
    infRec.dhRecbto = Leitor.rCampo(tcDatHor, "dhRecbto").AsDateTime();
    infRec.tMed =
        static_cast<int32_t>(Leitor.rCampo(tcInt, "tMed").AsInteger());
  } catch (const std::exception &) {
    return false;
  }
  return true;
}

} // namespace fiscal::webservices
