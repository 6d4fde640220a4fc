/*
 * Builds the query for one document by its key, and the name of the saved copy; an empty key is
 * not refused and gives an empty chNFe element.
 */
#include "fiscal/webservices/services/cons_sit_nfe.h"

#include "fiscal/nfe/proc_nfe.h"
#include "platform/text.h"

namespace fiscal::webservices {

std::string ConsSitNFe::GerarXML() const {
  return "<consSitNFe xmlns=\"" + std::string(nfe::kNFeNamespace) +
         "\" versao=\"" + Versao + "\"><tpAmb>" + TpAmbToStr(tpAmb) +
         "</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + chNFe +
         "</chNFe></consSitNFe>";
}

std::string ConsSitNFe::ObterNomeArquivo() const {
  return platform::onlyDigits(chNFe) + "-ped-sit.xml";
}

} // namespace fiscal::webservices
