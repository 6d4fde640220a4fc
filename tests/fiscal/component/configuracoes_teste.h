#pragma once
// A settings owner for the tests: its facade records every call in order as "Setter=value", and
// its certificate CNPJ is scripted (or fails as a certificate that does not load).

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fiscal/component/settings/configuracoes_owner.h"

namespace fiscal::teste {

class FacadeGravadora : public DFeSSLFacade {
 public:
  std::vector<std::string> chamadas;
  std::optional<std::string> cnpj;  // nothing: loading the certificate fails
  std::string falharEm;             // a setter that raises, as a facade refusing a back-end

  void setSSLCryptLib(TSSLCryptLib v) override { anotar("SSLCryptLib", std::to_string(v)); }
  void setSSLHttpLib(TSSLHttpLib v) override { anotar("SSLHttpLib", std::to_string(v)); }
  void setSSLXmlSignLib(TSSLXmlSignLib v) override { anotar("SSLXmlSignLib", std::to_string(v)); }
  void setURLPFX(const std::string& v) override { anotar("URLPFX", v); }
  void setArquivoPFX(const std::string& v) override { anotar("ArquivoPFX", v); }
  void setDadosPFX(const std::string& v) override { anotar("DadosPFX", v); }
  void setNumeroSerie(const std::string& v) override { anotar("NumeroSerie", v); }
  void setSenha(const std::string& v) override { anotar("Senha", v); }
  void setNameSpaceURI(const std::string& v) override { anotar("NameSpaceURI", v); }
  void setProxyHost(const std::string& v) override { anotar("ProxyHost", v); }
  void setProxyPort(const std::string& v) override { anotar("ProxyPort", v); }
  void setProxyUser(const std::string& v) override { anotar("ProxyUser", v); }
  void setProxyPass(const std::string& v) override { anotar("ProxyPass", v); }
  void setTimeOut(int v) override { anotar("TimeOut", std::to_string(v)); }
  void setTimeOutPorThread(bool v) override { anotar("TimeOutPorThread", v ? "1" : "0"); }
  void setSSLType(TSSLType v) override { anotar("SSLType", std::to_string(v)); }
  std::string CertCNPJ() override {
    anotar("CertCNPJ", "");
    if (!cnpj) throw std::runtime_error("Erro ao ler o certificado");
    return *cnpj;
  }

 private:
  void anotar(const char* nome, const std::string& valor) {
    if (falharEm == nome) throw std::runtime_error(std::string("falhou ") + nome);
    chamadas.push_back(std::string(nome) + "=" + valor);
  }
};

class DonoTeste : public ConfiguracoesOwner {
 public:
  FacadeGravadora facade;
  std::string nomeModelo = "NFe";
  DFeSSLFacade& SSL() override { return facade; }
  std::string GetNomeModeloDFe() const override { return nomeModelo; }
};

}  // namespace fiscal::teste
