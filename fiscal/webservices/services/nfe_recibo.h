#pragma once
// One receipt query on its own: the answer is reported (true for a processed
// batch, cStat 104), the protocols stay in NFeRetorno().ProtDFe and no note is
// touched.

#include "fiscal/webservices/services/nfe_ret_recepcao.h"

namespace fiscal::webservices {

class NFeRecibo : public ReciboNFeWebService {
public:
  NFeRecibo(FyxoNFe &AOwner, NotasFiscais &ANotasFiscais);

  std::string NomeClasse() const override { return "TNFeRecibo"; }
  void Clear() override;

protected:
  bool TratarResposta() override;
  // Unlike the polling service, a single query gives the component back its
  // idle status.
  void FinalizarServico() override;
  std::string GerarMsgLog() override;
};

} // namespace fiscal::webservices
