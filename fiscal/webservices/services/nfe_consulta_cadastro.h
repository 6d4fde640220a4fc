#pragma once
// The taxpayer registry query: a state's registration data of a taxpayer found by its state
// registration, CNPJ or CPF (cStat 111 one registration, 112 several).

#include <string>

#include "fiscal/webservices/services/cons_cad.h"
#include "fiscal/webservices/services/nfe_web_service.h"

namespace fiscal::webservices {

class NFeConsultaCadastro : public NFeWebService {
 public:
  explicit NFeConsultaCadastro(FyxoNFe& AOwner);

  std::string NomeClasse() const override { return "TNFeConsultaCadastro"; }
  void Clear() override;

  // The state to query; empty takes the configured state, which then stays.
  std::string UF;
  const std::string& IE() const { return FIE; }
  const std::string& CNPJ() const { return FCNPJ; }
  const std::string& CPF() const { return FCPF; }
  // A non-empty identifier empties the other two; an empty one leaves them.
  void SetIE(const std::string& AValue);
  void SetCNPJ(const std::string& AValue);
  void SetCPF(const std::string& AValue);

  const std::string& versao() const { return Fversao; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  // The configured state's code before a run, the reply's after it.
  int cUF() const { return FcUF; }
  const platform::DateTime& dhCons() const { return FdhCons; }
  const fiscal::webservices::RetConsCad& RetConsCad() const { return FRetConsCad; }

 protected:
  void InicializarServico() override;
  void DefinirServicoEAction() override;
  void DefinirURL() override;
  void DefinirDadosMsg() override;
  void DefinirDadosIntegrador() override;
  bool TratarResposta() override;
  void FinalizarServico() override;
  std::string GerarMsgLog() override;
  std::string GerarUFSoap() override;

 private:
  // Mato Grosso's layout 4.00 service takes its message inside consultaCadastro.
  bool corpoMatoGrosso();

  std::string OldBodyElement;
  std::string FIE, FCNPJ, FCPF;
  std::string Fversao;
  std::string FverAplic;
  int FcStat = 0;
  std::string FxMotivo;
  int FcUF = 0;
  platform::DateTime FdhCons;
  fiscal::webservices::RetConsCad FRetConsCad;
};

}  // namespace fiscal::webservices
