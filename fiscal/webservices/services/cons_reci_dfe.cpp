/*
 * Builds the receipt query through the field writer and names its saved copy; the alert list
 * decides the result, not whether text was written.
 */
#include "fiscal/webservices/services/cons_reci_dfe.h"

#include "platform/text.h"

namespace fiscal::webservices {

ConsReciDFe::ConsReciDFe(std::string AVersao, std::string ANameSpace,
                         std::string AtagGrupoMsg)
    : FVersao(std::move(AVersao)), FNameSpace(std::move(ANameSpace)),
      FtagGrupoMsg(std::move(AtagGrupoMsg)) {}

bool ConsReciDFe::GerarXML() {
  Gerador.ArquivoFormatoXML.clear();
  // The writer lives as long as the object, so an alert left from an earlier call would make this
  // one return false.
  Gerador.ListaDeAlertas.clear();
  Gerador.wGrupo("consReci" + FtagGrupoMsg + " " + FNameSpace + " versao=\"" +
                 FVersao + "\"");
  Gerador.wCampo(tcStr, "BP03", "tpAmb", 1, 1, 1, TpAmbToStr(tpAmb),
                 "Identificação do Ambiente");
  Gerador.wCampo(tcEsp, "BP04", "nRec", 15, 15, 1, nRec, "Numero do recibo");
  Gerador.wGrupo("/consReci" + FtagGrupoMsg);
  return Gerador.ListaDeAlertas.empty();
}

std::string ConsReciDFe::ObterNomeArquivo() const {
  return platform::onlyDigits(nRec) + "-ped-rec.xml";
}

} // namespace fiscal::webservices
