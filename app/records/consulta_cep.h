#pragma once
// The postal-code look-up as the person editor sees it: the addresses of a CEP, in the order the
// service gave them. main() fills it with the fiscal vocabulary's look-up, so the records windows
// do not depend on the fiscal libraries; a failing service raises its own message.

#include <string>
#include <vector>

struct EnderecoCEP {
  std::string CEP;
  std::string Tipo_Logradouro;
  std::string Logradouro;
  std::string Complemento;
  std::string Bairro;
  std::string Municipio;
  std::string UF;
  std::string IBGE_Municipio;
};

class ConsultaCEP {
 public:
  virtual ~ConsultaCEP() = default;
  virtual std::vector<EnderecoCEP> BuscarPorCEP(const std::string& cep) = 0;
};
