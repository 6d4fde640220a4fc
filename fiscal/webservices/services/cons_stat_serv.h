#pragma once
// The consStatServ request: the environment, the state and the "STATUS" request, one line.

#include <string>

#include "fiscal/vocabulary/conversao.h"
#include "platform/datetime.h"

namespace fiscal::webservices {

class ConsStatServ {
 public:
  ConsStatServ(std::string AVersao, std::string ANameSpace, std::string AtagGrupoMsg, bool AGerarcUF)
      : Versao(std::move(AVersao)), NameSpace(std::move(ANameSpace)), tagGrupoMsg(std::move(AtagGrupoMsg)),
        GerarcUF(AGerarcUF) {}

  std::string GerarXML() const;

  TpcnTipoAmbiente tpAmb = taHomologacao;
  int cUF = 0;
  std::string Versao;
  // The whole namespace attribute: xmlns="...".
  std::string NameSpace;
  std::string tagGrupoMsg;
  bool GerarcUF = true;
};

// The reply of the status service, read from any namespace; a reply that does not parse leaves
// the fields empty.
class RetConsStatServ {
 public:
  explicit RetConsStatServ(std::string AtagGrupoMsg = {}) : tagGrupoMsg(std::move(AtagGrupoMsg)) {}

  bool LerXml();

  std::string versao;
  TpcnTipoAmbiente tpAmb = taProducao;
  platform::DateTime dhRecbto;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  std::string verAplic;
  int tMed = 0;
  platform::DateTime dhRetorno;
  std::string xObs;
  std::string tagGrupoMsg;
  std::string XmlRetorno;
};

}  // namespace fiscal::webservices
