#pragma once
// Brazilian postal codes (CEP) looked up through one of several public web services; some also
// find addresses by street. The component checks the input, clears the result list, hands the
// search to the provider of the chosen service and counts what it found.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "fiscal/vocabulary/fyxo_cep_endereco.h"
#include "fiscal/vocabulary/fyxo_cep_web_service.h"
#include "fiscal/vocabulary/fyxo_cep_ws_class.h"
#include "fiscal/vocabulary/fyxo_http.h"

namespace fiscal {

class FyxoCEP : public FyxoHTTP {
 public:
  FyxoCEP();
  ~FyxoCEP() override;

  TFyxoCEPWebService WebService() const { return webService_; }
  // A new value replaces the provider; the same value keeps it.
  void setWebService(TFyxoCEPWebService valor);
  // The chosen service's base address.
  std::string URL() const { return provedor_->URL(); }

  std::string ChaveAcesso;  // access key of the services that need one
  std::string Usuario;
  std::string Senha;
  bool PesquisarIBGE = true;  // the postal service's SOAP reply gets its IBGE code by city name
  // Called by the provider once it has read a reply; the addresses are already in Enderecos.
  std::function<void(FyxoCEPWSClass& Sender)> OnBuscaEfetuada;

  // The result of the last search; a search that raises leaves it empty.
  FyxoCEPEnderecos& Enderecos() { return enderecos_; }
  const FyxoCEPEnderecos& Enderecos() const { return enderecos_; }

  // ACEP may carry punctuation ("01310-100"); the provider gets its digits. No digits raises
  // "CEP é obrigatório e deve ser informado!".
  int BuscarPorCEP(std::string_view ACEP);
  int BuscarPorLogradouro(std::string_view ACidade, std::string_view ATipo_Logradouro,
                          std::string_view ALogradouro, std::string_view AUF, std::string_view ABairro);

  // Scheme and host ("http://127.0.0.1:8080") that replace a service's own; "" restores it.
  // wsCorreios and wsCorreiosSIGEP share one.
  void setServidor(TFyxoCEPWebService servico, std::string servidor);
  std::string Servidor(TFyxoCEPWebService servico) const;
  // Scheme and host of the statistics office's service, for the city codes the postal service's
  // provider looks up; "" keeps the look-up's own.
  std::string ServidorIBGE;

  FyxoCEPWSClass& Provedor() { return *provedor_; }

 private:
  template <typename F>
  int buscar(F&& busca);

  TFyxoCEPWebService webService_ = wsNenhum;
  std::unique_ptr<FyxoCEPWSClass> provedor_;
  FyxoCEPEnderecos enderecos_;
  std::map<TFyxoCEPWebService, std::string> servidores_;
};

}  // namespace fiscal
