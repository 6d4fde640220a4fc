/*
 * Adapts the CEP component to the look-up interface: the constructor fixes the service and its
 * settings, and each search runs the component, then copies the list it holds into the caller's
 * record type.
 */
#include "frontend/cep/consulta_cep_fyxo.h"

#include <cstdlib>

ConsultaCEPFyxo::ConsultaCEPFyxo() {
  cep_.setWebService(fiscal::wsViaCep);
  cep_.ChaveAcesso = "Zq3Wm8XpRt2Yv6Bn4Hc9Dk7Fj0L/Ug.";
  cep_.PesquisarIBGE = true;
  cep_.ProxyPort = "8080";
  // A variable set to empty text counts as unset.
  if (const char* v = std::getenv("CORVANEX_CEP_URL"); v && *v) {
    std::string servidor = v;
    // The service's path begins with its own slash.
    while (!servidor.empty() && servidor.back() == '/') servidor.pop_back();
    cep_.setServidor(fiscal::wsViaCep, servidor);
  }
}

std::vector<EnderecoCEP> ConsultaCEPFyxo::BuscarPorCEP(const std::string& cep) {
  cep_.BuscarPorCEP(cep);
  std::vector<EnderecoCEP> out;
  const auto& lista = cep_.Enderecos();
  for (size_t i = 0; i < lista.size(); ++i) {
    const auto& e = lista[i];
    // The values are matched by position, so this order must follow the field order of
    // EnderecoCEP.
    out.push_back({e.CEP, e.Tipo_Logradouro, e.Logradouro, e.Complemento, e.Bairro, e.Municipio, e.UF,
                   e.IBGE_Municipio});
  }
  return out;
}
