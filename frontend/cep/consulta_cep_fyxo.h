#pragma once
// The person editor's postal-code look-up: the vocabulary's CEP component on the ViaCEP service,
// set up as the editor's own component was (access key, IBGE look-up on, proxy port 8080). When
// CORVANEX_CEP_URL is set, its scheme, host and port ("http://127.0.0.1:8080") take the place of the
// service's own, the path staying the service's ("/ws/<cep>/json"): tests and checkers answer the
// look-up on the loopback.

#include <string>
#include <vector>

#include "app/records/consulta_cep.h"
#include "fiscal/vocabulary/fyxo_cep.h"

class ConsultaCEPFyxo : public ConsultaCEP {
 public:
  ConsultaCEPFyxo();

  // The component itself (tests point its service at a local server).
  fiscal::FyxoCEP& componente() { return cep_; }

  // Raises the component's own error when the service fails or finds nothing it can read.
  std::vector<EnderecoCEP> BuscarPorCEP(const std::string& cep) override;

 private:
  fiscal::FyxoCEP cep_;
};
