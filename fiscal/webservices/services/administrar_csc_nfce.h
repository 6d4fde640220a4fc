#pragma once
// The NFC-e security-code (CSC) administration: consult the active codes, ask for a new one or
// revoke one (cStat 150 to 153). Unlike the other layout 4.00 calls it always sends the SOAP
// header. The codes are only handed to the caller.

#include <string>

#include "fiscal/webservices/services/adm_csc_nfce.h"
#include "fiscal/webservices/services/nfe_web_service.h"

namespace fiscal::webservices {

class AdministrarCSCNFCe : public NFeWebService {
 public:
  explicit AdministrarCSCNFCe(FyxoNFe& AOwner);

  std::string NomeClasse() const override { return "TAdministrarCSCNFCe"; }
  void Clear() override;

  std::string RaizCNPJ;
  TpcnIndOperacao indOP = ioConsultaCSC;
  int idCsc = 0;
  std::string codigoCsc;
  const RetAdmCSCNFCe& retAdmCSCNFCe() const { return FretAdmCSCNFCe; }

 protected:
  void InicializarServico() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
  std::string GerarMsgErro(const std::exception&) override;

 private:
  RetAdmCSCNFCe FretAdmCSCNFCe;
};

}  // namespace fiscal::webservices
