#pragma once
// The service-status call: asks the authority of the configured state whether its NF-e services
// are in operation (cStat 107).

#include <string>

#include "fiscal/webservices/services/nfe_web_service.h"
#include "fiscal/vocabulary/conversao.h"
#include "platform/datetime.h"

namespace fiscal::webservices {

class NFeStatusServico : public NFeWebService {
 public:
  explicit NFeStatusServico(FyxoNFe& AOwner);

  std::string NomeClasse() const override { return "TNFeStatusServico"; }
  void Clear() override;

  std::string versao;
  TpcnTipoAmbiente tpAmb = taHomologacao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  platform::DateTime dhRecbto;
  int TMed = 0;
  platform::DateTime dhRetorno;
  std::string xObs;

  // The part of an address that marks the SVRS servers, whose reception time may come an hour off.
  static constexpr const char* HostSVRS = "svrs.rs.gov.br";

 protected:
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  void DefinirDadosIntegrador() override;
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
  std::string GerarMsgErro(const std::exception&) override;

 private:
  platform::DateTime corrigirRecebimentoSVRS(const platform::DateTime& recebido);
};

}  // namespace fiscal::webservices
