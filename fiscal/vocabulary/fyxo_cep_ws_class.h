#pragma once
// The base of the postal-code providers: one subclass per web service knows its request and its
// reply. The base itself offers no search (the component's choice wsNenhum): both searches raise
// "WebService <class> não implementa o método: <method>", as does a street search on a provider
// whose service has none.

#include <string>
#include <string_view>

#include "fiscal/vocabulary/fyxo_cep_web_service.h"

namespace fiscal {

class FyxoCEP;

class FyxoCEPWSClass {
 public:
  explicit FyxoCEPWSClass(FyxoCEP& AOwner) : FyxoCEPWSClass(AOwner, wsNenhum, "", "") {}
  virtual ~FyxoCEPWSClass() = default;
  FyxoCEPWSClass(const FyxoCEPWSClass&) = delete;
  FyxoCEPWSClass& operator=(const FyxoCEPWSClass&) = delete;

  virtual std::string ClassName() const { return "FyxoCEPWSClass"; }
  // ACEP: the eight digits the component hands over.
  virtual void BuscarPorCEP(const std::string& ACEP);
  virtual void BuscarPorLogradouro(const std::string& AMunicipio, const std::string& ATipo_Logradouro,
                                   const std::string& ALogradouro, const std::string& AUF,
                                   const std::string& ABairro);
  // The service's base address: its host (the component's, when one is set for the service) and
  // its path.
  std::string URL() const;

 protected:
  FyxoCEPWSClass(FyxoCEP& AOwner, TFyxoCEPWebService servico, std::string_view servidorPadrao,
                 std::string_view caminho);

  [[noreturn]] void ErrorAbstract(std::string_view metodo) const;
  void TestarChave() const;
  void TestarUsuario() const;
  void BuscaEfetuada();

  FyxoCEP& fOwner;
  std::string FCepBusca;

 private:
  TFyxoCEPWebService servico_;
  std::string servidorPadrao_;
  std::string caminho_;
};

}  // namespace fiscal
