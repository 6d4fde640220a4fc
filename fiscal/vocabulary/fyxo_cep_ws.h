#pragma once
// The providers of the postal-code look-up, one per web service. Each sends one request through
// the component's HTTP client and reads the reply into the component's Enderecos; the component
// makes them (FyxoCEP::setWebService). Values put into URLs are percent-encoded.

#include <string>
#include <string_view>

#include "fiscal/vocabulary/fyxo_cep_endereco.h"
#include "fiscal/vocabulary/fyxo_cep_ws_class.h"
#include "fiscal/vocabulary/fyxo_ibge.h"

namespace fiscal {

// What every provider shares: the reply text, the query-value encoder, and adding a found address.
class FyxoCEPWSServico : public FyxoCEPWSClass {
 protected:
  using FyxoCEPWSClass::FyxoCEPWSClass;
  // The reply body as text; `utf8` takes it as UTF-8 whatever it says, `entidades` decodes HTML
  // character references.
  std::string Resposta(bool utf8 = false, bool entidades = false) const;
  static std::string Par(std::string_view valor);
  // Adds the address unless the service gave nothing at all for it: a "not found" must not become
  // an empty address that a caller copies over a real one.
  void Adicionar(const FyxoCEPEndereco& e);
  // "Logradouro, Cidade e UF é obrigatório e deve ser informado!"
  [[noreturn]] static void FaltaLogradouro();
};

// JSON services.
class FyxoWSViaCEP final : public FyxoCEPWSServico {
 public:
  explicit FyxoWSViaCEP(FyxoCEP& AOwner);
  std::string ClassName() const override { return "FyxoWSViaCEP"; }
  void BuscarPorCEP(const std::string& ACEP) override;
  void BuscarPorLogradouro(const std::string& AMunicipio, const std::string& ATipo_Logradouro,
                           const std::string& ALogradouro, const std::string& AUF, const std::string& ABairro) override;

 private:
  void ProcessaResposta();
};

class FyxoWSCEPAberto final : public FyxoCEPWSServico {
 public:
  explicit FyxoWSCEPAberto(FyxoCEP& AOwner);
  std::string ClassName() const override { return "FyxoWSCEPAberto"; }
  void BuscarPorCEP(const std::string& ACEP) override;
  void BuscarPorLogradouro(const std::string& AMunicipio, const std::string& ATipo_Logradouro,
                           const std::string& ALogradouro, const std::string& AUF, const std::string& ABairro) override;

 private:
  void Autorizar();
  void ProcessaResposta();
};

class FyxoWSOpenCEP final : public FyxoCEPWSServico {
 public:
  explicit FyxoWSOpenCEP(FyxoCEP& AOwner);
  std::string ClassName() const override { return "FyxoWSOpenCEP"; }
  void BuscarPorCEP(const std::string& ACEP) override;
};

class FyxoWSBrasilAPI final : public FyxoCEPWSServico {
 public:
  explicit FyxoWSBrasilAPI(FyxoCEP& AOwner);
  std::string ClassName() const override { return "FyxoWSBrasilAPI"; }
  void BuscarPorCEP(const std::string& ACEP) override;
};

// XML services.
class FyxoWSRepublicaVirtual : public FyxoCEPWSServico {
 public:
  explicit FyxoWSRepublicaVirtual(FyxoCEP& AOwner);
  std::string ClassName() const override { return "FyxoWSRepublicaVirtual"; }
  void BuscarPorCEP(const std::string& ACEP) override;

 protected:
  FyxoWSRepublicaVirtual(FyxoCEP& AOwner, TFyxoCEPWebService servico, std::string_view servidor,
                         std::string_view caminho);
  void ProcessaResposta();
};

// Same reply as the Republica Virtual service.
class FyxoWSKingHost final : public FyxoWSRepublicaVirtual {
 public:
  explicit FyxoWSKingHost(FyxoCEP& AOwner);
  std::string ClassName() const override { return "FyxoWSKingHost"; }
  void BuscarPorCEP(const std::string& ACEP) override;
};

class FyxoWSDevMedia final : public FyxoCEPWSServico {
 public:
  explicit FyxoWSDevMedia(FyxoCEP& AOwner);
  std::string ClassName() const override { return "FyxoWSDevMedia"; }
  void BuscarPorCEP(const std::string& ACEP) override;
};

class FyxoWSRNSolucoes final : public FyxoCEPWSServico {
 public:
  explicit FyxoWSRNSolucoes(FyxoCEP& AOwner);
  std::string ClassName() const override { return "FyxoWSRNSolucoes"; }
  void BuscarPorCEP(const std::string& ACEP) override;
  void BuscarPorLogradouro(const std::string& AMunicipio, const std::string& ATipo_Logradouro,
                           const std::string& ALogradouro, const std::string& AUF, const std::string& ABairro) override;

 private:
  void Enviar(const std::string& url);
};

class FyxoWSWSCEP final : public FyxoCEPWSServico {
 public:
  explicit FyxoWSWSCEP(FyxoCEP& AOwner);
  std::string ClassName() const override { return "FyxoWSWSCEP"; }
  void BuscarPorCEP(const std::string& ACEP) override;
};

class FyxoWSBases4you final : public FyxoCEPWSServico {
 public:
  explicit FyxoWSBases4you(FyxoCEP& AOwner);
  std::string ClassName() const override { return "FyxoWSBases4you"; }
  void BuscarPorCEP(const std::string& ACEP) override;
};

// The postal service's SOAP service; owns a city-code look-up for the IBGE code of each address.
class FyxoWSCorreiosSIGEP final : public FyxoCEPWSServico {
 public:
  explicit FyxoWSCorreiosSIGEP(FyxoCEP& AOwner);
  std::string ClassName() const override { return "FyxoWSCorreiosSIGEP"; }
  void BuscarPorCEP(const std::string& ACEP) override;

 private:
  void ProcessaResposta();
  std::string CodigoIBGE(const std::string& cidade, const std::string& uf);
  FyxoIBGE ibge_;
};

// Text services.
class FyxoWSBuscarCEP final : public FyxoCEPWSServico {
 public:
  explicit FyxoWSBuscarCEP(FyxoCEP& AOwner);
  std::string ClassName() const override { return "FyxoWSBuscarCEP"; }
  void BuscarPorCEP(const std::string& ACEP) override;
  void BuscarPorLogradouro(const std::string& AMunicipio, const std::string& ATipo_Logradouro,
                           const std::string& ALogradouro, const std::string& AUF, const std::string& ABairro) override;

 private:
  void ProcessaResposta();
};

class FyxoWSCEPLivre final : public FyxoCEPWSServico {
 public:
  explicit FyxoWSCEPLivre(FyxoCEP& AOwner);
  std::string ClassName() const override { return "FyxoWSCEPLivre"; }
  void BuscarPorCEP(const std::string& ACEP) override;
  void BuscarPorLogradouro(const std::string& AMunicipio, const std::string& ATipo_Logradouro,
                           const std::string& ALogradouro, const std::string& AUF, const std::string& ABairro) override;

 private:
  void ProcessaResposta();
};

class FyxoWSByJG final : public FyxoCEPWSServico {
 public:
  explicit FyxoWSByJG(FyxoCEP& AOwner);
  std::string ClassName() const override { return "FyxoWSByJG"; }
  void BuscarPorCEP(const std::string& ACEP) override;
  void BuscarPorLogradouro(const std::string& AMunicipio, const std::string& ATipo_Logradouro,
                           const std::string& ALogradouro, const std::string& AUF, const std::string& ABairro) override;

 private:
  std::string Credenciais() const;
};

}  // namespace fiscal
